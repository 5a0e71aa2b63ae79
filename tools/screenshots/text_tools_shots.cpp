// The find bar over the list with its matches marked, and the edit dialog's text
// with misspelt words underlined and the menu of one of them open; English and Arabic.
#include "shots.h"

#include "lirenna_app.h"

#include "ass/ass_document.h"
#include "ass/hide_tags_controller.h"
#include "editor/editor_controller.h"
#include "features/edit_dialog/line_preview_box.h"
#include "features/edit_dialog/spell_marks.h"
#include "features/edit_dialog/subtitle_edit_dialog.h"
#include "storage/preferences.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>

#include <memory>

namespace lirenna::shots {

namespace {

void load(Session& session, const QStringList& texts, const QString& language)
{
    auto document = AssDocument::empty();
    document->scriptInfo->language = language;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        document->events.append(AssEvent::make(newEventId(), std::chrono::milliseconds(i * 2500),
                                               std::chrono::milliseconds(i * 2500 + 2000), texts.at(i)));
    }
    auto& editor = *session.scope.read(editorControllerProvider);
    editor.loadDocument(document);
    editor.clearSelection();
}

bool shootFindBar(Session& session, const QDir& out, const QString& name, const QStringList& texts,
                  const QString& pattern, const QString& replacement)
{
    // Gives the document an empty script language.
    load(session, texts, QString());
    auto window = std::make_unique<LirennaApp>(session.scope);
    window->resize(1280, 800);
    window->show();
    QCoreApplication::processEvents();
    window->findChild<QAction*>(QStringLiteral("replace"))->trigger();
    window->findChild<QLineEdit*>(QStringLiteral("find-pattern"))->setText(pattern);
    window->findChild<QLineEdit*>(QStringLiteral("find-replacement"))->setText(replacement);
    window->findChild<QAction*>(QStringLiteral("find-next"))->trigger();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    return save(*window, out, name);
}

// Turns hidden tags off first, so the edit field holds the text as given, tag characters included.
// `menuAt` is a character offset into that field's document. For example, 11 in the English text
// counts past the five characters of `{\b1}`, then "I " and "reci", and lands inside "recieved".
bool shootSpelling(Session& session, const QDir& out, const QString& name, const QString& text, const QString& language,
                   int menuAt)
{
    session.scope.read(hideTagsProvider)->set(false);
    load(session, {text}, language);
    auto& editor = *session.scope.read(editorControllerProvider);
    auto dialog = std::make_unique<SubtitleEditDialog>(session.scope, editor.state().document->events.first());
    dialog->resize(580, 720);
    dialog->show();
    auto* preview = dialog->findChild<LinePreviewBox*>();
    // Waits until the preview has drawn an image, so the dialog is fully built before anything is
    // grabbed. If the wait runs out, no picture is saved and the shot fails.
    if (!waitFor([&] { return !preview->image().isNull(); }, "the line preview")) {
        return false;
    }
    QPlainTextEdit* field = dialog->textField();
    auto* marks = field->findChild<SpellMarks*>();
    // The word menu is built from a mark under the point, so this waits until at least one word
    // has been marked.
    if (!waitFor([&] { return !marks->marks().isEmpty(); }, "the spelling marks")) {
        return false;
    }
    QTextCursor c(field->document());
    c.setPosition(menuAt);
    // The centre of the cursor rectangle at `menuAt` gives a point in viewport coordinates on that
    // character. That point is used both to pick the mark and to place the popup.
    const QPoint at = field->cursorRect(c).center();
    // The unique_ptr takes the menu, so it is deleted when the function returns.
    std::unique_ptr<QMenu> menu(marks->menuAt(at));
    menu->popup(field->viewport()->mapToGlobal(at));
    QCoreApplication::processEvents();
    // The menu is a window of its own: drawn over the dialog where it opened.
    QPixmap picture = dialog->grab();
    {
        QPainter p(&picture);
        // The menu's position is global, so it is mapped into the dialog's coordinates before its
        // own grab is drawn on top.
        p.drawPixmap(dialog->mapFromGlobal(menu->pos()), menu->grab());
    }
    // Hidden before the unique_ptr deletes the menu.
    menu->hide();
    // Writes `<name>.png` into `out` and returns whether the save worked.
    return picture.save(out.filePath(name + QStringLiteral(".png")));
}

} // namespace

// Each language runs in its own Session with its own work subfolder. The results are combined with
// `&=`, so one failed shot marks the whole run as failed without stopping the shots after it.
bool textTools(const QDir& out, const QString& work)
{
    // The stored spelling language is removed so a choice kept from an earlier run does not carry
    // into these shots.
    Preferences::remove(QStringLiteral("spellingLanguage"));
    bool ok = true;
    {
        Session english(QDir(work).filePath(QStringLiteral("text-en")), QStringLiteral("en"));
        // Because `&&` short-circuits, fonts that are not ready skip the find-bar shot, while the
        // spelling shot below still runs.
        ok &= fontsReady(english.scope, true)
            && shootFindBar(english, out, QStringLiteral("find_bar_en"),
                            {QStringLiteral("{\\i1}Jon{\\i0}, are you there?"), QStringLiteral("Nobody answers."),
                             QStringLiteral("Jon! Open the door,\\NJon!"), QStringLiteral("Who is Jon?")},
                            QStringLiteral("jon"), QStringLiteral("John"));
        ok &= shootSpelling(english, out, QStringLiteral("spelling_en"),
                            QStringLiteral("{\\b1}I recieved{\\b0} your mesage this moring"), QStringLiteral("en"), 11);
    }
    // Right-to-left is set before the Arabic session and its widgets are created, so they are
    // built mirrored. It is put back afterwards so later shots start left-to-right.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        Session arabic(QDir(work).filePath(QStringLiteral("text-ar")), QStringLiteral("ar"));
        ok &= fontsReady(arabic.scope, true)
            && shootFindBar(arabic, out, QStringLiteral("find_bar_ar"),
                            {QStringLiteral("{\\i1}يا سامي{\\i0}، هل أنت هنا؟"), QStringLiteral("لا أحد يجيب."),
                             QStringLiteral("سامي! افتح الباب،\\Nيا سامي!"), QStringLiteral("من هو سامي؟")},
                            QStringLiteral("سامي"), QStringLiteral("سمير"));
        ok &= shootSpelling(arabic, out, QStringLiteral("spelling_ar"),
                            QStringLiteral("{\\b1}وصلتني{\\b0} رسالتك هذا الصباخ والحمدلله"), QStringLiteral("ar"), 30);
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    return ok;
}

} // namespace lirenna::shots
