// The timing keys: the keyboard shortcuts window and the menus of a line's block on
// the timeline and of its row in the list, in English and Arabic.
#include "shots.h"

#include "lirenna_app.h"

#include "ass/ass_document.h"
#include "editor/editor_controller.h"
#include "features/main_window/editor_screen.h"
#include "features/subtitle_list/subtitle_list_view.h"
#include "features/timeline/timeline_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>

#include <memory>

namespace lirenna::shots {

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

// Rejects every visible top-level dialog, such as any the window opened on start, then lets the
// closing settle.
void closeDialogs()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
            d->reject();
        }
    }
    settle();
}

// The menu a right click at `at` in target opened.
QMenu* rightClick(QWidget* target, QWidget* window, const QPoint& at)
{
    // The event uses target-local coordinates plus the matching global point, as a real mouse
    // right click would.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    QMenu* menu = nullptr;
    // The result of the wait is ignored. The function returns whatever was found last, which is
    // null or a hidden menu if the wait runs out.
    waitFor(
        [&] {
        menu = window->findChild<QMenu*>(QStringLiteral("line-context-menu"));
        return menu && menu->isVisible();
        },
        "the line's menu");
    return menu;
}

bool shoot(Session& session, const QDir& out, const QString& prefix)
{
    auto document = AssDocument::empty();
    for (int i = 0; i < 12; ++i) {
        const auto start = std::chrono::milliseconds(i * 1500);
        document->events.append(AssEvent::make(newEventId(), start, start + std::chrono::milliseconds(1200),
                                               QStringLiteral("Line %1: what was said here").arg(i + 1)));
    }
    auto& editor = *session.scope.read(editorControllerProvider);
    editor.loadDocument(document);
    editor.setPlayhead(std::chrono::milliseconds(4800));
    auto window = std::make_unique<LirennaApp>(session.scope);
    window->resize(1280, 800);
    window->show();
    settle();
    // Clears any dialogs that opened with the window, so they do not cover the shots or get
    // grabbed instead.
    closeDialogs();
    auto* screen = window->findChild<EditorScreen*>();
    // With no editor screen, ok starts false and the shortcuts shot is skipped. The timeline and
    // list shots are still tried.
    bool ok = screen != nullptr;

    if (ok) {
        screen->showShortcuts();
        settle();
        auto* dialog = screen->findChild<QDialog*>(QStringLiteral("keyboard-shortcuts-dialog"));
        ok &= dialog && save(*dialog, out, prefix + QStringLiteral("_shortcuts"));
        closeDialogs();
    }

    auto* timeline = window->findChild<TimelineView*>();
    // Index 3 is the fourth line, the one under the playhead.
    const QString third = editor.state().document->events.at(3)->id;
    // A missing timeline, or a line with no drawn block, fails this shot.
    if (const std::optional<QRectF> block = timeline ? timeline->blockRect(third) : std::nullopt) {
        QMenu* menu = rightClick(timeline, window.get(), block->center().toPoint());
        ok &= menu && save(*menu, out, prefix + QStringLiteral("_block_menu"));
        // Closed so the next search for "line-context-menu" finds the list's menu and not this
        // one.
        if (menu) {
            menu->close();
        }
        settle();
    } else {
        ok = false;
    }

    auto* list = window->findChild<SubtitleListView*>();
    if (list) {
        // Right-clicks the centre of the list's second row.
        const QRect row = list->visualRect(list->model()->index(1, 0));
        QMenu* menu = rightClick(list->viewport(), window.get(), row.center());
        ok &= menu && save(*menu, out, prefix + QStringLiteral("_row_menu"));
        if (menu) {
            menu->close();
        }
        settle();
    } else {
        ok = false;
    }
    return ok;
}

} // namespace

// Takes the same path as the text-tools shots: one Session per language, and Arabic laid out
// right-to-left. A `fontsReady` failure skips that language's shots.
bool timingKeys(const QDir& out, const QString& work)
{
    bool ok = true;
    {
        Session english(QDir(work).filePath(QStringLiteral("timing-en")), QStringLiteral("en"));
        ok &= fontsReady(english.scope) && shoot(english, out, QStringLiteral("timing_en"));
    }
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        Session arabic(QDir(work).filePath(QStringLiteral("timing-ar")), QStringLiteral("ar"));
        ok &= fontsReady(arabic.scope) && shoot(arabic, out, QStringLiteral("timing_ar"));
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    return ok;
}

} // namespace lirenna::shots
