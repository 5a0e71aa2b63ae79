// What a plain-text format cannot keep: the question before an SRT export of a styled
// document, in English and Arabic.
#include "shots.h"

#include "lirenna_app.h"

#include "ass/ass_document.h"
#include "ass/subtitle_formats.h"
#include "editor/editor_controller.h"
#include "features/main_window/qt_file_dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <memory>

namespace lirenna::shots {

namespace {

bool shoot(Session& session, const QDir& out, const QString& name)
{
    // Editor services are installed in the scope before the window is built and the export is
    // started.
    installEditorServices(session.scope);
    auto document = AssDocument::empty();
    // One line per kind of markup. The loop below relies on the array holding exactly five
    // entries.
    const QString texts[] = {
        QStringLiteral("{\\fad(200,200)}Fading in"),   QStringLiteral("{\\pos(320,40)}A sign at the top"),
        QStringLiteral("{\\fnArimo\\fs60}Bigger"),     QStringLiteral("{\\bord4\\shad2}Heavy outline"),
        QStringLiteral("{\\i1}Italic survives{\\i0}"),
    };
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::milliseconds(i * 1500);
        document->events.append(AssEvent::make(newEventId(), start, start + std::chrono::milliseconds(1200), texts[i]));
    }
    auto& editor = *session.scope.read(editorControllerProvider);
    editor.loadDocument(document);
    auto window = std::make_unique<LirennaApp>(session.scope);
    window->resize(1280, 800);
    window->show();
    window->activateWindow();
    // One pass so the window is laid out before the export starts.
    QCoreApplication::processEvents();

    // The question runs its own event loop: it is pictured and declined from inside it.
    bool saved = false;
    // A zero-delay timer fires only once an event loop runs. exportSubtitles blocks in the
    // question's own loop, so the lambda runs there and finds the box while it is open.
    QTimer::singleShot(0, [&] {
        QMessageBox* box = nullptr;
        waitFor(
            [&] {
            // The box is found among the top-level widgets by its object name and visibility,
            // checked again on every poll.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == u"confirm-dialog" && w->isVisible()) {
                    box = qobject_cast<QMessageBox*>(w);
                }
            }
            return box != nullptr;
            },
            "the loss question");
        if (box) {
            saved = save(*box, out, name);
            // Rejecting closes the box and ends its loop, which lets exportSubtitles return before
            // saved is read.
            box->reject();
        }
    });
    editor.exportSubtitles(SubtitleFormat::srt);
    // false when the box was never seen within the wait, or its picture could not be written.
    return saved;
}

} // namespace

bool formatLoss(const QDir& out, const QString& work)
{
    bool ok = true;
    {
        Session english(QDir(work).filePath(QStringLiteral("loss-en")), QStringLiteral("en"));
        ok &= fontsReady(english.scope) && shoot(english, out, QStringLiteral("format_loss_en"));
    }
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        Session arabic(QDir(work).filePath(QStringLiteral("loss-ar")), QStringLiteral("ar"));
        ok &= fontsReady(arabic.scope) && shoot(arabic, out, QStringLiteral("format_loss_ar"));
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    return ok;
}

} // namespace lirenna::shots
