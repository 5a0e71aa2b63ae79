// Find all over a 10,000-line document (the budget is 50 ms): plain text, whole
// words with case ignored, a regular expression and a search inside tags, on
// lines that carry override blocks and line breaks as real files do.
#include "find/find_results.h"
#include "find/text_search.h"

#include <benchmark/benchmark.h>

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

AssEventList document(int lines)
{
    AssEventList events;
    for (int i = 0; i < lines; ++i) {
        const QString text = i % 3 == 0
            ? QStringLiteral("{\\an8\\b1}Line %1{\\b0} where Jon waits\\Nfor the train").arg(i)
            : i % 3 == 1 ? QStringLiteral("Plain line %1 without any tag at all, a bit longer").arg(i)
                         : QString::fromUtf8("{\\fs40}سطر %1 بالعربية\\Nمع كلمة Jon").arg(i);
        events.append(AssEvent::make(QString::number(i), i * 1000ms, i * 1000ms + 900ms, text));
    }
    return events;
}

void findAll(benchmark::State& state, SearchOptions options)
{
    const AssEventList events = document(10'000);
    const TextSearch search(std::move(options));
    qsizetype total = 0;
    for (auto _ : state) {
        const FindResults results(events, search);
        total = results.total();
        benchmark::DoNotOptimize(results.shownRanges());
    }
    state.counters["matches"] = double(total);
}

SearchOptions options(const char* pattern, bool wholeWord = false, bool regex = false, bool inTags = false)
{
    SearchOptions o;
    o.pattern = QString::fromUtf8(pattern);
    o.wholeWord = wholeWord;
    o.regularExpression = regex;
    o.inTags = inTags;
    return o;
}

BENCHMARK_CAPTURE(findAll, plain, options("jon"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(findAll, wholeWord, options("line", true))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(findAll, regex, options("l\\w+e \\d+", false, true))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(findAll, inTags, options("b1", false, false, true))->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
