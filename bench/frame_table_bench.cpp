// Frame timing: reading the frame table of a two-hour film with the bundled FFmpeg
// against the film's duration (with the UI thread's own share of the work and its
// longest stall), opening it again from the cache, parsing the packet listing alone,
// and finding shot changes per minute of 720p video.

#include "frames/ffmpeg_listing_readers.h"
#include "frames/video_frame_timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace lirenna;

namespace {

QString ffmpeg()
{
    return QDir(QStringLiteral(LIRENNA_BUNDLE_DIR)).filePath(QStringLiteral("lib/ffmpeg/ffmpeg"));
}

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

void run(const QStringList& args)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(ffmpeg(),
            QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                        QStringLiteral("error"), QStringLiteral("-y")}
                + args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        qFatal("ffmpeg failed: %s", p.readAllStandardError().constData());
}

constexpr int filmSeconds = 2 * 60 * 60;
constexpr int loopSeconds = 10;

// Two hours of 23.976 fps H.264 with B-frames and AAC sound: a ten-second clip
// repeated by stream copy, made once.
QString film(const QString& extension)
{
    const QString path = scratch().filePath(QStringLiteral("film.") + extension);
    if (QFile::exists(path))
        return path;
    const QString clip = scratch().filePath(QStringLiteral("loop.mkv"));
    if (!QFile::exists(clip)) {
        run({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc2=s=320x180:r=24000/1001:d=%1").arg(loopSeconds), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=d=%1").arg(loopSeconds),
             QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
             clip});
    }
    run({QStringLiteral("-stream_loop"), QString::number(filmSeconds / loopSeconds - 1), QStringLiteral("-i"), clip,
         QStringLiteral("-c"), QStringLiteral("copy"), path});
    return path;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Wall time from open to a ready table, with a cache that keeps nothing. A 1 ms timer
// on the UI thread measures its longest stall meanwhile; the thread's CPU time is the
// share of the work done on it (parsing, sorting, storing).
void BM_TableOfTwoHourFilm(benchmark::State& state, const char* extension)
{
    const QString path = film(QString::fromLatin1(extension));
    VideoFrameTiming timing(ffmpeg(), FrameTimingCache(scratch().filePath(QStringLiteral("no-cache")), 0));
    double wall = 0;
    double cpu = 0;
    qint64 longestStallMs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longestStallMs = std::max(longestStallMs, sinceTick.restart()); });
        const auto done = QObject::connect(&timing, &VideoFrameTiming::statusChanged, &loop, [&](FrameTimingStatus s) {
            if (s != FrameTimingStatus::reading)
                loop.quit();
        });
        QElapsedTimer timer;
        const double cpuBefore = threadCpuMs();
        timer.start();
        sinceTick.start();
        ticker.start();
        timing.open(path);
        if (timing.status() == FrameTimingStatus::reading)
            loop.exec();
        const double s = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        cpu += threadCpuMs() - cpuBefore;
        ticker.stop();
        QObject::disconnect(done);
        timing.cancel(); // the shot detection that follows is measured apart
        if (timing.status() != FrameTimingStatus::ready) {
            state.SkipWithError("the read failed");
            return;
        }
        state.SetIterationTime(s);
        wall += s;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["frames"] = timing.table()->frameCount();
    state.counters["film_s"] = filmSeconds;
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
    state.counters["x_realtime"] = filmSeconds * n / wall;
    state.counters["ui_cpu_ms"] = cpu / n;
    state.counters["ui_longest_stall_ms"] = static_cast<double>(longestStallMs);
}
BENCHMARK_CAPTURE(BM_TableOfTwoHourFilm, mkv, "mkv")->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableOfTwoHourFilm, mp4, "mp4")->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// A second open of the unchanged film: the table comes from the cache before open returns.
void BM_TableFromCache(benchmark::State& state)
{
    const QString path = film(QStringLiteral("mkv"));
    const FrameTimingCache cache(scratch().filePath(QStringLiteral("cache")));
    {
        VideoFrameTiming first(ffmpeg(), cache);
        QEventLoop loop;
        QObject::connect(&first, &VideoFrameTiming::statusChanged, &loop, [&](FrameTimingStatus s) {
            if (s != FrameTimingStatus::reading)
                loop.quit();
        });
        first.open(path);
        if (first.status() == FrameTimingStatus::reading)
            loop.exec();
        // Shot scores stored as complete, so the second open starts nothing.
        first.cancel();
        cache.storeShots(*FrameTimingCache::keyFor(path), {});
    }
    VideoFrameTiming timing(ffmpeg(), cache);
    for (auto _ : state) {
        timing.open(path);
        if (timing.status() != FrameTimingStatus::ready || timing.processStarts() != 0) {
            state.SkipWithError("not served from the cache");
            return;
        }
    }
}
BENCHMARK(BM_TableFromCache)->Unit(benchmark::kMillisecond);

// The UI thread's parsing alone: a two-hour listing fed in 64 KiB pieces.
void BM_ParsePacketListing(benchmark::State& state)
{
    QByteArray listing = "#tb 0: 1/1000\n";
    const int frames = filmSeconds * 24000 / 1001;
    for (int i = 0; i < frames; ++i) {
        const qint64 pts = (static_cast<qint64>(i) * 1001 + 12) / 24;
        listing += QByteArray("0,") + QByteArray::number(pts - 42).rightJustified(11) + ','
            + QByteArray::number(pts).rightJustified(11) + ",       42,     1234, 0x1e618f1f"
            + (i % 48 == 0 ? "\n" : ", F=0x0\n");
    }
    for (auto _ : state) {
        FramePacketReader reader;
        for (qsizetype at = 0; at < listing.size(); at += 65536)
            reader.feed(QByteArrayView(listing).sliced(at, std::min<qsizetype>(65536, listing.size() - at)));
        reader.finish();
        benchmark::DoNotOptimize(reader.table().frameCount());
    }
    state.counters["frames"] = frames;
    state.counters["listing_MB"] = static_cast<double>(listing.size()) / 1e6;
}
BENCHMARK(BM_ParsePacketListing)->Unit(benchmark::kMillisecond);

// Shot detection of one minute of 720p H.264 (at the low priority it runs at in the
// program), from the start of detection to its end.
void BM_ShotsPerMinuteOf720p(benchmark::State& state)
{
    const QString path = scratch().filePath(QStringLiteral("minute-720p.mkv"));
    if (!QFile::exists(path)) {
        run({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc2=s=1280x720:r=24000/1001:d=60"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
             QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"),
             QStringLiteral("yuv420p"), path});
    }
    VideoFrameTiming timing(ffmpeg(), FrameTimingCache(scratch().filePath(QStringLiteral("no-cache")), 0));
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer timer;
        const auto onStatus =
            QObject::connect(&timing, &VideoFrameTiming::statusChanged, &loop, [&](FrameTimingStatus s) {
                if (s == FrameTimingStatus::ready)
                    timer.start();
                else if (s == FrameTimingStatus::failed)
                    loop.quit();
            });
        const auto onShots = QObject::connect(&timing, &VideoFrameTiming::shotsChanged, &loop, [&] {
            if (timing.shotsComplete())
                loop.quit();
        });
        // Detection that fails ends without completing: stop on a poll as well.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (timing.status() == FrameTimingStatus::ready && !timing.shotsRunning())
                loop.quit();
        });
        poll.start(50);
        timing.open(path);
        loop.exec();
        QObject::disconnect(onStatus);
        QObject::disconnect(onShots);
        if (!timing.shotsComplete()) {
            state.SkipWithError("shot detection did not complete");
            return;
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_ShotsPerMinuteOf720p)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("lirenna-bench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
