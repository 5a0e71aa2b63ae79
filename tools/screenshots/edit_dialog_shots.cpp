// The subtitle edit dialog: English with tags hidden and shown, 400 px wide, and
// Arabic with tags shown; in both languages also with the tools row at its far end.
#include "shots.h"

#include "ass/ass_document.h"
#include "ass/hide_tags_controller.h"
#include "editor/editor_controller.h"
#include "features/edit_dialog/line_preview_box.h"
#include "features/edit_dialog/subtitle_edit_dialog.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>

namespace lirenna::shots {

namespace {

// Builds a fresh one-line document for each picture and loads it into the session's editor, so
// every call replaces what the previous call loaded. The dialog is then shown at the given width
// and a fixed 720 px height, and saved once its preview has rendered.
bool shoot(Session& session, const QDir& out, const QString& name, bool hidden, int width, bool toolsEnd = false)
{
    const QString text = QStringLiteral("{\\b1}Hello {\\c&H00FFFF&}world{\\r} ሀ");
    // The hide-tags flag lives in the session's scope and is set before the dialog is built, so
    // each picture gets the mode it asks for.
    session.scope.read(hideTagsProvider)->set(hidden);
    auto document = AssDocument::empty();
    document->events.append(AssEvent::make(newEventId(), std::chrono::seconds(1), std::chrono::seconds(3), text));
    auto& editor = *session.scope.read(editorControllerProvider);
    editor.loadDocument(document);
    // The dialog is handed the event from the editor's loaded state, not from the local document.
    auto dialog = std::make_unique<SubtitleEditDialog>(session.scope, editor.state().document->events.first());
    dialog->resize(width, 720);
    dialog->show();
    auto* preview = dialog->findChild<LinePreviewBox*>();
    // A timeout here skips the picture and reports failure.
    if (!waitFor([&] { return !preview->image().isNull(); }, "the line preview")) {
        return false;
    }
    if (toolsEnd) {
        // The tools row scrolled to its far end, where the later tools sit.
        auto* tools = dialog->findChild<QScrollArea*>(QStringLiteral("edit-toolbar"));
        QScrollBar* bar = tools->horizontalScrollBar();
        // Setting the bar to its maximum moves the row to its far end.
        bar->setValue(bar->maximum());
    }
    return save(*dialog, out, name);
}

} // namespace

bool editDialog(const QDir& out, const QString& work)
{
    bool ok = true;
    {
        Session english(QDir(work).filePath(QStringLiteral("edit-en")), QStringLiteral("en"));
        // If the English fonts never settle, nothing is shot, including the Arabic pictures. This
        // wait also covers glyph coverage.
        if (!fontsReady(english.scope, true)) {
            return false;
        }
        // ok collects results with &=, so a failed picture does not stop the ones after it.
        ok &= shoot(english, out, QStringLiteral("edit_en_hidden"), true, 580);
        ok &= shoot(english, out, QStringLiteral("edit_en_shown"), false, 580);
        ok &= shoot(english, out, QStringLiteral("edit_en_400"), true, 400);
        ok &= shoot(english, out, QStringLiteral("edit_en_tools_end"), false, 580, true);
    }
    // Layout direction is application-wide, so it is switched before the Arabic session and
    // switched back at the end for the generators that run next.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        Session arabic(QDir(work).filePath(QStringLiteral("edit-ar")), QStringLiteral("ar"));
        // The second Arabic picture runs even when the font wait or the first picture failed.
        ok &= fontsReady(arabic.scope, true) && shoot(arabic, out, QStringLiteral("edit_ar_shown"), false, 580);
        ok &= shoot(arabic, out, QStringLiteral("edit_ar_tools_end"), false, 580, true);
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    return ok;
}

} // namespace lirenna::shots
