// One backup write of a 10,000-line document after a one-line edit, with the undo
// history (fifty steps) stored beside it, against the same write without history.
#include "ass/ass_document.h"
#include "history/history_controller.h"
#include "history/scheduler.h"
#include "storage/backup_service.h"
#include "storage/box_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace lirenna;

namespace {

// Each line lasts 0.9 s and starts one second after the previous one.
constexpr int lineCount = 10'000;

AssDocumentPtr bigDocument()
{
    auto document = AssDocument::empty();
    for (int i = 0; i < lineCount; ++i) {
        document->events.append(
            AssEvent::make(newEventId(), std::chrono::milliseconds(i * 1000), std::chrono::milliseconds(i * 1000 + 900),
                           QStringLiteral("Line %1 of a subtitle file, as long as a usual line").arg(i)));
    }
    return document;
}

AssDocumentPtr edited(const AssDocumentPtr& d, int n)
{
    AssEventList events = d->events;
    events.replace(n % lineCount, events.at(n % lineCount)->copyWith({.text = QStringLiteral("edit %1").arg(n)}));
    return d->copyWith(events);
}

void BM_BackupWrite(benchmark::State& state)
{
    // 0 runs the write without history and 1 runs it with history, as registered below.
    const bool withHistory = state.range(0) == 1;
    // The box store writes into a fresh temporary folder, which goes away when the benchmark ends.
    QTemporaryDir dir;
    BoxStore::init(dir.path());
    auto clock = std::make_shared<ManualScheduler>();
    HistoryController history(clock);
    BackupService backup(clock);
    if (withHistory) {
        // The lambda holds history by reference; history is declared before backup, so it outlives
        // the service.
        backup.setHistorySource([&history] { return std::optional<HistoryState>(history.state()); });
    }
    AssDocumentPtr document = bigDocument();
    history.pushInitial(*document, {}, std::nullopt);
    int n = 0;
    // Fifty steps of history first, as a session of edits leaves it.
    for (; n < 50; ++n) {
        document = edited(document, n * 37);
        history.push(HistoryEntry{deepClone(*document), std::nullopt, QStringLiteral("edit")});
        backup.saveNow(document, std::nullopt);
    }
    for (auto _ : state) {
        // The edit and the history push are paused, so only saveNow is timed.
        state.PauseTiming();
        document = edited(document, ++n * 37);
        history.push(HistoryEntry{deepClone(*document), std::nullopt, QStringLiteral("edit")});
        state.ResumeTiming();
        backup.saveNow(document, std::nullopt);
    }
}
BENCHMARK(BM_BackupWrite)->Arg(0)->Arg(1)->ArgNames({"history"})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    lirenna::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These keys follow the benchmark library's naming for ArgNames, "name/argname:value".
    const double without = reporter.times["BM_BackupWrite/history:0"];
    const double with = reporter.times["BM_BackupWrite/history:1"];
    // Only the divisor needs to be positive; if the run with history is missing, the ratio prints
    // as 0.
    if (without > 0) {
        std::printf("backup write with history / without: %.2f (target <= 1.5)\n", with / without);
    }
    benchmark::Shutdown();
    return 0;
}
