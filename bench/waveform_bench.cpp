// The audio waveform: reading speed of the bundled FFmpeg path against the audio's
// duration (AAC stereo, AC-3 5.1), one timeline frame with the audio band for a
// two-hour film against a one-minute film at the same zoom and width, and the
// memory of the peaks of two hours.

#include "common/playhead_value.h"
#include "features/timeline/timeline_layout.h"
#include "features/timeline/timeline_view.h"
#include "l10n/lookup_app_localizations.h"
#include "waveform/waveform_cache.h"
#include "waveform/waveform_extractor.h"
#include "waveform/waveform_peaks.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace lirenna;

namespace {

const QString bundle = QStringLiteral(LIRENNA_BUNDLE_DIR);

QString ffmpeg()
{
    return QDir(bundle).filePath(QStringLiteral("lib/ffmpeg/ffmpeg"));
}

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// A clip of speech-like sound (noise bursts on a low tone) in the given codec, made once.
QString clip(const QString& codec, int minutes)
{
    const bool ac3 = codec == QLatin1String("ac3");
    const QString path =
        scratch().filePath(QStringLiteral("%1-%2min.%3").arg(codec).arg(minutes).arg(ac3 ? "mkv" : "m4a"));
    if (QFile::exists(path)) {
        return path;
    }
    const QString seconds = QString::number(minutes * 60);
    const QString layout = ac3 ? QStringLiteral("5.1") : QStringLiteral("stereo");
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(ffmpeg(),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
             QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("anoisesrc=r=48000:a=0.3:d=%1,volume='0.5+0.5*sin(t)':eval=frame,"
                            "aformat=channel_layouts=%2")
                 .arg(seconds, layout),
             QStringLiteral("-c:a"), ac3 ? QStringLiteral("ac3") : QStringLiteral("aac"), QStringLiteral("-b:a"),
             ac3 ? QStringLiteral("384k") : QStringLiteral("160k"), path});
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        qFatal("could not make %s: %s", qPrintable(path), p.readAllStandardError().constData());
    }
    return path;
}

// Wall time from open to the last sample, with a cache that keeps nothing (cap 0), so
// every iteration starts FFmpeg. Reports the speed as a multiple of real time.
void BM_Extract(benchmark::State& state, const char* codec)
{
    const int minutes = static_cast<int>(state.range(0));
    const QString path = clip(QString::fromLatin1(codec), minutes);
    WaveformExtractor reader(ffmpeg(), WaveformCache(scratch().filePath(QStringLiteral("cache-none")), 0));
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QEventLoop loop;
        const auto done = QObject::connect(&reader, &WaveformExtractor::statusChanged, &loop, [&](WaveformStatus s) {
            if (s != WaveformStatus::reading) {
                loop.quit();
            }
        });
        reader.open(path);
        if (reader.status() == WaveformStatus::reading) {
            loop.exec();
        }
        QObject::disconnect(done);
        if (reader.status() != WaveformStatus::ready) {
            state.SkipWithError("the read failed");
            return;
        }
        const double s = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        seconds += s;
    }
    const double audio = minutes * 60.0 * static_cast<double>(state.iterations());
    state.counters["x_realtime"] = audio / seconds;
    state.counters["peaks_MB"] = static_cast<double>(reader.peaks()->memoryBytes()) / 1e6;
}
BENCHMARK_CAPTURE(BM_Extract, aac_stereo, "aac")
    ->Arg(1)
    ->Arg(3)
    ->Arg(9)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Extract, ac3_5_1, "ac3")
    ->Arg(1)
    ->Arg(3)
    ->Arg(9)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Peaks of a film of that length: speech-like levels that change every few seconds.
WaveformPeaks syntheticPeaks(Duration length)
{
    WaveformPeaks peaks;
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0, 1);
    std::vector<qint16> second(WaveformPeaks::sampleRate);
    const qint64 total = length.count() / 1'000'000;
    for (qint64 s = 0; s < total; ++s) {
        const double level = 4000 + 3000 * std::sin(static_cast<double>(s) * 0.7);
        for (auto& v : second) {
            v = static_cast<qint16>(std::clamp(noise(rng) * level, -32767.0, 32767.0));
        }
        peaks.append(second.data(), second.size());
    }
    peaks.finish();
    return peaks;
}

// A timeline at 1282 px and 80 px/s whose audio band is served from the cache (no FFmpeg):
// a file stands in for the video, its key gets the synthetic peaks.
struct BandFixture {
    explicit BandFixture(Duration length)
        : reader(ffmpeg(), WaveformCache(scratch().filePath(QStringLiteral("cache-band"))))
        , view(lookupAppLocalizations(AppLocale::fromTag(QStringLiteral("en"))), &playhead)
    {
        const QString video = scratch().filePath(QStringLiteral("film-%1.bin").arg(length.count()));
        QFile f(video);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::number(length.count()));
        f.close();
        reader.cache().store(*WaveformCache::keyFor(video, WaveformExtractor::audioStream), syntheticPeaks(length));
        reader.open(video);
        view.resize(1282, 260);
        view.setWaveform(&reader);
        TimelineViewInputs in;
        in.length = length;
        in.zoom = 80;
        view.setInputs(in);
        start = std::min<Duration>(length / 2, std::chrono::minutes(30));
        playhead.setValue(start);
        image = QImage(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&image);
    }

    WaveformExtractor reader;
    PlayheadValue playhead;
    TimelineView view;
    QImage image;
    Duration start{0};
};

// One video frame: the playhead moves 1/30 s within ten seconds and the whole view repaints.
void BM_RepaintWithBand(benchmark::State& state)
{
    BandFixture f(std::chrono::minutes(state.range(0)));
    if (!f.view.showsWaveform()) {
        state.SkipWithError("no band");
        return;
    }
    qint64 step = 0;
    for (auto _ : state) {
        f.playhead.setValue(f.start + Duration(33'333 * (step++ % 300)));
        QPainter p(&f.image);
        f.view.render(&p);
    }
}
BENCHMARK(BM_RepaintWithBand)->Arg(1)->Arg(120)->Unit(benchmark::kMicrosecond);

// The peaks of two hours, built as a read builds them.
void BM_PeaksMemoryTwoHours(benchmark::State& state)
{
    std::size_t bytes = 0;
    qsizetype stored = 0;
    for (auto _ : state) {
        const WaveformPeaks peaks = syntheticPeaks(std::chrono::hours(2));
        bytes = peaks.memoryBytes();
        stored = peaks.serialize().size();
    }
    state.counters["peaks_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["cache_file_MB"] = static_cast<double>(stored) / 1e6;
}
BENCHMARK(BM_PeaksMemoryTwoHours)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("lirenna-bench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
