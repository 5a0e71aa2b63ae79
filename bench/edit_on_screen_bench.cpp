// One edit on the editor screen, from the command to the list and the timeline
// repainted: delete, move, text change and undo of one visible line, on a 10-line and
// on a 10,000-line document, in the real window (offscreen). The work the edit leaves
// for later (the debounced history entry and the backup save) runs between the timed
// parts, and is timed on its own too. Prints each edit's median against 16 ms and the
// ratio of the 10,000-line edit to the 10-line one against 1.5.
#include "editor/editor_controller.h"
#include "editor/editor_services.h"
#include "features/main_window/editor_screen.h"
#include "features/main_window/editor_screen_parts.h"
#include "fonts/font_box_store.h"
#include "fonts/font_library.h"
#include "fonts/font_scan.h"
#include "history/scheduler.h"
#include "l10n/locale_controller.h"
#include "l10n/lookup_app_localizations.h"
#include "lir_library.h"
#include "storage/backup_service.h"
#include "storage/box_store.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

const QString bundle = QStringLiteral(LIRENNA_BUNDLE_DIR);

std::shared_ptr<AssDocument> documentOf(int lines)
{
    auto document = AssDocument::empty();
    for (int i = 0; i < lines; ++i) {
        document->events.append(
            AssEvent::make(newEventId(), std::chrono::milliseconds(i * 1000), std::chrono::milliseconds(i * 1000 + 900),
                           QStringLiteral("Line %1 of a subtitle file, as long as a usual line").arg(i)));
    }
    return document;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
    int paints = 0;
};

// The editor screen in its window over a controller with a hand-driven clock, showing
// the document's first lines in the list and its first seconds on the timeline.
struct Screen {
    explicit Screen(int lines)
    {
        BoxStore::init(dir.path());
        LirLibrary::setPath(bundle + QStringLiteral("/lib/liblirenna_ass.so"));
        const FontPaths paths{bundle + QStringLiteral("/data/assets/subtitle_fonts"),
                              dir.filePath(QStringLiteral("imported")), dir.filePath(QStringLiteral("fontconfig")),
                              dir.filePath(QStringLiteral("fc-cache"))};
        scope.overrideWith<std::shared_ptr<FontLibrary>>(fontLibraryProvider, [paths](Ref&) {
            return std::make_shared<FontLibrary>(std::make_shared<FontBoxStore>(), paths);
        });
        scope.overrideWith<std::shared_ptr<Scheduler>>(schedulerProvider,
                                                       [this](Ref&) -> std::shared_ptr<Scheduler> { return clock; });
        scope.overrideWith<std::shared_ptr<const AppLocalizations>>(
            appLocalizationsProvider, [](Ref&) { return lookupAppLocalizations(AppLocale("en")); });
        scope.overrideWith<FontScanner>(fontScannerProvider, [](Ref&) -> FontScanner {
            return [](const QString&, QObject*, std::function<void(FontScanResult)>, std::function<void(QString)>) {};
        });
        scope.overrideWith<OnboardingStore>(onboardingStoreProvider, [](Ref&) {
            return OnboardingStore{[]() -> std::optional<bool> { return true; }, [] {}};
        });
        editor = scope.read(editorControllerProvider).get();
        QCoreApplication::processEvents();
        window.setCentralWidget(new EditorScreen(scope, &window));
        window.resize(1280, 800);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            qFatal("the window was not shown");
        }
        editor->loadDocument(documentOf(lines));
        clock->advance(3s);
        list = window.findChild<QAbstractItemView*>(QStringLiteral("subtitle-list-view"));
        timeline = window.findChild<QWidget*>(QStringLiteral("timeline-view"));
        if (!list || !timeline) {
            qFatal("the list or the timeline is missing");
        }
        list->viewport()->installEventFilter(&listPaints);
        timeline->installEventFilter(&timelinePaints);
        settle();
    }

    // Runs the event loop until nothing is left to do.
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
        }
    }

    // Runs the event loop until the list and the timeline have both been painted.
    void waitForRepaint()
    {
        const int list0 = listPaints.paints;
        const int timeline0 = timelinePaints.paints;
        for (int spins = 0; listPaints.paints == list0 || timelinePaints.paints == timeline0; ++spins) {
            if (spins > 100'000) {
                qFatal("the edit did not repaint the list and the timeline");
            }
            QCoreApplication::processEvents();
        }
    }

    // The work an edit leaves for later: the debounced history entry, the backup save.
    void runDeferredWork()
    {
        clock->advance(3s);
        settle();
    }

    // The third line, visible in the list and on the timeline.
    QString target() const { return editor->state().document->events.at(2)->id; }

    QTemporaryDir dir;
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    Scope scope;
    EditorController* editor = nullptr;
    QMainWindow window;
    QAbstractItemView* list = nullptr;
    QWidget* timeline = nullptr;
    PaintCounter listPaints;
    PaintCounter timelinePaints;
};

void BM_Delete(benchmark::State& state)
{
    Screen s(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        s.editor->setSelection({s.target()});
        s.settle();
        state.ResumeTiming();
        s.editor->deleteSelected();
        s.waitForRepaint();
        state.PauseTiming();
        s.runDeferredWork();
        s.editor->undo();
        s.runDeferredWork();
        state.ResumeTiming();
    }
}

void BM_Move(benchmark::State& state)
{
    Screen s(int(state.range(0)));
    s.editor->setSelection({s.target()});
    s.settle();
    int n = 0;
    for (auto _ : state) {
        s.editor->shiftSelected(++n % 2 ? 100ms : -100ms);
        s.waitForRepaint();
        state.PauseTiming();
        s.runDeferredWork();
        state.ResumeTiming();
    }
}

// A text change as the edit dialog makes it (a debounced history entry).
void BM_TextChange(benchmark::State& state)
{
    Screen s(int(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        const AssEventPtr line = s.editor->state().document->events.at(2);
        AssEvent::Changes c;
        c.text = QStringLiteral("Edited %1").arg(++n);
        s.editor->updateEvent(line->id, line->copyWith(c));
        s.waitForRepaint();
        state.PauseTiming();
        s.runDeferredWork();
        state.ResumeTiming();
    }
}

void BM_Undo(benchmark::State& state)
{
    Screen s(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        s.editor->setSelection({s.target()});
        s.editor->deleteSelected();
        s.runDeferredWork();
        state.ResumeTiming();
        s.editor->undo();
        s.waitForRepaint();
        state.PauseTiming();
        s.runDeferredWork();
        state.ResumeTiming();
    }
}

// What a text change leaves for later on the UI thread: the debounced history entry
// and the backup save (the document with its history, in one transaction).
void BM_DeferredWorkAfterTextChange(benchmark::State& state)
{
    Screen s(int(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const AssEventPtr line = s.editor->state().document->events.at(2);
        AssEvent::Changes c;
        c.text = QStringLiteral("Edited %1").arg(++n);
        s.editor->updateEvent(line->id, line->copyWith(c));
        s.waitForRepaint();
        state.ResumeTiming();
        s.clock->advance(3s);
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(10)
        ->Arg(10'000)
        ->ArgNames({"lines"})
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5)
        ->Repetitions(5)
        ->ReportAggregatesOnly(false);
}
BENCHMARK(BM_Delete)->Apply(sizes);
BENCHMARK(BM_Move)->Apply(sizes);
BENCHMARK(BM_TextChange)->Apply(sizes);
BENCHMARK(BM_Undo)->Apply(sizes);
BENCHMARK(BM_DeferredWorkAfterTextChange)->Apply(sizes);

// Each benchmark's repetitions, by name: CPU time of the UI thread (steady on a shared
// machine) and wall time, in milliseconds.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                cpu[run.run_name.function_name + "/" + run.run_name.args].push_back(run.GetAdjustedCPUTime());
                wall[run.run_name.function_name + "/" + run.run_name.args].push_back(run.GetAdjustedRealTime());
            }
        }
    }
    std::map<std::string, std::vector<double>> cpu;
    std::map<std::string, std::vector<double>> wall;
};

double minOf(std::vector<double> v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

double medianOf(std::vector<double> v)
{
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper edit, CPU time of the UI thread (wall time), min / median of the repetitions:\n");
    for (const char* name : {"Delete", "Move", "TextChange", "Undo", "DeferredWorkAfterTextChange"}) {
        const std::string base = std::string("BM_") + name + "/lines:";
        const auto& small = reporter.cpu[base + "10"];
        const auto& large = reporter.cpu[base + "10000"];
        if (small.empty() || large.empty()) {
            continue;
        }
        const bool edit = std::string(name) != "DeferredWorkAfterTextChange";
        std::printf("%-27s 10 lines %6.2f / %6.2f ms, 10,000 lines %6.2f / %6.2f ms (wall %6.2f / %6.2f)%s\n", name,
                    minOf(small), medianOf(small), minOf(large), medianOf(large), minOf(reporter.wall[base + "10000"]),
                    medianOf(reporter.wall[base + "10000"]), edit ? " (target <= 16 ms)" : "");
        if (edit) {
            std::printf("%-27s 10,000 / 10 lines: %5.2f / %5.2f (target <= 1.5)\n", "", minOf(large) / minOf(small),
                        medianOf(large) / medianOf(small));
        }
    }
    benchmark::Shutdown();
    return 0;
}
