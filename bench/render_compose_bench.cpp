// The native renderer at 1920x1080: lir_render against libass's ass_render_frame
// alone and against a memcpy of the composed picture, for a typical two-line
// subtitle and a heavy one (blur, transforms), on a first render (libass's
// caches emptied) and during a fade (caches warm). Prints the ratios at the end:
//   first render, typical: lir_render / ass_render_frame   (target: at most 1.3)
//   composition (lir_render - ass_render_frame) / memcpy   (target: at most 3)
// and the allocations of an unchanged render through LirContext (target: 0).
#include "fonts/font_config_writer.h"
#include "lir_context.h"
#include "lir_library.h"
#include "lirenna_ass.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

extern "C" {
#include <ass/ass.h>
}

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

using namespace lirenna;

// Counts every allocation, to show that an unchanged render allocates nothing.
static std::atomic<long> allocations{0};
// Replaces the global allocator so that every plain new, from any thread, increments the atomic
// counter. A zero-byte request is raised to 1 so a distinct pointer still comes back, and a failed
// malloc throws bad_alloc as operator new must.
void* operator new(std::size_t n)
{
    ++allocations;
    if (void* p = std::malloc(n ? n : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
// Memory comes from malloc, so both delete forms release it with free.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// Used for the frame size, the storage size and the copied picture, and they match the PlayResX
// and PlayResY in the header.
constexpr int W = 1920;
constexpr int H = 1080;

const char* header =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\nWrapStyle: 0\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
    "MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,Arimo,64,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,3,2,2,60,60,50,1\n"
    "Style: Sign,Bangers,110,&H0000FFFF,&H000000FF,&H00602080,&H80000000,0,0,0,0,100,100,0,0,1,6,4,5,60,60,50,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// One event from 0 to 4 s, broken into two lines by \N, with a 400 ms fade in and out.
std::string typical()
{
    return std::string(header)
        + "Dialogue: 0,0:00:00.00,0:00:04.00,Default,,0,0,0,,{\\fad(400,400)}The quick brown fox jumps over\\N"
          "the lazy dog near the river bank\n";
}

// A Sign event with blur, rotation, scaling and an animated transform, plus a softened Default
// line under it, both visible from 0 to 4 s.
std::string heavy()
{
    return std::string(header)
        + "Dialogue: 0,0:00:00.00,0:00:04.00,Sign,,0,0,0,,{\\fad(400,400)\\blur6\\frz12\\fscx130"
          "\\t(0,4000,\\frx30\\fry20\\blur2)}Heavy SIGN text\\Nwith transforms\n"
          "Dialogue: 0,0:00:00.00,0:00:04.00,Default,,0,0,0,,{\\fad(400,400)\\be4\\bord8\\3c&H402000&}"
          "A second line under it, softened\n";
}

// The library path is set here, before any lir_create, so every benchmark loads the bundled
// liblirenna_ass.so.
struct Fixture {
    QTemporaryDir dir;
    QString conf;
    Fixture()
    {
        const QString bundle = QStringLiteral(LIRENNA_BUNDLE_DIR);
        LirLibrary::setPath(bundle + QStringLiteral("/lib/liblirenna_ass.so"));
        QDir().mkpath(dir.path() + QStringLiteral("/imported"));
        const FontConfigWriter writer(bundle + QStringLiteral("/data/assets/subtitle_fonts"),
                                      dir.path() + QStringLiteral("/imported"), dir.path() + QStringLiteral("/cache"),
                                      QStringLiteral("linux"), {});
        conf = writer.writeAll(dir.path() + QStringLiteral("/fontconfig")).local(HanFallback::ja);
    }
};

// A function-local static, built on first use and shared by every benchmark. Native and the
// binding reach lir_create only after fixture() has set the library path.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Discards libass's log messages, so printing never falls inside the timing.
void quiet(int, const char*, va_list, void*)
{
}

// libass alone, configured as lirenna_ass configures it.
struct Libass {
    ASS_Library* library = ass_library_init();
    ASS_Renderer* renderer = nullptr;
    ASS_Track* track = nullptr;
    explicit Libass(std::string script)
    {
        ass_set_message_cb(library, quiet, nullptr);
        renderer = ass_renderer_init(library);
        const QByteArray conf = fixture().conf.toUtf8();
        ass_set_fonts(renderer, nullptr, "sans-serif", ASS_FONTPROVIDER_FONTCONFIG, conf.constData(), 1);
        ass_set_frame_size(renderer, W, H);
        ass_set_storage_size(renderer, W, H);
        track = ass_read_memory(library, script.data(), script.size(), nullptr);
    }
    ~Libass()
    {
        ass_free_track(track);
        ass_renderer_done(renderer);
        ass_library_done(library);
    }
};

struct Native {
    lir_context* ctx = nullptr;
    lir_frame frame{};
    explicit Native(const std::string& script)
    {
        char err[256] = {};
        // The temporary from toUtf8 lives until the end of the full expression, so constData stays
        // valid during lir_create. On failure the 256-byte buffer holds the message and the
        // program aborts.
        ctx = lir_create(fixture().conf.toUtf8().constData(), nullptr, err, sizeof err);
        if (!ctx) {
            std::fprintf(stderr, "lir_create: %s\n", err);
            std::abort();
        }
        lir_set_sizes(ctx, W, H, W, H);
        lir_set_document(ctx, script.data(), static_cast<int32_t>(script.size()));
    }
    ~Native() { lir_destroy(ctx); }
};

// The first render of a line: changing the frame size empties libass's caches.
void coldLibass(benchmark::State& state, const std::string& script)
{
    Libass a(script);
    for (auto _ : state) {
        state.PauseTiming();
        ass_set_frame_size(a.renderer, W, H + 1);
        ass_set_frame_size(a.renderer, W, H);
        state.ResumeTiming();
        int change = 0;
        benchmark::DoNotOptimize(ass_render_frame(a.renderer, a.track, 2000, &change));
    }
}

void coldNative(benchmark::State& state, const std::string& script)
{
    Native n(script);
    for (auto _ : state) {
        state.PauseTiming();
        lir_set_sizes(n.ctx, W, H + 1, W, H);
        lir_set_sizes(n.ctx, W, H, W, H);
        state.ResumeTiming();
        // Anything other than LIR_CHANGED means no picture was made, and the run is marked as an
        // error rather than timed.
        if (lir_render(n.ctx, 2000, &n.frame) != LIR_CHANGED) {
            state.SkipWithError("no picture");
        }
    }
}

// During the fade-in: every frame differs, the glyphs are cached.
constexpr int fadeSteps = 40;

void fadeLibass(benchmark::State& state, const std::string& script)
{
    Libass a(script);
    int i = 0;
    for (auto _ : state) {
        int change = 0;
        benchmark::DoNotOptimize(ass_render_frame(a.renderer, a.track, 10 + (i++ % fadeSteps) * 9, &change));
    }
}

void fadeNative(benchmark::State& state, const std::string& script)
{
    Native n(script);
    int i = 0;
    for (auto _ : state) {
        lir_render(n.ctx, 10 + (i++ % fadeSteps) * 9, &n.frame);
    }
}

// A memcpy of the composed picture's bytes.
void copyPicture(benchmark::State& state, const std::string& script)
{
    Native n(script);
    lir_render(n.ctx, 2000, &n.frame);
    // Bytes per row times rows, so row padding is copied too. ClobberMemory stops the copy from
    // being optimized away.
    const std::size_t size = std::size_t(n.frame.stride) * std::size_t(n.frame.h);
    std::vector<std::uint8_t> out(size);
    for (auto _ : state) {
        std::memcpy(out.data(), n.frame.pixels, size);
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(size);
}

// The first render is made before the count is read, so only repeated renders at the same time are
// counted. Allocations on any thread during the loop are included.
void unchangedThroughBinding(benchmark::State& state)
{
    auto context = LirContext::create(fixture().conf);
    context->setSizes(W, H, W, H);
    context->setDocument(QString::fromStdString(typical()));
    context->render(2000);
    const long before = allocations.load();
    long renders = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(context->render(2000).result);
        ++renders;
    }
    state.counters["allocs_per_render"] = double(allocations.load() - before) / double(renders);
}

// BENCHMARK_CAPTURE names these runs "coldLibass/typical" and so on, the keys main looks up.
BENCHMARK_CAPTURE(coldLibass, typical, typical())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(coldNative, typical, typical())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fadeLibass, typical, typical())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fadeNative, typical, typical())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(copyPicture, typical, typical())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(coldLibass, heavy, heavy())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(coldNative, heavy, heavy())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fadeLibass, heavy, heavy())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fadeNative, heavy, heavy())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(copyPicture, heavy, heavy())->Unit(benchmark::kMicrosecond);
BENCHMARK(unchangedThroughBinding)->Unit(benchmark::kNanosecond);

// Records each run's adjusted CPU time, plus the allocs_per_render counter where a run has one.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    std::map<std::string, double> allocs;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            times[run.benchmark_name()] = run.GetAdjustedCPUTime();
            const auto it = run.counters.find("allocs_per_render");
            if (it != run.counters.end()) {
                allocs[run.benchmark_name()] = it->second;
            }
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    for (const char* c : {"typical", "heavy"}) {
        const std::string s = c;
        // A name with no run, for example when filtered out, reads as 0 through operator[]. The
        // guard below then skips printing, since coldL, fadeL and copy must all be positive.
        const double coldN = t["coldNative/" + s], coldL = t["coldLibass/" + s];
        const double fadeN = t["fadeNative/" + s], fadeL = t["fadeLibass/" + s];
        const double copy = t["copyPicture/" + s];
        if (coldL > 0 && fadeL > 0 && copy > 0) {
            // All three runs use microseconds, so the ratios have no unit. For example, coldN
            // 1300, coldL 1000 and copy 150 give 1.30 and (1300-1000)/150 = 2.00.
            std::printf("%-8s first render: lir_render/libass %.2f%s; composition/memcpy %.2f (target <= 3)\n", c,
                        coldN / coldL, s == "typical" ? " (target <= 1.3)" : "", (coldN - coldL) / copy);
            std::printf("%-8s fade:         lir_render/libass %.2f; composition/memcpy %.2f\n", c, fadeN / fadeL,
                        (fadeN - fadeL) / copy);
        }
    }
    if (reporter.allocs.count("unchangedThroughBinding")) {
        std::printf("unchanged render through LirContext: %.3f allocations (target 0)\n",
                    reporter.allocs["unchangedThroughBinding"]);
    }
    // Called only after the ratios are printed from the reporter's maps.
    benchmark::Shutdown();
    return 0;
}
