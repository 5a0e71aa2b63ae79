#pragma once

// Widgets of the preview in their own scope: the render engine over the delivered
// fonts only, the English catalogue, and clips made by the bundled ffmpeg.

#include "../../core/renderer/local_fonts.h"
#include "features/preview/preview_providers.h"
#include "l10n/locale_controller.h"
#include "l10n/lookup_app_localizations.h"
#include "preview/subtitle_engine.h"
#include "state/scope.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace lirenna::test {

using namespace std::chrono_literals;

inline QString ffmpegPath()
{
    return bundleDir() + QStringLiteral("/lib/ffmpeg/ffmpeg");
}

// Runs the bundled ffmpeg; fails the test with its output on error.
inline bool runFfmpeg(const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(ffmpegPath(),
            QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                        QStringLiteral("-y")}
                + args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << p.readAllStandardError().toStdString();
        return false;
    }
    if (out) {
        *out = p.readAllStandardOutput();
    }
    return true;
}

// A testsrc clip (made once per test program and name).
inline QString testClip(const QString& name = QStringLiteral("clip.mp4"), int seconds = 4,
                        const QString& size = QStringLiteral("320x180"), int rate = 25)
{
    const QString path = QDir(tempDir()).filePath(name);
    if (QFile::exists(path)) {
        return path;
    }
    runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("testsrc=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(seconds),
               QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
               QStringLiteral("ultrafast"), QStringLiteral("-g"), QString::number(rate), QStringLiteral("-pix_fmt"),
               QStringLiteral("yuv420p"), path});
    return path;
}

// Frame number n of a clip as ffmpeg decodes it, in RGB32.
inline QImage ffmpegFrame(const QString& clip, int n, QSize size)
{
    QByteArray raw;
    runFfmpeg({QStringLiteral("-i"), clip, QStringLiteral("-vf"), QStringLiteral("select=eq(n\\,%1)").arg(n),
               QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
               QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("-")},
              &raw);
    if (raw.size() != qsizetype(size.width()) * size.height() * 4) {
        ADD_FAILURE() << "unexpected frame bytes " << raw.size();
        return {};
    }
    QImage image(reinterpret_cast<const uchar*>(raw.constData()), size.width(), size.height(), QImage::Format_ARGB32);
    return image.convertToFormat(QImage::Format_RGB32); // deep copy
}

// Peak signal-to-noise ratio over the color channels, in dB (99 for equal pictures).
inline double psnr(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull()) {
        return 0;
    }
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int dr = qRed(p[col]) - qRed(q[col]);
            const int dg = qGreen(p[col]) - qGreen(q[col]);
            const int db = qBlue(p[col]) - qBlue(q[col]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A scope whose engine renders with the delivered fonts and whose texts are English.
inline void preparePreviewScope(Scope& scope, const QString& locale = QStringLiteral("en"))
{
    std::setlocale(LC_NUMERIC, "C");
    useBundledLibrary();
    scope.overrideWith<std::shared_ptr<const AppLocalizations>>(
        appLocalizationsProvider, [locale](Ref&) { return lookupAppLocalizations(AppLocale::fromTag(locale)); });
    const QString conf = localFontConfig();
    scope.overrideWith<std::shared_ptr<SubtitleEngine>>(subtitleEngineProvider, [conf](Ref& ref) {
        auto engine = std::make_shared<SubtitleEngine>();
        engine->setConf(conf, 1);
        SubtitleEngine* e = engine.get();
        ref.onDispose([e] { e->dispose(); });
        return engine;
    });
    scope.overrideWith<bool>(previewForceApproximateProvider, [](Ref&) { return false; });
}

inline bool waitForEngine(Scope& scope)
{
    auto engine = scope.read(subtitleEngineProvider);
    return waitUntil([&] { return engine->status() != EngineStatus::starting; })
        && engine->status() == EngineStatus::ready;
}

// Where screenshots of the tests go (kept for looking at).
inline QString shotPath(const QString& name)
{
    const QString wanted = qEnvironmentVariable("LIRENNA_TEST_SHOTS");
    const QString dir = wanted.isEmpty() ? QDir(tempDir()).filePath(QStringLiteral("shots")) : wanted;
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

} // namespace lirenna::test
