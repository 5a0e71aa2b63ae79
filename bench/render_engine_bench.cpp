// The render engine never makes the UI thread wait: setDocument and requestRender
// on a 10,000-line document only post messages. Measured on the calling thread
// against what the worker spends on the same document (LirContext directly), and
// the two font scan passes: the first over the delivered fonts only, the second
// with the system's fonts.
//
// Engine benchmarks pause the clock while they wait for the worker to catch up
// (a detached render of a tiny script, answered after everything sent before it).

#include "fonts/font_config_writer.h"
#include "fonts/font_scan.h"
#include "lir_context.h"
#include "lir_library.h"
#include "preview/subtitle_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace lirenna;

namespace {

const QString bundle = QStringLiteral(LIRENNA_BUNDLE_DIR);

QString header()
{
    return QStringLiteral(
        "[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n\n[V4+ Styles]\n"
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
        "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
        "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
        "Style: Default,Arimo,48,&H00FFFFFF,&H00FFFFFF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,"
        "2,2,20,20,20,1\n\n[Events]\n"
        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n");
}

// 10,000 lines of two seconds each, one after the other, some with tags.
const QString& bigDocument()
{
    static const QString text = [] {
        QString s = header();
        for (int i = 0; i < 10000; ++i) {
            const int start = i * 2;
            s += QStringLiteral("Dialogue: 0,%1,%2,Default,,0,0,0,,%3Line number %4 of the long script\n")
                     .arg(QStringLiteral("%1:%2:%3.00")
                              .arg(start / 3600)
                              .arg(start / 60 % 60, 2, 10, QLatin1Char('0'))
                              .arg(start % 60, 2, 10, QLatin1Char('0')),
                          QStringLiteral("%1:%2:%3.90")
                              .arg((start + 1) / 3600)
                              .arg((start + 1) / 60 % 60, 2, 10, QLatin1Char('0'))
                              .arg((start + 1) % 60, 2, 10, QLatin1Char('0')),
                          i % 3 == 0 ? QStringLiteral("{\\fad(200,200)\\b1}") : QString())
                     .arg(i);
        }
        return s;
    }();
    return text;
}

struct Confs {
    QTemporaryDir dir;
    QString local;
    QString full;
};

const Confs& confs()
{
    static Confs c = [] {
        Confs out;
        const QString imported = out.dir.filePath(QStringLiteral("imported"));
        QDir().mkpath(imported);
        const FontConfigWriter writer(bundle + QStringLiteral("/data/assets/subtitle_fonts"), imported,
                                      out.dir.filePath(QStringLiteral("cache")), QStringLiteral("linux"),
                                      FontConfigWriter::processEnvironment());
        const FontConfigFiles files = writer.writeAll(out.dir.filePath(QStringLiteral("fontconfig")));
        out.local = files.local(HanFallback::ja);
        out.full = files.full(HanFallback::ja);
        return out;
    }();
    return c;
}

// Runs the event loop until the worker has handled everything sent so far.
void drain(SubtitleEngine& engine)
{
    auto barrier = engine.renderDetached(header(), 16, 16, 16, 16, 0);
    while (!barrier.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

std::unique_ptr<SubtitleEngine> readyEngine()
{
    auto engine = std::make_unique<SubtitleEngine>();
    engine->setConf(confs().local, 0);
    engine->setSizes(1280, 720, 1920, 1080);
    engine->setDocument(bigDocument());
    drain(*engine);
    return engine;
}

void BM_SetDocument_CallingThread(benchmark::State& state)
{
    auto engine = readyEngine();
    for (auto _ : state) {
        engine->setDocument(bigDocument());
        state.PauseTiming();
        drain(*engine);
        state.ResumeTiming();
    }
}

void BM_RequestRender_CallingThread(benchmark::State& state)
{
    auto engine = readyEngine();
    int frames = 0;
    engine->onFrame = [&frames](const SubtitleFrame&) { ++frames; };
    qint64 t = 0;
    for (auto _ : state) {
        engine->requestRender(t += 2000);
        state.PauseTiming();
        const int want = frames + 1;
        while (frames < want) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        state.ResumeTiming();
    }
}

void BM_Worker_SetDocument(benchmark::State& state)
{
    auto context = LirContext::create(confs().local);
    context->setSizes(1280, 720, 1920, 1080);
    for (auto _ : state) {
        context->setDocument(bigDocument());
    }
}

void BM_Worker_Render(benchmark::State& state)
{
    auto context = LirContext::create(confs().local);
    context->setSizes(1280, 720, 1920, 1080);
    context->setDocument(bigDocument());
    qint64 t = 0;
    for (auto _ : state) {
        // A new line every time: a fresh picture, never "unchanged".
        benchmark::DoNotOptimize(context->render(t += 2000));
    }
}

void BM_Scan_DeliveredFonts(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(scanFonts(confs().local));
    }
}

void BM_Scan_WithSystemFonts(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(scanFonts(confs().full));
    }
}

} // namespace

BENCHMARK(BM_SetDocument_CallingThread)->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCHMARK(BM_RequestRender_CallingThread)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_Worker_SetDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Worker_Render)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scan_DeliveredFonts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan_WithSystemFonts)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LirLibrary::setPath(bundle + QStringLiteral("/lib/liblirenna_ass.so"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
