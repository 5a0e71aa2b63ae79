// Export overhead: one burn-in export of a generated clip through FfmpegExportService
// (duration probe, progress parsing from standard error, stream events, clean-up)
// against the identical FFmpeg command run directly with its output discarded. The
// two alternate within each iteration so that load on the machine hits both alike.
// Counters: direct_s and service_s (mean wall seconds) and overhead_pct.

#include "video/ffmpeg_export_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace lirenna;

namespace {

const QString bundle = QStringLiteral(LIRENNA_BUNDLE_DIR);

QString ffmpeg()
{
    return bundle + QStringLiteral("/lib/ffmpeg/ffmpeg");
}

// Builds everything both runs read inside one temporary directory: a ten-second test clip, a
// subtitle file with ten one-second lines and a fontconfig file. They last as long as the fixture,
// because the directory is deleted with it.
struct Fixture {
    QTemporaryDir dir;
    QString clip;
    QString ass;
    QString fontConfig;

    Fixture()
    {
        clip = dir.filePath(QStringLiteral("clip.mp4"));
        QProcess make;
        make.setStandardInputFile(QProcess::nullDevice());
        // The clip is a 640x360, 25 fps test pattern and a 440 Hz tone, each ten seconds long.
        // `-shortest` ends the file with the shorter stream, and `-y` overwrites any clip already
        // there.
        make.start(ffmpeg(), {"-hide_banner", "-loglevel", "error",   "-y",
                              "-f",           "lavfi",     "-i",      "testsrc=size=640x360:rate=25:duration=10",
                              "-f",           "lavfi",     "-i",      "sine=frequency=440:duration=10",
                              "-c:v",         "libx264",   "-preset", "ultrafast",
                              "-pix_fmt",     "yuv420p",   "-c:a",    "aac",
                              "-shortest",    clip});
        make.waitForFinished(-1);

        ass = dir.filePath(QStringLiteral("subs.ass"));
        QFile a(ass);
        a.open(QIODevice::WriteOnly);
        a.write("[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n[V4+ Styles]\n"
                "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
                "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
                "Alignment, MarginL, MarginR, MarginV, Encoding\n"
                "Style: Default,Arimo,40,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,2,"
                "10,10,20,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
                "Text\n");
        // Line s shows from second s to s+1, with both fields zero-padded to two digits. For
        // example, s = 9 writes "0:00:09.00,0:00:10.00" and the text "Line number 10".
        for (int s = 0; s < 10; ++s) {
            a.write(QStringLiteral("Dialogue: 0,0:00:%1.00,0:00:%2.00,Default,,0,0,0,,Line number %3\n")
                        .arg(s, 2, 10, QLatin1Char('0'))
                        .arg(s + 1, 2, 10, QLatin1Char('0'))
                        .arg(s + 1)
                        .toUtf8());
        }
        a.close();

        // The config points fontconfig at the bundled subtitle fonts and keeps its cache inside
        // the temporary directory.
        fontConfig = dir.filePath(QStringLiteral("fonts.conf"));
        QFile f(fontConfig);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>%1</dir>\n  <cachedir>%2</cachedir>\n"
                               "</fontconfig>\n")
                    .arg(bundle + QStringLiteral("/data/assets/subtitle_fonts"), dir.filePath(QStringLiteral("cache")))
                    .toUtf8());
    }
};

// Times one FFmpeg process with the same arguments the service builds and the same
// `FONTCONFIG_FILE`. All three standard streams go to the null device, so nothing is read or
// parsed. The time covers process start through exit, and a non-zero exit code aborts the
// benchmark.
double directRun(const Fixture& fx, const QString& out, const ExportOptions& options)
{
    const auto start = std::chrono::steady_clock::now();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), fx.fontConfig);
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(ffmpeg(), FfmpegExportService::buildFfmpegArgs(fx.ass, options, out, fx.clip));
    p.waitForFinished(-1);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (p.exitCode() != 0) {
        qFatal("direct FFmpeg run failed");
    }
    return took.count();
}

// Starts the export through the service and spins a local event loop until the stream emits
// `closed`. A `failed` signal only sets the flag, which is checked after the loop, so the measured
// time always runs to the close.
double serviceRun(FfmpegExportService& service, const Fixture& fx, const QString& out, const ExportOptions& options)
{
    const auto start = std::chrono::steady_clock::now();
    QEventLoop loop;
    bool failed = false;
    ExportStream* stream = service.exportStream(fx.ass, fx.fontConfig, options, out, fx.clip);
    QObject::connect(stream, &ExportStream::failed, [&failed](const ExportException&) { failed = true; });
    QObject::connect(stream, &ExportStream::closed, &loop, &QEventLoop::quit);
    loop.exec();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (failed) {
        qFatal("export through the service failed");
    }
    return took.count();
}

void BM_ExportOverhead(benchmark::State& state)
{
    // Static, so the clip is encoded once rather than on every run of this function.
    static Fixture fx;
    FfmpegExportService service(new BundledBinaryRunner(ffmpeg()), nullptr);
    const ExportOptions options{ExportContainer::mp4, ExportPreset::fast};
    double direct = 0;
    double through = 0;
    int round = 0;
    for (auto _ : state) {
        const QString a = fx.dir.filePath(QStringLiteral("direct.mp4"));
        const QString b = fx.dir.filePath(QStringLiteral("service.mp4"));
        double d = 0;
        double s = 0;
        // Even rounds run the direct command first and odd rounds run the service first, so each
        // order gets half of the eight iterations.
        if (round++ % 2 == 0) {
            d = directRun(fx, a, options);
            s = serviceRun(service, fx, b, options);
        } else {
            s = serviceRun(service, fx, b, options);
            d = directRun(fx, a, options);
        }
        direct += d;
        through += s;
        // The manual time reported for each iteration is the service run alone; the direct run
        // only feeds the counters.
        state.SetIterationTime(s);
        // Both outputs are removed so that the next round writes new files.
        QFile::remove(a);
        QFile::remove(b);
    }
    // `round` equals the number of iterations. For example, 40 s of direct time over 8 rounds
    // gives 5 s. `overhead_pct` compares the totals: 42 s against 40 s gives 5 %.
    state.counters["direct_s"] = direct / round;
    state.counters["service_s"] = through / round;
    state.counters["overhead_pct"] = (through - direct) / direct * 100.0;
}
BENCHMARK(BM_ExportOverhead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char** argv)
{
    // The application object must exist before the `QProcess` and `QEventLoop` objects that the
    // runs create.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
