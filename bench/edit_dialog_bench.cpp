// The edit dialog's line preview and the font picker, each against its own
// baseline in the same run, with the program's own theme and fonts:
// - a keystroke in the dialog until the new picture is shown, less the 30 ms
//   pause as it really lasted, against one detached render of the same line
//   (target <= 1.5x). Beside it: how long the dialog's field takes to handle the
//   key (typed_ms, spent inside the pause), and a bare Qt text field's own cost of
//   a typed letter;
// - opening the font picker with 2,000 families against 20 (target <= 2x).
#include "ass/ass_generator.h"
#include "common/theme.h"
#include "features/edit_dialog/line_preview_box.h"
#include "features/edit_dialog/subtitle_edit_dialog.h"
#include "editor/editor_controller.h"
#include "features/fonts/font_picker.h"
#include "features/locale/ui_locale.h"
#include "features/preview/libass_line_preview.h"
#include "features/preview/preview_providers.h"
#include "features/preview/subtitle_image.h"
#include "fonts/font_library.h"
#include "fonts/font_scan.h"
#include "fonts/fonts_controller.h"
#include "history/scheduler.h"
#include "l10n/locale_controller.h"
#include "l10n/lookup_app_localizations.h"
#include "lir_library.h"
#include "storage/box_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListView>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

const QString bundle = QStringLiteral(LIRENNA_BUNDLE_DIR);

// Sleeps in the event loop, as the program does, until done holds: a loop that
// spins would take the core the render thread needs. A tick wakes it at least
// every 5 ms.
bool waitUntil(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (t.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// An editor scope over the delivered fonts; with extra > 0 the scan reports that
// many more system families than the machine has.
struct Session {
    explicit Session(int extraFamilies = 0)
    {
        BoxStore::init(dir.path());
        LirLibrary::setPath(bundle + QStringLiteral("/lib/liblirenna_ass.so"));
        scope.overrideWith<std::shared_ptr<Scheduler>>(schedulerProvider,
                                                       [this](Ref&) -> std::shared_ptr<Scheduler> { return clock; });
        scope.overrideWith<std::shared_ptr<const AppLocalizations>>(
            appLocalizationsProvider, [](Ref&) { return lookupAppLocalizations(AppLocale("en")); });
        const FontPaths paths{bundle + QStringLiteral("/data/assets/subtitle_fonts"),
                              dir.filePath(QStringLiteral("imported")), dir.filePath(QStringLiteral("fontconfig")),
                              dir.filePath(QStringLiteral("fc-cache"))};
        scope.overrideWith<std::shared_ptr<FontLibrary>>(fontLibraryProvider, [paths](Ref&) {
            return std::make_shared<FontLibrary>(std::make_shared<FontBoxStore>(), paths);
        });
        scope.overrideWith<FontScanner>(fontScannerProvider, [extraFamilies](Ref&) -> FontScanner {
            return [extraFamilies](const QString& conf, QObject* receiver, std::function<void(FontScanResult)> done,
                                   std::function<void(QString)> failed) {
                scanFontsInWorker(
                    conf, receiver,
                    [done, extraFamilies](FontScanResult result) {
                    for (int i = 0; i < extraFamilies; ++i) {
                        LirFontFace face;
                        face.family = QStringLiteral("System Family %1").arg(i, 4, 10, QLatin1Char('0'));
                        face.file = QStringLiteral("/usr/share/fonts/bench/%1.ttf").arg(i);
                        result.faces << face;
                    }
                    done(std::move(result));
                    },
                    failed);
            };
        });
        scope.read(editorControllerProvider);
        QCoreApplication::processEvents();
        waitUntil([this] { return scope.read(fontsProvider)->state().registry.complete; }, 120000);
    }
    QTemporaryDir dir;
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    Scope scope;
};

// Notes when the preview's 30 ms pause ends: it fires on the event loop's
// millisecond ticks, so the pause lasts 30 to 31 ms; the keystroke figure leaves
// out the pause as it really lasted, from when the preview started it.
class TimerWatch : public QObject {
public:
    explicit TimerWatch(QTimer* timer) { timer->installEventFilter(this); }
    std::optional<std::chrono::steady_clock::time_point> fired;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer) {
            fired = std::chrono::steady_clock::now();
        }
        return false;
    }
};

double msBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Notes which picture the preview's picture widget last painted, so a keystroke is
// timed until the product itself has painted the new picture.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(SubtitleImage* picture) : _picture(picture) { picture->installEventFilter(this); }
    qint64 painted = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted = _picture->image().cacheKey(); // the paint runs right after this
        }
        return false;
    }

private:
    SubtitleImage* _picture;
};

void BM_KeystrokeToPreview(benchmark::State& state)
{
    Session s;
    auto document = AssDocument::empty();
    document->events.append(AssEvent::make(newEventId(), 1s, 3s, QStringLiteral("{\\b1}A line of dialogue")));
    s.scope.read(editorControllerProvider)->loadDocument(document);
    auto* dialog =
        new SubtitleEditDialog(s.scope, s.scope.read(editorControllerProvider)->state().document->events.first());
    dialog->resize(580, 720);
    dialog->show();
    auto* preview = dialog->findChild<LinePreviewBox*>();
    waitUntil([&] { return !preview->image().isNull(); });
    auto* engine = s.scope.read(subtitleEngineProvider).get();
    SubtitleImage* picture = preview->preview()->imageView();
    PaintWatch watch(picture);
    QTimer* debounce = nullptr;
    for (QTimer* timer : preview->preview()->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (timer->isSingleShot() && timer->interval() == 30) {
            debounce = timer;
        }
    }
    if (!debounce) {
        state.SkipWithError("the preview has no 30 ms debounce timer");
        return;
    }
    TimerWatch timerWatch(debounce);
    const AssScriptInfo& info = *s.scope.read(editorControllerProvider)->state().document->scriptInfo;

    // A bare text field of the same width beside the dialog: what Qt alone spends on
    // a typed letter at typing pace.
    QPlainTextEdit bare;
    bare.setPlainText(dialog->textField()->toPlainText());
    bare.resize(dialog->textField()->size());
    bare.show();
    bare.moveCursor(QTextCursor::End);

    std::vector<double> keystroke, detached, field, typed;
    for (auto _ : state) {
        const qint64 before = preview->image().cacheKey();
        timerWatch.fired.reset();
        const auto keyAt = std::chrono::steady_clock::now();
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(dialog->textField(), &key); // the pause starts in here
        typed.push_back(msBetween(keyAt, std::chrono::steady_clock::now()));
        // The new picture is on screen once the product's own repaint has drawn it.
        waitUntil(
            [&] { return preview->image().cacheKey() != before && watch.painted == preview->image().cacheKey(); });
        const auto shownAt = std::chrono::steady_clock::now();
        const double pause =
            timerWatch.fired ? msBetween(preview->preview()->pauseStartedAt(), *timerWatch.fired) : 0.0;
        keystroke.push_back(msBetween(keyAt, shownAt) - pause);

        // One detached render as the preview asks for it: the same script, frame
        // size, play resolution and time. The line is the one just typed with one
        // more letter: the line itself is in the renderer's caches now, and a
        // render of a line just drawn would time a cache lookup, not a render.
        // And it follows a pause as long as the preview's, as the preview's render
        // follows its debounce: not straight after another render, with every cache warm.
        waitUntil([] { return false; }, 30);
        AssEventPtr line = dialog->previewEvent();
        line = line->copyWith({.text = line->text + QStringLiteral("b")});
        const LibassLinePreview::Script script = LibassLinePreview::scriptOf(*line, dialog->previewStyle(), info);
        const QSize frame = picture->frame();
        QElapsedTimer d;
        d.start();
        auto f = engine->renderDetached(script.text, frame.width(), frame.height(), int(info.playResX),
                                        int(info.playResY), script.timeMs);
        waitUntil([&] { return f.isFinished(); });
        detached.push_back(d.nsecsElapsed() / 1e6);
        if (f.result().result != LirResult::changed) {
            state.SkipWithError("the detached render drew nothing");
            break;
        }

        waitUntil([] { return false; }, 30);
        QElapsedTimer b;
        b.start();
        QKeyEvent bareKey(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&bare, &bareKey);
        field.push_back(b.nsecsElapsed() / 1e6);
        waitUntil([] { return false; }, 30);
    }
    const double k = median(keystroke), r = median(detached);
    state.counters["keystroke_ms"] = k;
    state.counters["detached_ms"] = r;
    state.counters["ratio"] = r > 0 ? k / r : 0;
    state.counters["typed_ms"] = median(typed);
    state.counters["bare_field_ms"] = median(field);
    delete dialog;
}
BENCHMARK(BM_KeystrokeToPreview)->Iterations(40)->Unit(benchmark::kMillisecond);

double openPickerMs(Session& s, int times)
{
    std::vector<double> runs;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer t;
        t.start();
        auto* picker = new FontPicker(s.scope, QStringLiteral("Arimo"));
        picker->resize(560, 680);
        picker->show();
        picker->grab(); // laid out and painted once
        runs.push_back(t.nsecsElapsed() / 1e6);
        delete picker;
        QCoreApplication::processEvents();
    }
    return median(runs);
}

void BM_FontPickerOpen(benchmark::State& state)
{
    Session few(0);
    Session many(2000);
    const int fewCount = int(few.scope.read(fontsProvider)->state().registry.families.size());
    const int manyCount = int(many.scope.read(fontsProvider)->state().registry.families.size());
    double a = 0, b = 0;
    for (auto _ : state) {
        a = openPickerMs(few, 15);
        b = openPickerMs(many, 15);
    }
    state.counters["families_few"] = fewCount;
    state.counters["families_many"] = manyCount;
    state.counters["few_ms"] = a;
    state.counters["many_ms"] = b;
    state.counters["ratio"] = a > 0 ? b / a : 0;
}
BENCHMARK(BM_FontPickerOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QString assets = bundle + QStringLiteral("/data/assets");
    AppTheme::loadUiTypeface(assets);
    AppTheme::apply(app);
    loadUiScriptFonts(assets);
    applyUiLocale(AppLocale("en"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
