// The edit dialog's line preview and the font picker, each against its own
// baseline in the same run:
// - a keystroke in the dialog until the new picture is shown (minus the 30 ms
//   debounce) against one detached render of the same line (target ≤ 1.5×);
// - opening the font picker with 2,000 families against 20 (target ≤ 2×).
#include "ass/ass_generator.h"
#include "features/edit_dialog/line_preview_box.h"
#include "features/edit_dialog/subtitle_edit_dialog.h"
#include "features/editor/editor_controller.h"
#include "features/fonts/font_picker.h"
#include "features/preview/preview_providers.h"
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

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

const QString bundle = QStringLiteral(LIRENNA_BUNDLE_DIR);

bool waitUntil(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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
        scope.overrideWith<std::shared_ptr<Scheduler>>(schedulerProvider, [this](Ref&) -> std::shared_ptr<Scheduler> { return clock; });
        scope.overrideWith<std::shared_ptr<const AppLocalizations>>(
            appLocalizationsProvider, [](Ref&) { return lookupAppLocalizations(AppLocale("en")); });
        const FontPaths paths{bundle + QStringLiteral("/data/assets/subtitle_fonts"), dir.filePath(QStringLiteral("imported")),
                              dir.filePath(QStringLiteral("fontconfig")), dir.filePath(QStringLiteral("fc-cache"))};
        scope.overrideWith<std::shared_ptr<FontLibrary>>(fontLibraryProvider, [paths](Ref&) {
            return std::make_shared<FontLibrary>(std::make_shared<FontBoxStore>(), paths);
        });
        scope.overrideWith<FontScanner>(fontScannerProvider, [extraFamilies](Ref&) -> FontScanner {
            return [extraFamilies](const QString& conf, QObject* receiver, std::function<void(FontScanResult)> done,
                                   std::function<void(QString)> failed) {
                scanFontsInWorker(conf, receiver, [done, extraFamilies](FontScanResult result) {
                    for (int i = 0; i < extraFamilies; ++i) {
                        LirFontFace face;
                        face.family = QStringLiteral("System Family %1").arg(i, 4, 10, QLatin1Char('0'));
                        face.file = QStringLiteral("/usr/share/fonts/bench/%1.ttf").arg(i);
                        result.faces << face;
                    }
                    done(std::move(result));
                }, failed);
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

void BM_KeystrokeToPreview(benchmark::State& state)
{
    Session s;
    auto document = AssDocument::empty();
    document->events.append(AssEvent::make(newEventId(), 1s, 3s, QStringLiteral("{\\b1}A line of dialogue")));
    s.scope.read(editorControllerProvider)->loadDocument(document);
    auto* dialog = new SubtitleEditDialog(s.scope, s.scope.read(editorControllerProvider)->state().document->events.first());
    dialog->resize(580, 720);
    dialog->show();
    auto* preview = dialog->findChild<LinePreviewBox*>();
    waitUntil([&] { return !preview->image().isNull(); });
    auto* engine = s.scope.read(subtitleEngineProvider).get();

    std::vector<double> keystroke, detached;
    for (auto _ : state) {
        const qint64 before = preview->image().cacheKey();
        QElapsedTimer t;
        t.start();
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(dialog->textField(), &key);
        waitUntil([&] { return preview->image().cacheKey() != before; });
        preview->repaint();
        keystroke.push_back(t.nsecsElapsed() / 1e6 - 30.0);

        // The same line rendered once, detached, at the same size.
        auto doc = AssDocument::empty();
        doc->events.append(dialog->previewEvent());
        const QString text = AssGenerator::generate(*doc);
        QElapsedTimer d;
        d.start();
        auto f = engine->renderDetached(text, preview->width(), preview->width() * 9 / 16, 1920, 1080, 0);
        waitUntil([&] { return f.isFinished(); });
        detached.push_back(d.nsecsElapsed() / 1e6);
    }
    const double k = median(keystroke), r = median(detached);
    state.counters["keystroke_ms"] = k;
    state.counters["detached_ms"] = r;
    state.counters["ratio"] = r > 0 ? k / r : 0;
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
