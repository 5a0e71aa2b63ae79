// The editing core on a 10,000-line document: one line edit through the commit
// pipeline (state, history push, backup scheduling) and one undo, each against
// copying the events container; and the memory the undo history adds.
#include "editor/editor_controller.h"
#include "editor/editor_services.h"
#include "history/scheduler.h"
#include "l10n/locale_controller.h"
#include "l10n/lookup_app_localizations.h"
#include "storage/backup_service.h"
#include "storage/box_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

constexpr int lineCount = 10'000;

std::shared_ptr<AssDocument> bigDocument()
{
    auto document = AssDocument::empty();
    document->events.reserve(lineCount);
    for (int i = 0; i < lineCount; ++i) {
        document->events.append(
            AssEvent::make(newEventId(), std::chrono::milliseconds(i * 1000), std::chrono::milliseconds(i * 1000 + 900),
                           QStringLiteral("Line %1 of a subtitle file, as long as a usual line").arg(i)));
    }
    return document;
}

struct Session {
    Session()
    {
        BoxStore::init(dir.path());
        scope.overrideWith<std::shared_ptr<Scheduler>>(schedulerProvider,
                                                       [this](Ref&) -> std::shared_ptr<Scheduler> { return clock; });
        scope.overrideWith<std::shared_ptr<const AppLocalizations>>(
            appLocalizationsProvider, [](Ref&) { return lookupAppLocalizations(AppLocale("en")); });
        editor = scope.read(editorControllerProvider).get();
        QCoreApplication::processEvents();
        editor->loadDocument(bigDocument());
    }
    QTemporaryDir dir;
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    Scope scope;
    EditorController* editor = nullptr;
};

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

void BM_CopyEventsContainer(benchmark::State& state)
{
    const auto document = bigDocument();
    for (auto _ : state) {
        QList<AssEventPtr> copy(document->events.cbegin(), document->events.cend());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyEventsContainer)->Unit(benchmark::kMicrosecond);

// A text edit as the edit dialog makes it: debounced history push.
void BM_UpdateEventCommit(benchmark::State& state)
{
    Session s;
    int i = 0;
    for (auto _ : state) {
        const AssEventPtr line = s.editor->state().document->events[5000];
        AssEvent::Changes c;
        c.text = QStringLiteral("edit %1").arg(++i);
        s.editor->updateEvent(line->id, line->copyWith(c));
    }
}
BENCHMARK(BM_UpdateEventCommit)->Unit(benchmark::kMicrosecond);

// The same edit recorded at once (as every non-text command is).
void BM_UpdateEventsCommitWithHistoryEntry(benchmark::State& state)
{
    Session s;
    int i = 0;
    for (auto _ : state) {
        const AssEventPtr line = s.editor->state().document->events[5000];
        AssEvent::Changes c;
        c.text = QStringLiteral("edit %1").arg(++i);
        s.editor->updateEvents({{line->id, line->copyWith(c)}}, QStringLiteral("line:bold"));
    }
}
BENCHMARK(BM_UpdateEventsCommitWithHistoryEntry)->Unit(benchmark::kMicrosecond);

void BM_Undo(benchmark::State& state)
{
    Session s;
    for (auto _ : state) {
        state.PauseTiming();
        if (!s.scope.read(historyControllerProvider)->canUndo()) {
            // Undoing everything may have gone back past the big document.
            s.editor->loadDocument(bigDocument());
            for (int i = 0; i < 50; ++i) {
                const AssEventPtr line = s.editor->state().document->events[i];
                AssEvent::Changes c;
                c.text = QStringLiteral("undo me %1").arg(i);
                s.editor->updateEvents({{line->id, line->copyWith(c)}}, QStringLiteral("edit"));
            }
        }
        state.ResumeTiming();
        s.editor->undo();
    }
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMicrosecond);

// Heap held by the document alone, and by the 50 snapshots the history keeps after
// 50 commits. Snapshots share the line values and, for the events container, every
// chunk that an edit did not touch.
void BM_HistoryMemory(benchmark::State& state)
{
    const bool lineEdits = state.range(0) == 1;
    for (auto _ : state) {
        Session s;
        // Drop the session's own big document from the state and the history first.
        s.editor->loadDocument(AssDocument::empty());
        s.scope.read(historyControllerProvider)->pushInitial(*AssDocument::empty(), {}, std::nullopt);
        s.clock->advance(std::chrono::seconds(2)); // the pending backup save lets go of it too
        const size_t before = heapInUse();
        auto document = bigDocument();
        const size_t documentBytes = heapInUse() - before;
        s.editor->loadDocument(document);
        document.reset();
        const size_t loaded = heapInUse();
        for (int i = 0; i < 50; ++i) {
            if (lineEdits) {
                const AssEventPtr line = s.editor->state().document->events[i * 100];
                AssEvent::Changes c;
                c.text = QStringLiteral("changed %1").arg(i);
                s.editor->updateEvents({{line->id, line->copyWith(c)}}, QStringLiteral("edit"));
            } else {
                AssStyle::Changes c;
                c.outline = i;
                s.editor->updateStyle("Default", s.editor->state().document->styles.value("Default")->copyWith(c));
            }
        }
        // Everything the session holds now (document, 50 snapshots, state) against the
        // document alone.
        const double held = double(heapInUse()) - double(before);
        (void)loaded;
        state.counters["document_MB"] = double(documentBytes) / 1e6;
        state.counters["history_MB"] = (held - double(documentBytes)) / 1e6;
        state.counters["total_over_document"] = held / double(documentBytes);
    }
}
BENCHMARK(BM_HistoryMemory)->Arg(0)->Arg(1)->ArgNames({"line_edits"})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
