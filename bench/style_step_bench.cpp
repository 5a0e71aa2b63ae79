// One step of a style slider in line mode, as the style sheet makes it, on a
// 10,000-line document: with 500 lines selected against one. The step should
// cost in proportion to the selected lines, not to the document; the ratio of
// the two is reported as "per_line_ratio" (time per selected line, 500 against 1).
#include "editor/editor_controller.h"
#include "features/style_editor/style_editor_sheet.h"
#include "fonts/fonts_controller.h"
#include "history/scheduler.h"
#include "l10n/locale_controller.h"
#include "l10n/lookup_app_localizations.h"
#include "storage/box_store.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace lirenna;

namespace {

// Document size for both runs; the selection stride is lineCount / selected, so 500 selected lines
// are ids 0, 20, 40, … 9980, spread over the whole document, and 1 selected line is ids[0].
constexpr int lineCount = 10'000;

// The members are built in declaration order (dir, clock, scope), so the clock exists before the
// scope whose scheduler override returns it, and it outlives the scope on destruction.
struct Session {
    explicit Session(int selected)
    {
        BoxStore::init(dir.path());
        // Every read of the scheduler from this scope returns the session's ManualScheduler,
        // captured through this.
        scope.overrideWith<std::shared_ptr<Scheduler>>(schedulerProvider,
                                                       [this](Ref&) -> std::shared_ptr<Scheduler> { return clock; });
        scope.overrideWith<std::shared_ptr<const AppLocalizations>>(
            appLocalizationsProvider, [](Ref&) { return lookupAppLocalizations(AppLocale("en")); });
        scope.overrideWith<std::shared_ptr<FontsController>>(
            fontsProvider, [](Ref&) { return std::make_shared<FontsController>(nullptr, FontScanner{}); });
        // A raw pointer: the destructor uses it in its body, which runs before any member, the
        // scope included, is destroyed.
        editor = scope.read(editorControllerProvider).get();
        QCoreApplication::processEvents();
        auto document = AssDocument::empty();
        QStringList ids;
        for (int i = 0; i < lineCount; ++i) {
            ids << newEventId();
            document->events.append(AssEvent::make(ids.last(), std::chrono::milliseconds(i * 1000),
                                                   std::chrono::milliseconds(i * 1000 + 900),
                                                   QStringLiteral("Line %1 of a subtitle file").arg(i)));
        }
        editor->loadDocument(document);
        editor->clearSelection();
        // Worked example: selected = 500 gives stride 20, and i = 499 picks ids[9980], still
        // inside the list; selected must be between 1 and lineCount, or the stride divides by zero
        // or indexes past the end.
        for (int i = 0; i < selected; ++i) {
            editor->addToSelection(ids[i * (lineCount / selected)]);
        }
        sheet = std::make_unique<StyleEditorSheet>(scope, nullptr);
        // All steps of a run fall inside this one gesture, closed by the destructor under the
        // label "style:outline".
        editor->beginGesture();
    }
    ~Session() { editor->endGesture(QStringLiteral("style:outline")); }

    QTemporaryDir dir;
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    Scope scope;
    EditorController* editor = nullptr;
    std::unique_ptr<StyleEditorSheet> sheet;
};

// Timing starts only after the Session is built, and the return value is computed before s is
// destroyed, so neither setup nor endGesture is counted.
double nanosPerStep(int selected, int steps)
{
    Session s(selected);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) {
        // The value cycles through 3.0, 3.1, … 7.9 and wraps to 3.0, so no two consecutive steps
        // set the same outline.
        s.editor->setLinePropertyOfSelected(LineProperty::outline, 3.0 + (i % 50) / 10.0);
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / steps;
}

void BM_OutlineStep(benchmark::State& state)
{
    const int selected = static_cast<int>(state.range(0));
    Session s(selected);
    int i = 0;
    for (auto _ : state) {
        // With ++i the first value is 3.1 rather than 3.0; the cycle is the same 50 values.
        s.editor->setLinePropertyOfSelected(LineProperty::outline, 3.0 + (++i % 50) / 10.0);
    }
    state.counters["selected"] = selected;
}
BENCHMARK(BM_OutlineStep)->Arg(1)->Arg(500)->ArgNames({"selected"})->Unit(benchmark::kMicrosecond);

// Both in one run, so the ratio is not spoilt by a machine that changes speed between runs.
void BM_OutlineStepRatio(benchmark::State& state)
{
    for (auto _ : state) {
        // The step counts differ (200 against 40), but each result is already divided by its own
        // count.
        const double one = nanosPerStep(1, 200);
        const double many = nanosPerStep(500, 40);
        state.counters["one_line_us"] = one / 1000;
        state.counters["500_lines_us"] = many / 1000;
        state.counters["ratio"] = many / one;
        // Worked example: one = 10,000 ns and many = 1,000,000 ns give ratio 100 and
        // per_line_ratio (1,000,000 / 500) / 10,000 = 0.2.
        state.counters["per_line_ratio"] = (many / 500) / one;
    }
}
// Iterations(1) runs the body once, so each counter holds a single measurement.
BENCHMARK(BM_OutlineStepRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, since the platform plugin is chosen then; widgets
    // need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
