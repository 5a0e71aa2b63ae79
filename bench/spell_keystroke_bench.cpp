// A keystroke on a 200-character line, with the spelling marks and without:
// - dialogKeystroke: in the edit dialog, as the user types (target <= 1.2x); the
//   dictionary is English or none, the key is typed and taken back and the field
//   has painted the result;
// - keystroke: the bare text field alone with and without marks, the harshest
//   comparison (with marks the field gains a highlighter, which formats the typed
//   paragraph again on each keystroke).
// The words are checked again once typing pauses; checkAfterPause is that check
// with its repaint, for scale.
#include "ass/ass_document.h"
#include "editor/editor_controller.h"
#include "features/edit_dialog/spell_marks.h"
#include "features/edit_dialog/subtitle_edit_dialog.h"
#include "fonts/font_library.h"
#include "fonts/fonts_controller.h"
#include "history/scheduler.h"
#include "l10n/locale_controller.h"
#include "l10n/lookup_app_localizations.h"
#include "lir_library.h"
#include "spell/spelling_controller.h"
#include "storage/box_store.h"
#include "storage/preferences.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace lirenna;

namespace {

// 200 characters with a tag, a line break and a few misspellings.
const QString line = QStringLiteral("{\\i1}When the moring came{\\i0} we recieved the mesage from the harbour, "
                                    "and everyone hurried down\\Nto the docks to see the old ship come in, its "
                                    "sails torn and its crew exausted but alive");

const QString bundle = QStringLiteral(LIRENNA_BUNDLE_DIR);

struct Session {
    Session()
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
        scope.read(editorControllerProvider);
        QCoreApplication::processEvents();
    }
    QTemporaryDir dir;
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    Scope scope;
};

void type(QPlainTextEdit& field, Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&field, &release);
    field.viewport()->repaint();
}

void keystroke(benchmark::State& state)
{
    const bool spelling = state.range(0) != 0;
    Session session;
    QPlainTextEdit field;
    field.resize(600, 120);
    field.setPlainText(line);
    if (spelling) {
        new SpellMarks(session.scope, &field);
        if (!session.scope.read(spellingProvider)->checker()) {
            state.SkipWithError("no English dictionary");
            return;
        }
    }
    field.show();
    field.moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        type(field, Qt::Key_S, QStringLiteral("s"));
        type(field, Qt::Key_Backspace, QString());
    }
    state.SetLabel(spelling ? "with spell check" : "without");
}
BENCHMARK(keystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void dialogKeystroke(benchmark::State& state)
{
    const bool spelling = state.range(0) != 0;
    // A dictionary no system has checks nothing.
    Preferences::setString(QString::fromLatin1(SpellingController::languageKey),
                           spelling ? QStringLiteral("en_US") : QStringLiteral("zz_ZZ"));
    Session session;
    auto document = AssDocument::empty();
    document->events.append(AssEvent::make(newEventId(), std::chrono::seconds(1), std::chrono::seconds(3), line));
    auto& editor = *session.scope.read(editorControllerProvider);
    editor.loadDocument(document);
    SubtitleEditDialog dialog(session.scope, editor.state().document->events.first());
    dialog.resize(580, 720);
    dialog.show();
    QPlainTextEdit& field = *dialog.textField();
    field.setFocus();
    field.moveCursor(QTextCursor::End);
    session.clock->advance(SpellMarks::checkDelay);
    QCoreApplication::processEvents();
    if (spelling != (session.scope.read(spellingProvider)->checker() != nullptr)) {
        state.SkipWithError("the dictionary is not as asked");
        return;
    }
    for (auto _ : state) {
        type(field, Qt::Key_S, QStringLiteral("s"));
        type(field, Qt::Key_Backspace, QString());
    }
    state.SetLabel(spelling ? "with spell check" : "without");
    Preferences::remove(QString::fromLatin1(SpellingController::languageKey));
}
BENCHMARK(dialogKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void checkAfterPause(benchmark::State& state)
{
    Session session;
    QPlainTextEdit field;
    field.resize(600, 120);
    field.setPlainText(line);
    auto* marks = new SpellMarks(session.scope, &field);
    field.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        marks->refresh();
        field.viewport()->repaint();
    }
}
BENCHMARK(checkAfterPause)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
