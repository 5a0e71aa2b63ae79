// Reading and writing a 20,000-line script, with libass's own reader as the
// reference. Prints the ratios at the end:
//   parse / libass parse   (target: at most 1.0)
//   generate / parse       (target: at most 0.25)
//   SRT / ASS writing      (target: at most 1.5)
#include "ass/ass_generator.h"
#include "ass/ass_parser.h"
#include "ass/subtitle_formats.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <ass/ass.h>
}

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>

using namespace lirenna;

namespace {

// Builds a script of the given number of lines from the empty document with an extra "Sign" style,
// so that the parser meets override tags, line breaks, accented and CJK words, and two styles.
QString makeScript(int events)
{
    auto doc = AssDocument::empty();
    AssStyleMap styles = doc->styles;
    styles.insert(
        QStringLiteral("Sign"),
        AssStyle::fromAssLine(
            u"Style: "
            u"Sign,Arimo,36,&H0000FFFF,&H00FFFFFF,&H00000000,&H80000000,-1,0,0,0,100,100,0,0,1,3,1,8,10,10,30,1"));
    QList<AssEventPtr> list;
    list.reserve(events);
    // The fixed seed gives the same script on every run, so the timings can be compared between
    // runs.
    QRandomGenerator rng(42);
    static const char16_t* words[] = {u"the",  u"quick", u"brown", u"fox", u"jumps",  u"over",
                                      u"lazy", u"dog",   u"déjà",  u"vu",  u"日本語", u"字幕"};
    for (int i = 0; i < events; ++i) {
        QString text;
        if (i % 5 == 0) {
            text = QStringLiteral("{\\fad(200,200)\\b1}");
        }
        // bounded(8) yields 0 to 7, so each line has 4 to 11 words.
        const int n = 4 + static_cast<int>(rng.bounded(8));
        for (int w = 0; w < n; ++w) {
            if (w) {
                // On every third line, a line break replaces the space before word n/2; with n =
                // 6, the break comes before the fourth word.
                text += (w == n / 2 && i % 3 == 0) ? QStringLiteral("\n") : QStringLiteral(" ");
            }
            // The bound of 12 matches the number of entries in words.
            text += QString::fromUtf16(words[rng.bounded(12)]);
        }
        // Lines start 1.5 s apart and last 1.2 s, so no two lines overlap; the last start,
        // 29,998,500 ms, still fits in an int.
        const auto start = std::chrono::milliseconds(i * 1500);
        list.append(AssEvent::make(newEventId(), start, start + std::chrono::milliseconds(1200), text,
                                   i % 7 == 0 ? QStringLiteral("Sign") : QStringLiteral("Default")));
    }
    return AssGenerator::generate(*doc->copyWith(list, styles));
}

const QString& script()
{
    // The script is built once, on the first call, and shared by every benchmark, so building it
    // is never timed.
    static const QString text = makeScript(20000);
    return text;
}

void BM_ParseOurs(benchmark::State& state)
{
    const QString& text = script();
    for (auto _ : state) {
        auto doc = AssParser::parse(text);
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_ParseOurs)->Unit(benchmark::kMillisecond);

void BM_ParseLibass(benchmark::State& state)
{
    // The UTF-8 conversion and the library setup happen before the loop and are left out of
    // libass's time.
    std::string utf8 = script().toStdString();
    ASS_Library* lib = ass_library_init();
    // The empty callback keeps libass's messages off the output and out of the timing.
    ass_set_message_cb(
        lib, [](int, const char*, va_list, void*) {}, nullptr);
    for (auto _ : state) {
        // Each track is freed inside the loop, so memory does not grow across iterations; the
        // freeing is timed along with the reading.
        ASS_Track* track = ass_read_memory(lib, utf8.data(), utf8.size(), nullptr);
        benchmark::DoNotOptimize(track);
        ass_free_track(track);
    }
    ass_library_done(lib);
}
BENCHMARK(BM_ParseLibass)->Unit(benchmark::kMillisecond);

void BM_Generate(benchmark::State& state)
{
    // The parse happens once, before the loop, so only generation is timed.
    auto doc = AssParser::parse(script());
    for (auto _ : state) {
        QString text = AssGenerator::generate(*doc);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_Generate)->Unit(benchmark::kMillisecond);

// Writing as ASS counts the UTF-8 conversion too, as the SRT writer's result is bytes.
void BM_WriteAss(benchmark::State& state)
{
    auto doc = AssParser::parse(script());
    for (auto _ : state) {
        QByteArray bytes = AssGenerator::generate(*doc).toUtf8();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_WriteAss)->Unit(benchmark::kMillisecond);

void BM_WriteSrt(benchmark::State& state)
{
    auto doc = AssParser::parse(script());
    for (auto _ : state) {
        QByteArray bytes = writeSrt(*doc);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_WriteSrt)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    lirenna::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.times["BM_ParseOurs"];
    const double libass = reporter.times["BM_ParseLibass"];
    const double generate = reporter.times["BM_Generate"];
    const double writeAss = reporter.times["BM_WriteAss"];
    const double writeSrt = reporter.times["BM_WriteSrt"];
    // Each ratio is printed only when all of its times are positive, so no division by zero is
    // possible; generate/parse reuses ours, which makes ours part of this check.
    if (ours > 0 && libass > 0 && generate > 0) {
        std::printf("ratio parse/libass-parse: %.2f (target <= 1.0)\n", ours / libass);
        std::printf("ratio generate/parse:     %.2f (target <= 0.25)\n", generate / ours);
    }
    if (writeAss > 0 && writeSrt > 0) {
        std::printf("ratio write-srt/write-ass: %.2f (target <= 1.5)\n", writeSrt / writeAss);
    }
    benchmark::Shutdown();
    return 0;
}
