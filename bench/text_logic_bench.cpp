// Override-tag text logic and subtitle import on large inputs. Each benchmark runs
// over growing sizes and reports its complexity: all of them must stay linear
// (a line of 50,000 blocks, a leading block of 50,000 tags, a multi-megabyte SRT).
#include "ass/hidden_tags.h"
#include "ass/line_overrides.h"
#include "ass/subtitle_import.h"
#include "ass/transition_engine.h"

#include <benchmark/benchmark.h>

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

// Each block is 10 UTF-16 units: five of tag, two letters, a character outside the Basic
// Multilingual Plane stored as a surrogate pair, and a space; the reserve of 12 per block covers
// that.
QString manyBlocks(int blocks)
{
    QString s;
    s.reserve(blocks * 12);
    for (int i = 0; i < blocks; ++i) {
        s += QStringLiteral("{\\b1}ab\U0001F600 ");
    }
    return s;
}

// Cue i starts at i seconds, so i = 125 gives "00:02:05,000 --> 00:02:05,900"; the hour is fixed
// at 00 and minutes wrap at 60, so start times repeat every 3,600 cues.
QString srtText(int cues)
{
    QString s;
    for (int i = 0; i < cues; ++i) {
        const int ms = i * 1000;
        s += QString::number(i + 1) + u'\n';
        s += QStringLiteral("00:%1:%2,%3 --> 00:%1:%2,900\n")
                 .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
                 .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                 .arg(ms % 1000, 3, 10, QLatin1Char('0'));
        // The é makes the UTF-8 input contain multi-byte sequences.
        s += QStringLiteral("Line number %1 with some text\nand a second line é\n\n").arg(i);
    }
    return s;
}

void hiddenTagsOfAndEdit(benchmark::State& state)
{
    const QString raw = manyBlocks(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const HiddenTags t = HiddenTags::of(raw);
        const QString plain = t.plain();
        // X is inserted in the middle of the plain text, and the second argument, plain.size() / 2
        // + 1, is the position just after it.
        const HiddenTags edited =
            t.edit(plain.left(plain.size() / 2) + u'X' + plain.mid(plain.size() / 2), plain.size() / 2 + 1);
        benchmark::DoNotOptimize(edited.raw());
    }
    state.SetComplexityN(state.range(0));
}
// RangeMultiplier(4) with Range(1024, 50000) runs 1024, 4096, 16384 and 50000 blocks.
BENCHMARK(hiddenTagsOfAndEdit)->RangeMultiplier(4)->Range(1 << 10, 50000)->Complexity(benchmark::oN);

void transitionApplyAndParse(benchmark::State& state)
{
    const auto event = AssEvent::make(QStringLiteral("id"), 0ms, 4000ms, manyBlocks(static_cast<int>(state.range(0))));
    const TransitionSpec spec{TransitionPreset::typewriter, 800, TransitionPreset::fade, 300};
    for (auto _ : state) {
        const QString text = TransitionEngine::apply(spec, *event, AssStyle{}, AssScriptInfo{});
        benchmark::DoNotOptimize(TransitionEngine::parse(text));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(transitionApplyAndParse)->RangeMultiplier(4)->Range(1 << 10, 50000)->Complexity(benchmark::oN);

void lineOverridesSet(benchmark::State& state)
{
    // A leading block with n tags, followed by n more blocks.
    QString text = QStringLiteral("{");
    // Each pass appends two tags, \bord2 and \pos(1,2), so the leading block holds 2n tags.
    for (int i = 0; i < state.range(0); ++i) {
        text += QStringLiteral("\\bord2\\pos(1,2)");
    }
    text += u'}' + manyBlocks(static_cast<int>(state.range(0)));
    const auto event = AssEvent::make(QStringLiteral("id"), 0ms, 4000ms, text);
    for (auto _ : state) {
        const auto changed = LineOverrides::set(*event, LineProperty::outline, 3.0, AssStyle{}, AssScriptInfo{});
        benchmark::DoNotOptimize(LineOverrides::effective(*changed, AssStyle{}));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(lineOverridesSet)->RangeMultiplier(4)->Range(1 << 10, 50000)->Complexity(benchmark::oN);

void importSrt(benchmark::State& state)
{
    const QByteArray bytes = srtText(static_cast<int>(state.range(0))).toUtf8();
    for (auto _ : state) {
        benchmark::DoNotOptimize(srtToAss(decodeSubtitleText(bytes, false), QStringLiteral("en")));
    }
    // Bytes processed give a throughput figure beside the complexity fit.
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.SetComplexityN(state.range(0));
}
// 100,000 cues are about 7 MB.
BENCHMARK(importSrt)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void decodeLegacyCodePage(benchmark::State& state)
{
    QByteArray bytes(state.range(0), 'a');
    // Every byte but the last is ASCII, so the input stops being valid UTF-8 only at its final
    // byte, 0xE9.
    bytes[bytes.size() - 1] = static_cast<char>(0xE9); // not UTF-8 at the very end
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeSubtitleText(bytes, true));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
// 50 << 20 is 52,428,800 bytes.
BENCHMARK(decodeLegacyCodePage)->Arg(50 << 20)->Unit(benchmark::kMillisecond);

} // namespace

// BENCHMARK_MAIN defines main with no Qt application object, so these benchmarks use no widgets or
// event loop.
BENCHMARK_MAIN();
