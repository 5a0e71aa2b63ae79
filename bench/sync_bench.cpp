// Sync to the audio: the alignment of a two-hour film with 1,500 lines once its speech
// activity is known (shifted and drifted by a frame-rate mix-up), and what the speech
// detector adds to reading the audio: the same ten minutes of audio decoded by FFmpeg
// into the waveform reader, and the detector alone over those samples.
// Run with --benchmark_repetitions=5 for the minimum and median.

#include "sync/audio_sync.h"
#include "sync/speech_activity.h"
#include "waveform/waveform_cache.h"
#include "waveform/waveform_extractor.h"
#include "waveform/waveform_peaks.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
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

double minimum(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// A film's lines and the speech under them: 1,500 lines over two hours, each spoken for
// most of its time with short pauses, and a little false speech between lines.
struct Film {
    SpeechActivity speech;
    std::vector<SyncSpan> lines;
};

const Film& twoHourFilm()
{
    static const Film film = [] {
        Film f;
        std::mt19937 rng(36);
        constexpr qint64 frames = 2 * 3600 * 100;
        std::vector<std::uint8_t> on(frames, 0);
        qint64 t = 300;
        while (f.lines.size() < 1500 && t < frames - 600) {
            const qint64 length = 100 + qint64(rng() % 300);
            const qint64 spoken = length * (70 + qint64(rng() % 25)) / 100;
            for (qint64 k = 0; k < spoken; ++k) {
                on[std::size_t(t + k)] = (rng() % 100) < 92 ? 1 : 0;
            }
            f.lines.push_back({Duration(t * 10'000), Duration((t + length) * 10'000)});
            t += length + 60 + qint64(rng() % 220);
        }
        for (auto& v : on) {
            v = v || (rng() % 100) < 3 ? 1 : 0;
        }
        for (auto v : on) {
            f.speech.append(v != 0);
        }
        // The file was timed for 23.976 fps and starts 37.3 s late.
        const double ratio = 25.0 / (24000.0 / 1001.0);
        for (auto& l : f.lines) {
            l.start = Duration(qint64(double(l.start.count()) * ratio)) + Duration(37'300'000);
            l.end = Duration(qint64(double(l.end.count()) * ratio)) + Duration(37'300'000);
        }
        return f;
    }();
    return film;
}

void BM_AlignTwoHours(benchmark::State& state)
{
    const Film& film = twoHourFilm();
    SyncProposal p;
    for (auto _ : state) {
        p = alignToSpeech(film.speech, film.lines);
        benchmark::DoNotOptimize(p);
    }
    state.counters["ratio"] = p.mapping.ratio;
    state.counters["offset_s"] = double(p.mapping.offset.count()) / 1e6;
    state.counters["confidence"] = p.confidence;
}
BENCHMARK(BM_AlignTwoHours)->Iterations(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimum);

// Ten minutes of speech-like audio (noise bursts with pauses) in AAC, made once.
QString clip()
{
    const QString path = scratch().filePath(QStringLiteral("speechlike-10min.m4a"));
    if (QFile::exists(path)) {
        return path;
    }
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(ffmpeg(),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
             QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("anoisesrc=r=48000:a=0.3:d=600,volume='gt(sin(t*2.1)+sin(t*0.7)\\,0.3)':eval=frame"),
             QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k"), path});
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        qFatal("could not make %s: %s", qPrintable(path), p.readAllStandardError().constData());
    }
    return path;
}

// The reader as the program runs it (FFmpeg, peaks and speech), nothing cached.
void BM_ReadAudioWithSpeech(benchmark::State& state)
{
    const QString path = clip();
    WaveformExtractor reader(ffmpeg(), WaveformCache(scratch().filePath(QStringLiteral("cache-none")), 0));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QEventLoop loop;
        const auto done = QObject::connect(&reader, &WaveformExtractor::statusChanged, &loop, [&](WaveformStatus s) {
            if (s != WaveformStatus::reading) {
                loop.quit();
            }
        });
        reader.open(path, true);
        if (reader.status() == WaveformStatus::reading) {
            loop.exec();
        }
        QObject::disconnect(done);
        if (reader.status() != WaveformStatus::ready || !reader.speech()) {
            state.SkipWithError("the read failed");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_ReadAudioWithSpeech)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);

// The detector alone over the same ten minutes of 16 kHz samples, fed in the pipe's chunks.
void BM_SpeechDetectorTenMinutes(benchmark::State& state)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(ffmpeg(),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"),
             clip(), QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("16000"),
             QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("pipe:1")});
    p.waitForFinished(-1);
    const QByteArray bytes = p.readAllStandardOutput();
    const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
    const auto count = std::size_t(bytes.size() / 2);
    for (auto _ : state) {
        SpeechDetector detector;
        for (std::size_t i = 0; i < count; i += 32768) {
            detector.append(samples + i, std::min<std::size_t>(32768, count - i));
        }
        detector.finish();
        benchmark::DoNotOptimize(detector.activity().frameCount());
    }
}
BENCHMARK(BM_SpeechDetectorTenMinutes)->Iterations(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimum);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
