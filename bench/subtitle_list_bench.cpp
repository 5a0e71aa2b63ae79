// The subtitle list on 10 and on 10,000 lines: the update after one line edit
// (model change and repaint of the visible rows) must follow what is visible, not
// the document size; and an SRT import of 10,000 lines through the controller to
// the first painted list against the import alone. Prints both ratios.
#include "editor/editor_controller.h"
#include "editor/editor_services.h"
#include "features/subtitle_list/subtitle_list_model.h"
#include "features/subtitle_list/subtitle_list_panel.h"
#include "features/subtitle_list/subtitle_list_view.h"
#include "fonts/font_scan.h"
#include "history/scheduler.h"
#include "l10n/locale_controller.h"
#include "l10n/lookup_app_localizations.h"
#include "storage/box_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

// Line i runs from i seconds to i seconds plus 900 ms, so the lines never overlap and keep
// document order.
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

// Worked example: i = 3725 gives cue number 3726 and "01:02:05,000 --> 01:02:05,900", from 3725 /
// 3600 = 1, 3725 / 60 % 60 = 2 and 3725 % 60 = 5; s and e are the same second.
QByteArray srtOf(int lines)
{
    QByteArray out;
    for (int i = 0; i < lines; ++i) {
        const int s = i, e = i;
        out += QByteArray::number(i + 1) + "\n";
        out += QStringLiteral("%1:%2:%3,000 --> %1:%2:%3,900\n")
                   .arg(s / 3600, 2, 10, QLatin1Char('0'))
                   .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(e % 60, 2, 10, QLatin1Char('0'))
                   .toLatin1();
        out += "Line " + QByteArray::number(i) + " of a subtitle file, as long as a usual line\n\n";
    }
    return out;
}

struct Session {
    Session()
    {
        BoxStore::init(dir.path());
        scope.overrideWith<std::shared_ptr<Scheduler>>(schedulerProvider,
                                                       [this](Ref&) -> std::shared_ptr<Scheduler> { return clock; });
        scope.overrideWith<std::shared_ptr<const AppLocalizations>>(
            appLocalizationsProvider, [](Ref&) { return lookupAppLocalizations(AppLocale("en")); });
        // The scanner ignores its arguments and never calls either callback, so no font scan
        // result ever arrives.
        scope.overrideWith<FontScanner>(fontScannerProvider, [](Ref&) -> FontScanner {
            return [](const QString&, QObject*, std::function<void(FontScanResult)>, std::function<void(QString)>) {};
        });
        editor = scope.read(editorControllerProvider).get();
        QCoreApplication::processEvents();
    }
    QTemporaryDir dir;
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    Scope scope;
    EditorController* editor = nullptr;
};

void BM_ListUpdateAfterOneEdit(benchmark::State& state)
{
    Session session;
    session.editor->loadDocument(documentOf(int(state.range(0))));
    SubtitleListPanel panel(session.scope);
    // Fewer rows than ten fit, so both sizes show and paint the same rows.
    panel.resize(420, 640);
    panel.show();
    // Pending events are drained before and after doItemsLayout, so the view's rows are laid out
    // before anything is measured.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    panel.view()->doItemsLayout();
    for (int i = 0; i < 200; ++i) {
        QCoreApplication::processEvents();
    }
    // Both sizes show the same rows: the list's top.
    state.counters["last_visible_row"] =
        panel.view()->indexAt(QPoint(40, panel.view()->viewport()->height() - 5)).row();
    // Two documents that differ in one visible line, as an edit leaves them.
    const auto before = session.editor->state().document;
    AssEventList edited = before->events;
    // Index 2 requires at least three lines; both sizes have 10 or more.
    edited.replace(2, edited.at(2)->copyWith({.start = std::chrono::milliseconds(2100)}));
    const AssEventList* lists[] = {&before->events, &edited};
    const QStringList selection;
    SubtitleListModel* model = panel.model();
    int n = 0;
    for (auto _ : state) {
        model->update(*lists[++n % 2], selection, std::nullopt);
        panel.view()->viewport()->repaint();
    }
}
BENCHMARK(BM_ListUpdateAfterOneEdit)->Arg(10)->Arg(10'000)->ArgNames({"lines"})->Unit(benchmark::kMicrosecond);

void BM_ImportSrt(benchmark::State& state)
{
    const bool paint = state.range(0) == 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.srt"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(srtOf(10'000));
    f.close();
    for (auto _ : state) {
        // The session and the panel are built with timing paused, so only the import and the wait
        // for painting are timed.
        state.PauseTiming();
        Session session;
        std::unique_ptr<SubtitleListPanel> panel;
        if (paint) {
            panel = std::make_unique<SubtitleListPanel>(session.scope);
            panel->resize(420, 900);
            panel->show();
            QCoreApplication::processEvents();
        }
        state.ResumeTiming();
        session.editor->importSubtitleFile(path);
        if (paint) {
            // The first painted list: the visible rows laid out and drawn.
            int spins = 0;
            // The row at (40, 200) exists once the list has laid out rows there; the spin cap ends
            // the wait after at most 100,000 passes if it never does.
            while (panel->view()->indexAt(QPoint(40, 200)).row() < 0 && spins++ < 100000) {
                QCoreApplication::processEvents();
            }
            panel->view()->viewport()->repaint();
        }
        state.PauseTiming();
        panel.reset();
        state.ResumeTiming();
    }
}
// Iterations(5) adds "/iterations:5" to the run names, which main looks up by that exact string.
BENCHMARK(BM_ImportSrt)->Arg(0)->Arg(1)->ArgNames({"painted"})->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    lirenna::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // get returns 0 for a run absent from reporter.times, for example one left out by a filter,
    // and each ratio below prints only when both of its times are positive.
    auto get = [&](const char* name) {
        auto it = reporter.times.find(name);
        return it == reporter.times.end() ? 0.0 : it->second;
    };
    const double small = get("BM_ListUpdateAfterOneEdit/lines:10");
    const double large = get("BM_ListUpdateAfterOneEdit/lines:10000");
    const double plain = get("BM_ImportSrt/painted:0/iterations:5");
    const double painted = get("BM_ImportSrt/painted:1/iterations:5");
    if (small > 0 && large > 0) {
        std::printf("one line edit, 10,000 lines / 10 lines: %.2f (target <= 1.5)\n", large / small);
    }
    if (plain > 0 && painted > 0) {
        std::printf("import to first painted list / import alone: %.2f (target <= 2)\n", painted / plain);
    }
    benchmark::Shutdown();
    return 0;
}
