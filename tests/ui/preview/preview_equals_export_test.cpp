// The preview's promise: the overlay composited over a video frame equals the same
// frame burnt in by the export's filter, pixel for pixel within 40 dB PSNR.
#include "preview_fixture.h"

#include "ass/ass_generator.h"
#include "ass/style_presets.h"
#include "ass/transition_engine.h"
#include "features/preview/subtitle_image.h"

#include <QPainter>

#include <QProcessEnvironment>
#include <iostream>

using namespace lirenna;
using namespace lirenna::test;

namespace {

// The clip is made at this size and the engine renders at it too, so preview and export pixels
// line up one to one; exportFrame expects exactly kW * kH * 4 bytes of BGRA.
constexpr int kW = 640;
constexpr int kH = 360;
// Turns a case's time into a frame number: 200 ms gives frame 5, and 3800 ms gives frame 95.
constexpr int kFps = 25;

struct Case {
    QString name;
    AssDocumentPtr document;
    qint64 timeMs;
};

// Builds a 1920x1080 script with one style and one line shown from 0 to 4 s, so the 640x360 render
// scales it by a third. A transition only rewrites the line's text and keeps its times.
AssDocumentPtr lineDocument(const AssStyle& style, const QString& body, std::optional<TransitionSpec> spec = {})
{
    auto doc = AssDocument::empty();
    doc->scriptInfo->playResX = 1920;
    doc->scriptInfo->playResY = 1080;
    doc->styles.insert(style.name, std::make_shared<AssStyle>(style));
    auto event = AssEvent::make(QStringLiteral("line"), 0s, 4s, body);
    if (spec) {
        event = event->copyWith({.text = TransitionEngine::apply(*spec, *event, style, *doc->scriptInfo)});
    }
    doc->events.append(event);
    return doc;
}

AssStyle baseStyle()
{
    AssStyle s;
    s.fontName = QStringLiteral("Arimo");
    s.fontSize = 72;
    return s;
}

// Frame n of the clip through the export's color path, with or without the subtitles.
QImage exportFrame(const QString& clip, int n, const QString& assFile, const QString& conf)
{
    // Converting to rgb24 first sends the plain and the subtitled frame through the same color
    // conversion, so any difference comes from the subtitles.
    QString filter = QStringLiteral("format=rgb24");
    if (!assFile.isEmpty()) {
        filter += QStringLiteral(",ass=filename=") + assFile;
    }
    // The comma is escaped because a bare comma would end the filter. Frames before n still pass
    // through the ass filter, which keeps each frame's own time.
    filter += QStringLiteral(",select=eq(n\\,%1)").arg(n);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points ffmpeg's fontconfig at the same local font setup the engine uses, so both sides draw
    // with the same fonts.
    env.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
    p.setProcessEnvironment(env);
    p.start(ffmpegPath(),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"),
             clip, QStringLiteral("-vf"), filter, QStringLiteral("-frames:v"), QStringLiteral("1"),
             QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("bgra"),
             QStringLiteral("-")});
    // The exit status is not checked. A failed run or a timeout is caught by the byte count below.
    p.waitForFinished(120000);
    const QByteArray raw = p.readAllStandardOutput();
    // 640 * 360 * 4 = 921600 bytes. Anything else returns a null image, which the test turns into
    // a failure.
    if (raw.size() != kW * kH * 4) {
        ADD_FAILURE() << "ffmpeg: " << p.readAllStandardError().toStdString();
        return {};
    }
    // The QImage only wraps raw's buffer. The conversion makes the copy that outlives raw.
    return QImage(reinterpret_cast<const uchar*>(raw.constData()), kW, kH, QImage::Format_ARGB32)
        .convertToFormat(QImage::Format_RGB32);
}

// PSNR over the pixels where either picture differs from the source; 99 when none differ.
double maskedPsnr(const QImage& a, const QImage& b, const QImage& source, int* count)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb s = source.pixel(x, y);
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // Pixels that are unchanged in both pictures are skipped, so the large untouched
            // background cannot lift the score.
            if (p == s && q == s) {
                continue;
            }
            ++n;
            const int dr = qRed(p) - qRed(q);
            const int dg = qGreen(p) - qGreen(q);
            const int db = qBlue(p) - qBlue(q);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    *count = n;
    // An empty mask or identical pixels would divide by zero, so these cases report 99 like psnr.
    if (n == 0 || sum == 0) {
        return 99;
    }
    // The mean squared error is taken per channel. For example, n = 1000 and sum = 3000 give 1,
    // and 10 * log10(65025) ≈ 48.1 dB.
    return 10.0 * std::log10(255.0 * 255.0 / (sum / (3.0 * n)));
}

} // namespace

TEST(PreviewEqualsExport, TheOverlayOverAFrameMatchesTheBurnIn)
{
    Scope scope;
    preparePreviewScope(scope);
    // renderDetached needs an engine that is ready, so a failed start stops the test here.
    ASSERT_TRUE(waitForEngine(scope));
    auto engine = scope.read(subtitleEngineProvider);
    const QString conf = localFontConfig();
    // The clip is 4 s long at kW x kH and 25 fps, matching kFps and the byte count.
    const QString clip = testClip(QStringLiteral("equals.mp4"), 4, QStringLiteral("%1x%2").arg(kW).arg(kH), kFps);

    QList<Case> cases;
    cases.append({QStringLiteral("default"), lineDocument(baseStyle(), QStringLiteral("Preview equals export")), 1000});
    for (const StylePreset& preset : StylePreset::all()) {
        cases.append({QStringLiteral("preset ") + preset.id,
                      lineDocument(*preset.applyTo(baseStyle()), QStringLiteral("Preset look")), 1000});
    }
    // Each transition is sampled at 200 ms, the middle of its entry, and at 400 ms, the end of its
    // entry. It is also sampled at 3800 ms, the middle of the exit that ends at 4 s.
    for (TransitionPreset t : allTransitionPresets) {
        if (t == TransitionPreset::none) {
            continue;
        }
        TransitionSpec spec;
        spec.inPreset = t;
        spec.inMs = 400;
        spec.outPreset = t;
        spec.outMs = 400;
        const auto doc = lineDocument(baseStyle(), QStringLiteral("Moving line"), spec);
        // The case name is the marker of a spec that holds only this preset.
        const QString name = TransitionSpec{}.copyWith(t).toMarker();
        cases.append({name + QStringLiteral(" entry middle"), doc, 200});
        cases.append({name + QStringLiteral(" entry end"), doc, 400});
        cases.append({name + QStringLiteral(" exit middle"), doc, 3800});
    }
    cases.append({QStringLiteral("cjk"), lineDocument(baseStyle(), QStringLiteral("字幕のプレビュー")), 1000});
    // A line placed, turned and pivoted by hand on the picture, as the placement tool writes it.
    cases.append({QStringLiteral("placed by hand"),
                  lineDocument(baseStyle(), QStringLiteral("{\\pos(412,300)\\frz21.5\\org(300,260)}Placed by hand")),
                  1000});

    const QString ass = QDir(tempDir()).filePath(QStringLiteral("equals.ass"));
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QString text = AssGenerator::generate(*c.document);
        QFile f(ass);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();
        // The frame shown at timeMs, rounded down, so 400 ms gives frame 10.
        const int n = int(c.timeMs * kFps / 1000);
        // The untouched frame is the base the overlay is painted on and the mask for maskedPsnr.
        const QImage source = exportFrame(clip, n, QString(), conf);
        const QImage burnt = exportFrame(clip, n, ass, conf);
        ASSERT_FALSE(source.isNull() || burnt.isNull()) << c.name.toStdString();

        auto future = engine->renderDetached(text, kW, kH, kW, kH, c.timeMs);
        ASSERT_TRUE(waitUntil([&] { return future.isFinished(); })) << c.name.toStdString();
        const SubtitleFrame frame = future.result();
        QImage composed = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Any other result leaves composed equal to the source. The burnt frame's subtitle pixels
        // then pull the PSNR down.
        if (frame.result == LirResult::changed) {
            QPainter p(&composed);
            p.drawImage(frame.x, frame.y, subtitleFrameImage(frame));
        }
        composed = composed.convertToFormat(QImage::Format_RGB32);
        int differing = 0;
        const double db = maskedPsnr(composed, burnt, source, &differing);
        std::cout << "[psnr] " << c.name.toStdString() << ": " << db << " dB over " << differing << " pixels\n";
        EXPECT_GE(db, 40.0) << c.name.toStdString();
        // Guards against neither side drawing anything, since an empty mask scores 99 dB.
        EXPECT_GT(differing, 100) << c.name.toStdString() << ": nothing drawn";
        if (db < 40.0) {
            // Pictures are saved only for failing cases, numbered by their index in cases.
            composed.save(shotPath(QStringLiteral("equals-preview-%1.png").arg(i)));
            burnt.save(shotPath(QStringLiteral("equals-export-%1.png").arg(i)));
        }
    }
}
