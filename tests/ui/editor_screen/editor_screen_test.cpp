/*
 * Drives the editor screen through the shared ScreenTest fixture. Each test loads lines and shows
 * the window, then presses keys, triggers actions, drops files or answers dialogs, and checks the
 * editor's state, undo history and widgets. Widgets are reached by object name through find and
 * findChild, so a changed object name fails these tests at run time, not at build time. Modal
 * dialogs block the call that opens them, so onNextDialog is armed before that call and acts from
 * inside the dialog's own event loop. The reading tests remove the stored reading preference
 * before and after, so no profile carries from one test into the next.
 */
#include "screen_fixture.h"

#include "common/adaptive_scaffold.h"
#include "editor/playhead_time.h"
#include "features/fonts/licenses_dialog.h"
#include "features/main_window/editor_actions.h"
#include "features/main_window/qt_file_dialogs.h"
#include "features/reading/reading_rules_dialog.h"
#include "features/subtitle_list/subtitle_list_model.h"
#include "features/subtitle_list/subtitle_list_panel.h"
#include "features/timeline/timeline_pane.h"
#include "reading/reading_controller.h"
#include "storage/backup_service.h"
#include "storage/box_store.h"
#include "storage/preferences.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace lirenna::test {

namespace {

// One row of the focused-field key table. The rows run in order, so each expected text depends on
// every key pressed before it.
struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text; // the field's text afterwards
};

// The object names of the app bar menu's entries, in order.
QStringList menuEntries(const AppBar* bar)
{
    // QMenu::actions includes separators, so any separator in the bar's menu appears here with its
    // object name, in menu order.
    QStringList names;
    for (QAction* a : bar->menu()->actions()) {
        names << a->objectName();
    }
    return names;
}

} // namespace

TEST_F(ScreenTest, KeysThatEditTextStayInAFocusedFieldWhileFileKeysStillWork)
{
    // loadLines returns the new lines' ids in input order, so ids[0] is the line at 0–1000 ms.
    const QStringList ids = loadLines({{0, 1000, "one"}, {2000, 3000, "two"}});
    show();
    editor().select(ids[0]);
    // The undo depth is recorded before typing. Each key can then be shown to have added nothing
    // to the editor's history.
    const int undoDepth = history().state().past.size();

    // A plain line edit, added to the screen's layout, stands for any text field. It is parented
    // to screen, so it is deleted with the screen.
    auto* field = new QLineEdit(screen);
    field->setObjectName(QStringLiteral("some-field"));
    screen->layout()->addWidget(field);
    field->show();
    field->setFocus();
    // Processing events lets the focus change settle before the test asserts it.
    QCoreApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());

    // Each key edits the field, step by step, and never reaches the editor.
    const KeyCase typing[] = {
        {"space", Qt::Key_Space, Qt::NoModifier, "abc "},
        {"backspace", Qt::Key_Backspace, Qt::NoModifier, "abc"},
        {"select all", Qt::Key_A, Qt::ControlModifier, "abc"},
        {"delete", Qt::Key_Delete, Qt::NoModifier, ""},
        {"undo", Qt::Key_Z, Qt::ControlModifier, "abc"},
        {"redo (shift)", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, ""},
        {"undo again", Qt::Key_Z, Qt::ControlModifier, "abc"},
    };
    // Traced from abc: Space gives "abc ", Backspace gives abc, and Ctrl+A selects without
    // changing it. Delete then clears the selection to empty, undo restores abc, Ctrl+Shift+Z
    // redoes to empty, and undo restores abc again.
    QTest::keyClicks(field, QStringLiteral("abc"));
    for (const KeyCase& c : typing) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(field, c.key, c.modifiers);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.text));
        // These checks repeat after every key. Playback stays off, both lines remain, the
        // selection stays on the first line and the undo depth is unchanged. Together they show
        // that Space, Delete, Ctrl+A and Ctrl+Z were consumed by the field.
        EXPECT_FALSE(state().isPlaying);
        EXPECT_EQ(state().document->events.size(), 2);
        EXPECT_EQ(state().selectedIds, QStringList{ids[0]});
        EXPECT_EQ(history().state().past.size(), undoDepth);
    }

    // Ctrl+S exports even from inside the field.
    session->dialogs->answers.push_back(std::nullopt);
    // An empty answer was queued for the save dialog, so it returns without writing. A proposed
    // name is still recorded, which shows that Ctrl+S reached the export command from inside the
    // field.
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(session->dialogs->lastProposedName.isEmpty(), false);
}

TEST_F(ScreenTest, SaveWritesBackWithoutAskingAndSaveAsAlwaysAsks)
{
    show();
    screen->setFocus();
    // The first Ctrl+S has no save path yet, so it asks once and writes the file to the queued
    // target.
    const QString target = file("mine.ass");
    session->dialogs->answers.push_back(target);
    QTest::keyClick(screen, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(session->dialogs->saveDialogs, 1);
    EXPECT_TRUE(QFile::exists(target));
    // Adding a line makes the document dirty. The second Ctrl+S writes back to the same path with
    // no new dialog and clears the dirty flag.
    editor().addSubtitle();
    QTest::keyClick(screen, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(session->dialogs->saveDialogs, 1);
    EXPECT_FALSE(editor().hasUnsavedChanges());

    // Ctrl+Shift+S asks even with a save path known, and it proposes that path as the name.
    QTest::keyClick(screen, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(session->dialogs->saveDialogs, 2);
    EXPECT_EQ(session->dialogs->lastProposedName, target);
    QAction* saveAs = window->findChild<QAction*>(QStringLiteral("saveAs"));
    ASSERT_NE(saveAs, nullptr);
    EXPECT_EQ(saveAs->text(), QStringLiteral("Save as…"));
    EXPECT_TRUE(saveAs->isVisible());
    // Triggering the menu action directly also asks, which makes the third dialog.
    saveAs->trigger();
    EXPECT_EQ(session->dialogs->saveDialogs, 3);

    // The plain formats are exports of their own, each with its filter.
    for (const auto& [name, pattern] : {std::pair{"export-srt", "*.srt"}, std::pair{"export-webvtt", "*.vtt"}}) {
        // Each plain-format export opens one more save dialog whose only filter is its own
        // extension. Two exports take the count from 3 to 5.
        window->findChild<QAction*>(QString::fromLatin1(name))->trigger();
        EXPECT_EQ(session->dialogs->lastPatterns, QStringList{QString::fromLatin1(pattern)}) << name;
    }
    EXPECT_EQ(session->dialogs->saveDialogs, 5);
}

namespace {

// Runs check on the next modal dialog once it is shown, then closes it.
template <typename Dialog>
void onNextDialog(std::function<void(Dialog*)> check)
{
    // The function sits behind a shared pointer that the lambda itself captures. That lets it
    // reschedule itself through QTimer::singleShot, and the cycle this makes keeps it alive until
    // the check has run.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [check, poll] {
        // The dialog must be the active modal widget, of type Dialog and visible. Until one is,
        // the poll retries every 10 ms from whichever event loop is running, which is the dialog's
        // own loop once the code under test has opened it.
        if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget()); d && d->isVisible()) {
            check(d);
            *poll = nullptr; // breaks the cycle once done
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    // A zero delay only queues the first poll. The caller therefore arms this before the call that
    // opens the dialog, because that call returns only after the dialog closes.
    QTimer::singleShot(0, *poll);
}

} // namespace

TEST_F(ScreenTest, TheToolkitDialogsNameTheirFiltersAndAsk)
{
    show();
    // The Qt-based file dialogs replace the fixture's answering ones for this test, so every
    // dialog shown below is a real QFileDialog.
    session->services->dialogs = std::make_shared<QtFileDialogs>(session->scope);
    struct Seen {
        QString title;
        QStringList filters;
    } seen;
    // The size, type and date columns are as wide as what they show.
    int narrowColumns = -1;
    // Records the title, the filters and the column widths, then rejects the dialog so that the
    // call which opened it returns as cancelled.
    const auto looks = [&seen, &narrowColumns](QFileDialog* d) {
        seen = {d->windowTitle(), d->nameFilters()};
        // narrowColumns is set to zero only once a dialog is seen. Its starting value of -1 makes
        // the check after import fail if no dialog ever opened.
        narrowColumns = 0;
        // treeView is the detail view inside Qt's non-native file dialog. Column 0 holds the name,
        // so counting starts at column 1 and adds one for each column narrower than its size hint.
        QHeaderView* header = d->findChild<QTreeView*>(QStringLiteral("treeView"))->header();
        for (int column = 1; column < header->count(); ++column) {
            narrowColumns += header->sectionSize(column) < header->sectionSizeHint(column) ? 1 : 0;
        }
        d->reject();
    };

    onNextDialog<QFileDialog>(looks);
    editor().importAss();
    EXPECT_EQ(seen.title, QStringLiteral("Import ASS/SRT"));
    EXPECT_EQ(seen.filters, QStringList{QStringLiteral("Subtitles (*.ass *.srt)")});
    EXPECT_EQ(narrowColumns, 0);

    onNextDialog<QFileDialog>(looks);
    editor().pickVideo();
    EXPECT_EQ(seen.title, QStringLiteral("Choose video"));
    ASSERT_EQ(seen.filters.size(), 1);
    // Only the start of the video filter is fixed, so more extensions may follow mp4 and mkv.
    EXPECT_TRUE(seen.filters[0].startsWith(QStringLiteral("Videos (*.mp4 *.mkv "))) << seen.filters[0].toStdString();

    // The save dialog proposes the name and adds the extension to one typed without it.
    editor().setVideoPath(file("holiday.mp4"));
    QString proposed;
    onNextDialog<QFileDialog>([&](QFileDialog* d) {
        seen = {d->windowTitle(), d->nameFilters()};
        // The proposed name is read before it is replaced. The video holiday.mp4 leads to
        // holiday.ass in the same folder.
        proposed = d->selectedFiles().value(0);
        // A name typed without an extension, then accepted, checks that the extension is added:
        // typed becomes typed.ass.
        d->selectFile(file("typed"));
        static_cast<QDialog*>(d)->accept(); // as the dialog's own Save button does
    });
    // exportAss returns true once the file is written. The save path then follows the typed name,
    // not the proposed one.
    EXPECT_TRUE(editor().exportAss());
    EXPECT_EQ(seen.title, QStringLiteral("Save ASS file"));
    EXPECT_EQ(seen.filters, QStringList{QStringLiteral("ASS subtitles (*.ass)")});
    EXPECT_EQ(proposed, file("holiday.ass"));
    EXPECT_EQ(editor().savePath(), file("typed.ass"));
    EXPECT_TRUE(QFile::exists(file("typed.ass")));

    // Unsaved changes: the question's own buttons; Cancel keeps the document.
    editor().addSubtitle();
    // The document pointer is kept so that, after Cancel, the test can show the very same document
    // object is still in place.
    const AssDocumentPtr edited = state().document;
    QStringList buttons;
    onNextDialog<QMessageBox>([&](QMessageBox* box) {
        seen = {box->windowTitle(), {box->text()}};
        for (QAbstractButton* b : box->buttons()) {
            buttons << b->text();
        }
        // confirm-cancel is the object name of the question's Cancel button. Clicking it dismisses
        // the box, and the import stops.
        box->findChild<QPushButton*>(QStringLiteral("confirm-cancel"))->click();
    });
    // Dropping an SRT file over unsaved edits asks before replacing them. The file's contents come
    // from stored test data.
    editor().openDroppedFiles({writeFile("other.srt", test::readData("editor/two_lines.srt"))});
    EXPECT_EQ(seen.title, QStringLiteral("Replace unsaved subtitles?"));
    EXPECT_TRUE(buttons.contains(QStringLiteral("Import")));
    EXPECT_TRUE(buttons.contains(QStringLiteral("Cancel")));
    EXPECT_EQ(state().document, edited);
}

TEST_F(ScreenTest, ShortcutsActOnTheEditorOutsideTextFields)
{
    const QStringList ids = loadLines({{0, 1000, "one"}, {2000, 3000, "two"}, {4000, 5000, "three"}});
    show();
    screen->setFocus();

    // Delete with nothing selected does nothing and says nothing.
    editor().clearStatus();
    QTest::keyClick(screen, Qt::Key_Delete);
    EXPECT_EQ(state().document->events.size(), 3);
    EXPECT_FALSE(state().statusMessage.has_value());

    // Ctrl+A selects all three lines. Selecting one id afterwards narrows the selection to the
    // second line only.
    QTest::keyClick(screen, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(state().selectedIds.size(), 3);
    editor().select(ids[1]);
    // Backspace deletes the selected line, just as Delete does.
    QTest::keyClick(screen, Qt::Key_Backspace);
    EXPECT_EQ(texts(), (QStringList{"one", "three"}));
    QTest::keyClick(screen, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(texts(), (QStringList{"one", "two", "three"}));
    // Redo answers both to Ctrl+Shift+Z and, after another undo, to Ctrl+Y, and each brings the
    // deletion back.
    QTest::keyClick(screen, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(texts(), (QStringList{"one", "three"}));
    QTest::keyClick(screen, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(screen, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(texts(), (QStringList{"one", "three"}));

    // Ctrl+N adds a subtitle, which takes the count from two back to three.
    QTest::keyClick(screen, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(state().document->events.size(), 3);
    // Outside a text field, Space toggles playback on and then off.
    QTest::keyClick(screen, Qt::Key_Space);
    EXPECT_TRUE(state().isPlaying);
    QTest::keyClick(screen, Qt::Key_Space);
    EXPECT_FALSE(state().isPlaying);
}

TEST_F(ScreenTest, SixHundredPixelsIsCompactAndSixHundredOneIsNot)
{
    // At 600 pixels wide the bar is compact. The resize to 601 below shows that the next pixel is
    // already wide.
    show(QSize(600, 800));
    auto* bar = screen->appBar();
    auto* exportVideo = find<QToolButton>(QStringLiteral("export-video-button"));
    auto* import = find<QToolButton>(QStringLiteral("import-button"));
    auto* exportAss = find<QToolButton>(QStringLiteral("export-ass-button"));
    EXPECT_TRUE(bar->isCompact());
    EXPECT_EQ(exportVideo->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // isVisibleTo the window checks visibility as laid out in the window, whatever the window's
    // own state on screen.
    EXPECT_FALSE(import->isVisibleTo(window.get()));
    EXPECT_FALSE(exportAss->isVisibleTo(window.get()));
    // The file commands lead the menu, which always ends with Save as, language, clearing and the licences.
    EXPECT_EQ(
        menuEntries(bar),
        (QStringList{"import", "export", "saveAs", "export-srt", "export-webvtt", "style-manager", "language", "clear",
                     "follow-selection", "show-frames", "shift-times", "change-frame-rate", "sync-to-audio", "find",
                     "replace", "check-spelling", "reading", "keyboard-shortcuts", "about"}));

    // When wide, import and export show as bar buttons. The menu then drops its first two entries
    // and begins with saveAs.
    resize(QSize(601, 800));
    EXPECT_FALSE(bar->isCompact());
    EXPECT_EQ(exportVideo->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_TRUE(import->isVisibleTo(window.get()));
    EXPECT_TRUE(exportAss->isVisibleTo(window.get()));
    EXPECT_EQ(menuEntries(bar),
              (QStringList{"saveAs", "export-srt", "export-webvtt", "style-manager", "language", "clear",
                           "follow-selection", "show-frames", "shift-times", "change-frame-rate", "sync-to-audio",
                           "find", "replace", "check-spelling", "reading", "keyboard-shortcuts", "about"}));

    // Out of the menu, the file commands keep their keys.
    session->dialogs->answers.push_back(std::nullopt);
    // An empty answer lets the save dialog close without a file. A recorded proposed name shows
    // that Ctrl+S still reached export after export left the menu.
    QTest::keyClick(screen, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(session->dialogs->lastProposedName.isEmpty());
}

TEST_F(ScreenTest, TheMenuOpensTheLicences)
{
    // The registry is filled before show so the dialog lists this one entry. It is cleared right
    // after the wait and before any assertion that could return early, so later tests never see
    // the entry.
    LicenseRegistry::add([] {
        return QList<LicenseEntry>{{QStringLiteral("Some Font (OFL-1.1)"), QStringLiteral("text")}};
    });
    show();
    QMenu* menu = screen->appBar()->menu();
    QAction* about = window->findChild<QAction*>(QStringLiteral("about"));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), QStringLiteral("About and licences"));
    // Chosen in the open menu with the keyboard.
    menu->popup(screen->appBar()->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(about);
    // Return on the active entry triggers it, as choosing it with the keyboard does.
    QTest::keyClick(menu, Qt::Key_Return);
    LicensesDialog* dialog = nullptr;
    // The dialog may appear after the key press returns, so the test waits until it is found and
    // visible.
    const bool opened = waitUntil([&] {
        dialog = window->findChild<LicensesDialog*>(QStringLiteral("licenses-dialog"));
        return dialog && dialog->isVisible();
    });
    LicenseRegistry::clear();
    ASSERT_TRUE(opened);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("About and licences"));
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("licenses-list"));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Some Font (OFL-1.1)"));
    dialog->reject();
}

TEST_F(ScreenTest, TheTitleShowsWhatItsWidthAllows)
{
    // Each boundary is checked from both sides. 39 and 40 split nothing from logo, and 339 and 340
    // split logo from logo and name.
    const std::pair<int, AppBarTitle::Form> cases[] = {
        {0, AppBarTitle::Form::nothing}, {39, AppBarTitle::Form::nothing},      {40, AppBarTitle::Form::logo},
        {339, AppBarTitle::Form::logo},  {340, AppBarTitle::Form::logoAndName}, {900, AppBarTitle::Form::logoAndName},
    };
    for (const auto& [width, form] : cases) {
        EXPECT_EQ(AppBarTitle::formFor(width), form) << width;
    }
}

TEST_F(ScreenTest, PortraitShowsThePreviewPageWhenTheTimelineJoinsThePreview)
{
    // 500 by 550 is portrait. The timeline tab is then page 1 of the stacked pages and has its own
    // toggle.
    show(QSize(500, 550));
    ASSERT_FALSE(screen->scaffold()->showsLandscape());
    screen->setTab(EditorScreen::Tab::timeline);
    EXPECT_EQ(screen->currentPage(), 1);
    EXPECT_TRUE(find<QToolButton>(QStringLiteral("tab-timeline"))->isVisibleTo(window.get()));

    // At 500 by 800 the timeline joins the preview page. The chosen tab stays timeline, but the
    // shown tab and page become the preview's and the timeline toggle hides.
    resize(QSize(500, 800));
    EXPECT_EQ(screen->tab(), EditorScreen::Tab::timeline);
    EXPECT_EQ(screen->shownTab(), EditorScreen::Tab::preview);
    EXPECT_EQ(screen->currentPage(), 0);
    EXPECT_EQ(
        screen->visibleTabs(),
        (QList<EditorScreen::Tab>{EditorScreen::Tab::preview, EditorScreen::Tab::list, EditorScreen::Tab::style}));
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("tab-timeline"))->isVisibleTo(window.get()));
    EXPECT_TRUE(find<QToolButton>(QStringLiteral("tab-preview"))->isChecked());
    // Preview and timeline stand together on the first page.
    auto* page = find<QWidget>(QStringLiteral("portrait-timeline-with-preview"));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("timeline-pane"))->parentWidget() == page);

    // Choosing a destination by its toggle (as a screen reader does) changes the tab.
    find<QToolButton>(QStringLiteral("tab-list"))->toggle();
    EXPECT_EQ(screen->tab(), EditorScreen::Tab::list);
    EXPECT_EQ(screen->currentPage(), 2);

    // Landscape has no navigation and one place for each area.
    resize(QSize(1280, 800));
    EXPECT_TRUE(screen->scaffold()->showsLandscape());
    // In landscape the list lives in a named slot rather than on a page.
    EXPECT_EQ(find<QWidget>(QStringLiteral("subtitle-list"))->parentWidget()->objectName(),
              QStringLiteral("landscape-list-slot"));
}

// The timeline never shows less than two lanes, the preview tab needs no scrolling
// and the controls bar keeps a usable slider, at the small sizes a window takes.
TEST_F(ScreenTest, SmallWindowsKeepTwoLanesAWholePreviewTabAndAUsableSlider)
{
    // Starting large and shrinking step by step checks each size as the layout adapts from the one
    // before it.
    show(QSize(1280, 800));
    for (const QSize size : {QSize(1280, 800), QSize(900, 700), QSize(800, 600), QSize(700, 500), QSize(320, 400)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        resize(size);
        screen->setTab(EditorScreen::Tab::preview);
        // The preview tab is set and events are processed so that the layout has settled before
        // any size is read.
        QCoreApplication::processEvents();
        auto* view = find<QWidget>(QStringLiteral("timeline-view"));
        // The lane and scroll checks apply only when that area is shown at the current size.
        if (view->isVisibleTo(window.get())) {
            EXPECT_GE(view->height(), view->minimumHeight());
        }
        auto* tab = find<QScrollArea>(QStringLiteral("preview-tab"));
        if (tab->isVisibleTo(window.get())) {
            EXPECT_EQ(tab->verticalScrollBar()->maximum(), 0);
        }
        // The slider is checked at every size and must keep at least 120 pixels.
        EXPECT_GE(find<QWidget>(QStringLiteral("controls-slider"))->width(), 120);
    }
}

TEST_F(ScreenTest, DroppedFilesGoToTheEditorInDropOrderUnlessADialogIsOpen)
{
    show();
    QStringList fonts;
    // The font import hook is replaced: it records each path and reports a family name, so no real
    // font is imported.
    session->services->importFontFile = [&](const QString& path) -> std::optional<QString> {
        fonts << path;
        return QStringLiteral("Family");
    };
    const QString srt = writeFile("a.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n");
    // The video file holds no video. The check below only needs its path to be taken as the video
    // path.
    const QString video = writeFile("clip.mp4", "not really a video");
    const QString font = writeFile("f.ttf", "x");

    // Sends a drag-enter and then a drop to the screen with the same URLs, and returns whether the
    // enter was accepted. The drop is sent either way, so a refused enter must also leave the drop
    // with no effect.
    auto drop = [&](const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(screen, &enter);
        const bool accepted = enter.isAccepted();
        QDropEvent dropEvent(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(screen, &dropEvent);
        QCoreApplication::processEvents();
        return accepted;
    };

    // With a dialog open nothing is accepted.
    auto* dialog = new QDialog(window.get());
    // WA_DeleteOnClose frees the dialog when it is closed below. open() shows it window-modal
    // without blocking the test.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    QCoreApplication::processEvents();
    const AssDocumentPtr before = state().document;
    // With the dialog open, both the subtitle and the font are refused. The document object and
    // the font list stay as they were.
    EXPECT_FALSE(drop({QUrl::fromLocalFile(srt), QUrl::fromLocalFile(font)}));
    EXPECT_EQ(state().document, before);
    EXPECT_TRUE(fonts.isEmpty());
    dialog->close();
    QCoreApplication::processEvents();

    // Items without a path are skipped; the rest go to the editor.
    EXPECT_TRUE(drop({QUrl(QStringLiteral("https://example.org/x")), QUrl::fromLocalFile(video),
                      QUrl::fromLocalFile(srt), QUrl::fromLocalFile(font)}));
    // The web URL has no local path and is skipped. The video, the subtitle and the font each
    // reach their own handler.
    EXPECT_EQ(fonts, QStringList{font});
    EXPECT_EQ(state().videoPath, video);
    ASSERT_EQ(state().document->events.size(), 1);
    EXPECT_EQ(state().document->events.first()->text, QStringLiteral("Hello"));
}

TEST_F(ScreenTest, TheIntroductionShowsOnceAndAFailingStoreSkipsIt)
{
    // An empty value means the store holds no record yet, so the introduction is due.
    onboardingSeen = std::nullopt;
    show();
    QDialog* intro = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        intro = window->findChild<QDialog*>(QStringLiteral("onboarding-dialog"));
        return intro && intro->isVisible();
    }));
    // Starting from the introduction stores that it has been seen.
    intro->findChild<QPushButton*>(QStringLiteral("onboarding-start"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(onboardingSeen, true);

    // A second start does not show it: the screen has read the store and made no dialog.
    window.reset();
    onboardingReads = 0;
    show();
    // The store read may come after show returns. The test waits for exactly one read before
    // checking that no dialog was made.
    ASSERT_TRUE(waitUntil([&] { return onboardingReads == 1; }));
    EXPECT_EQ(window->findChild<QDialog*>(QStringLiteral("onboarding-dialog")), nullptr);

    // A store that fails is skipped without an error.
    window.reset();
    // With the store set to fail, the read still counts once, and no dialog or error is shown.
    onboardingFails = true;
    onboardingReads = 0;
    show();
    ASSERT_TRUE(waitUntil([&] { return onboardingReads == 1; }));
    EXPECT_EQ(window->findChild<QDialog*>(QStringLiteral("onboarding-dialog")), nullptr);
}

TEST_F(ScreenTest, ClearAllAsksFirst)
{
    loadLines({{0, 1000, "one"}});
    show();
    // confirmClear opens its dialog without blocking, so the dialog can be found and its buttons
    // clicked directly.
    screen->confirmClear();
    auto* dialog = window->findChild<QDialog*>(QStringLiteral("clear-confirm-dialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>(QStringLiteral("clear-cancel"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(state().document->events.size(), 1);
    // A second request makes a new dialog, which is looked up again.
    screen->confirmClear();
    dialog = window->findChild<QDialog*>(QStringLiteral("clear-confirm-dialog"));
    dialog->findChild<QPushButton*>(QStringLiteral("clear-delete"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(state().document->events.size(), 0);
}

TEST_F(ScreenTest, StatusLineShowsTheMessageUntilClosed)
{
    show();
    editor().setStatus(QStringLiteral("Something happened"));
    auto* status = find<StatusLine>(QStringLiteral("status-line"));
    EXPECT_EQ(status->text(), QStringLiteral("Something happened"));
    QCoreApplication::processEvents();
    // When LIRENNA_SHOT_DIR is set, a screenshot of the window with the status line is saved
    // there. Otherwise the step is skipped.
    if (const char* dir = std::getenv("LIRENNA_SHOT_DIR")) {
        window->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("screen-status.png")));
    }
    // Closing clears the message from the state and hides the line.
    find<QToolButton>(QStringLiteral("status-close"))->click();
    EXPECT_FALSE(state().statusMessage.has_value());
    EXPECT_FALSE(status->isVisibleTo(window.get()));
}

TEST_F(ScreenTest, ActiveCountIncludesBothEnds)
{
    AssEventList events;
    events.append(AssEvent::make("a", std::chrono::milliseconds(1000), std::chrono::milliseconds(2000), "a"));
    events.append(AssEvent::make("b", std::chrono::milliseconds(1500), std::chrono::milliseconds(3000), "b"));
    // Line a spans 1000–2000 ms and line b 1500–3000 ms, and both ends count. So 1000 holds a,
    // 1500 and 2000 hold both, 2001 and 3000 hold b, and 3001 holds neither.
    const std::pair<int, int> cases[] = {{999, 0}, {1000, 1}, {1500, 2}, {2000, 2}, {2001, 1}, {3000, 1}, {3001, 0}};
    for (const auto& [ms, count] : cases) {
        // Each case's milliseconds are multiplied by 1000 before they are passed to activeCount.
        EXPECT_EQ(EditorScreen::activeCount(events, ms * 1000ll), count) << ms;
    }
}

TEST_F(ScreenTest, GoingToTheBackgroundSavesTheSessionAtOnce)
{
    show();
    loadLines({{0, 1000, "kept"}});
    // flushBackup writes at once, with no timer wait, so exactly one more write is counted.
    const int writes = session->backup().writeCount();
    screen->flushBackup();
    EXPECT_EQ(session->backup().writeCount(), writes + 1);
}

} // namespace lirenna::test

namespace lirenna::test {

TEST_F(ScreenTest, EveryControlHasAnAccessibleNameInBothLayouts)
{
    loadLines({{0, 1000, "one"}});
    // The first size shows the window and later sizes resize it. Landscape, portrait and a small
    // landscape size are all checked on one window.
    for (QSize size : {QSize(1280, 800), QSize(500, 800), QSize(700, 500)}) {
        if (!window) {
            show(size);
        } else {
            resize(size);
        }
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(window.get())) {
                continue;
            }
            // The accessible name falls back to the button's text, so a button showing only an
            // icon needs an accessible name.
            const QString name = b->accessibleName().isEmpty() ? b->text() : b->accessibleName();
            EXPECT_FALSE(name.trimmed().isEmpty()) << b->objectName().toStdString() << " at " << size.width();
            // Every visible button must also take focus, so it can be reached with the keyboard.
            EXPECT_NE(b->focusPolicy(), Qt::NoFocus) << b->objectName().toStdString();
        }
        // List rows read as their plain text.
        auto* list = window->findChild<QAbstractItemView*>(QStringLiteral("subtitle-list-view"));
        ASSERT_NE(list, nullptr);
        // The first row's accessible text is the line's text alone.
        EXPECT_EQ(list->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("one"));
    }
}

} // namespace lirenna::test

namespace lirenna::test {

// One kind of time, one form: the preview's badge, the controls' readout and the
// timeline's readout write the playhead alike, with hours once the lines reach an hour.
TEST_F(ScreenTest, ThePlayheadReadsAlikeInEveryReadout)
{
    const struct {
        const char* name;
        int lastEndMs;
        const char* shown;
    } cases[] = {
        {"short", 60'000, "0:06.04"},
        {"an hour or more", 3'700'000, "0:00:06.04"},
    };
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loadLines({{0, c.lastEndMs, "line"}});
        // 6040 ms reads as 0:06.04, in hundredths. With the last line ending at 3,700,000 ms, past
        // an hour, the hours field appears even though the playhead is at six seconds.
        editor().setPlayhead(std::chrono::milliseconds(6040));
        QCoreApplication::processEvents();
        const QString shown = QString::fromLatin1(c.shown);
        EXPECT_EQ(find<QLabel>(QStringLiteral("preview-time"))->text(), shown);
        EXPECT_EQ(find<QLabel>(QStringLiteral("controls-time"))->text(), shown);
        const QString timeline = find<TimeReadout>(QStringLiteral("timeline-time-label"))->text();
        // The timeline's readout adds a total after " / ", so only its start is compared.
        EXPECT_TRUE(timeline.startsWith(shown + QStringLiteral(" / "))) << timeline.toStdString();
    }
}

TEST(PlayheadTime, FormsAndHours)
{
    using std::chrono::milliseconds;
    // 65,430 ms is 1 min 5.43 s. Negative times read as zero. 3,725,409 ms is 1 h 2 min 5.409 s,
    // shown to hundredths as 05.40. 600,000 ms gives two minute digits and no hours.
    EXPECT_EQ(formatPlayheadTime(milliseconds(65'430), false), QStringLiteral("1:05.43"));
    EXPECT_EQ(formatPlayheadTime(milliseconds(-1000), false), QStringLiteral("0:00.00"));
    EXPECT_EQ(formatPlayheadTime(milliseconds(3'725'409), true), QStringLiteral("1:02:05.40"));
    EXPECT_EQ(formatPlayheadTime(milliseconds(600'000), false), QStringLiteral("10:00.00"));
    // The hours form starts at exactly one hour, and 3,599,999 ms is still below it.
    EXPECT_FALSE(playheadTimeUsesHours(milliseconds(3'599'999)));
    EXPECT_TRUE(playheadTimeUsesHours(std::chrono::hours(1)));
}

// Controls read by screen readers say what they are: the menu button is "More" with
// its entries as its description, the status line's close mark "Close", and the
// transition entries carry no internal keys.
TEST_F(ScreenTest, MenuCloseMarkAndTransitionEntriesReadAsShown)
{
    show();
    auto* menu = find<QToolButton>(QStringLiteral("menu-button"));
    EXPECT_EQ(menu->accessibleName(), QStringLiteral("More"));
    EXPECT_EQ(menu->toolTip(), QStringLiteral("More"));
    // The description joins the menu entries' texts in menu order with a comma and a space. Its
    // reading entry carries the profile in force.
    EXPECT_EQ(menu->accessibleDescription(),
              QStringLiteral(
                  "Save as…, Export SRT, Export WebVTT, Manage styles, Language, Clear all, Move the playhead to a "
                  "selected line, Show times as frame numbers, Shift times…, Change frame rate…, Sync to audio…, "
                  "Find…, Find and replace…, Check spelling…, Reading rules: Relaxed, Keyboard shortcuts, About and "
                  "licences"));
    editor().setStatus(QStringLiteral("Something happened"));
    EXPECT_EQ(find<QToolButton>(QStringLiteral("status-close"))->accessibleName(), QStringLiteral("Close"));

    int entries = 0;
    // Only combos whose object name starts with transition- are checked. entries counts their
    // items, so the test fails if no such combo exists.
    for (QComboBox* combo : window->findChildren<QComboBox*>()) {
        if (!combo->objectName().startsWith(QStringLiteral("transition-"))) {
            continue;
        }
        for (int i = 0; i < combo->count(); ++i, ++entries) {
            EXPECT_FALSE(
                combo->itemData(i, Qt::AccessibleDescriptionRole).toString().contains(QStringLiteral("-item-")))
                << combo->itemText(i).toStdString();
        }
    }
    EXPECT_GT(entries, 0);

    // Compact, the file commands join the menu and its description.
    show(QSize(500, 800));
    ASSERT_TRUE(screen->appBar()->isCompact());
    menu = find<QToolButton>(QStringLiteral("menu-button"));
    EXPECT_TRUE(menu->accessibleDescription().startsWith(QStringLiteral("Import ASS/SRT, Export ASS, Save as…")))
        << menu->accessibleDescription().toStdString();
}

} // namespace lirenna::test

namespace lirenna::test {

// While the backup's saves fail, a lasting notice says why and offers a copy; closing
// with work that nothing holds asks first; the notice goes once a save succeeds.
TEST_F(ScreenTest, AFailingBackupIsToldAndClosingAsksBeforeLosingWork)
{
    QDir().mkpath(BoxStore::pathOf(BackupService::boxName)); // the store cannot open
    show();
    closeDialogs();
    auto* notice = find<QWidget>(QStringLiteral("backup-notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    // A fresh document with no edits lets the window close without asking, even though the backup
    // store cannot open.
    EXPECT_TRUE(screen->confirmCloseWithoutBackup()) << "nothing to lose yet";

    editor().addSubtitle();
    // Advancing the fake clock by the save ceiling makes the backup attempt its save. The save
    // fails, and the notice shows.
    session->clock->advance(BackupService::saveCeiling);
    ASSERT_TRUE(notice->isVisible());
    const QString lead = QStringLiteral("Changes are not being backed up: ");
    const QString text = find<QLabel>(QStringLiteral("backup-notice-text"))->text();
    EXPECT_TRUE(text.startsWith(lead) && text.size() > lead.size()) << text.toStdString();

    // Arms a click on the named button of the next message box. It is called before each
    // confirmCloseWithoutBackup that asks.
    const auto answer = [](const char* button) {
        onNextDialog<QMessageBox>(
            [button](QMessageBox* box) { box->findChild<QPushButton*>(QString::fromLatin1(button))->click(); });
    };
    // Cancel keeps the window open, while discard lets it close.
    answer("close-without-backup-cancel");
    EXPECT_FALSE(screen->confirmCloseWithoutBackup());
    answer("close-without-backup-discard");
    EXPECT_TRUE(screen->confirmCloseWithoutBackup());
    // A cancelled copy keeps the window; a written one lets it close.
    answer("close-without-backup-save");
    EXPECT_FALSE(screen->confirmCloseWithoutBackup());
    const QString copy = file(QStringLiteral("copy.ass"));
    // With a path queued for the save dialog, the copy is written there and closing is allowed.
    session->dialogs->answers.push_back(copy);
    answer("close-without-backup-save");
    EXPECT_TRUE(screen->confirmCloseWithoutBackup());
    EXPECT_TRUE(QFileInfo::exists(copy));
    // No button is armed for this call, and it returns true with the copy holding the work.
    EXPECT_TRUE(screen->confirmCloseWithoutBackup()) << "the copy holds the work";

    // The folder is usable again: the retry saves and the notice goes.
    QDir(BoxStore::pathOf(BackupService::boxName)).removeRecursively();
    // The folder that blocked the store is removed, and advancing by the retry delay lets the next
    // attempt succeed, which hides the notice.
    session->clock->advance(BackupService::retryDelay);
    EXPECT_FALSE(notice->isVisible());
    EXPECT_GE(session->backup().writeCount(), 1);
}

// F8 and Shift+F8 walk through the lines that break a reading rule, selecting each and
// moving the playhead to it; the reading menu holds the commands and the profiles.
TEST_F(ScreenTest, ReadingProblemKeysAndTheReadingMenu)
{
    Preferences::remove(ReadingController::preferenceKey);
    // The second line has 25 characters in one second and breaks the default rules. The last lasts
    // 1.2 s, which only the strict profile flags.
    const QStringList ids = loadLines(
        {{0, 2000, "fine"}, {3000, 4000, "abcdefghijklmnopqrstuvwxy"}, {5000, 7000, "fine"}, {8000, 9200, "short"}});
    show();
    closeDialogs();
    editor().clearSelection();
    // With nothing selected, F8 finds the second line, selects it and moves the playhead to its
    // start at 3000 ms.
    QTest::keyClick(screen, Qt::Key_F8);
    EXPECT_EQ(state().selectedIds, QStringList{ids[1]});
    EXPECT_EQ(state().playhead, std::chrono::milliseconds(3000));
    // Shift+F8 from that line finds no earlier problem and says so in the status.
    QTest::keyClick(screen, Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(state().statusMessage, "No further reading problems");

    auto* actions = screen->findChild<EditorActions*>(QStringLiteral("editor-actions"));
    QMenu* menu = actions->readingMenu();
    EXPECT_EQ(menu->title(), "Reading rules: Relaxed");
    QStringList names;
    for (QAction* a : menu->actions()) {
        names << a->objectName();
    }
    // The entry with an empty object name stands between the commands and the profile entries.
    EXPECT_EQ(names,
              (QStringList{"next-reading-problem", "previous-reading-problem", "extend-to-reading-speed",
                           "enforce-minimum-gap", "", "edit-reading-rules", "reading-profile-relaxed",
                           "reading-profile-strict"}));
    // Under Strict, 1.2 s is too short: the walk finds the last line too.
    for (QAction* a : menu->actions()) {
        if (a->objectName() == "reading-profile-strict") {
            a->trigger();
        }
    }
    EXPECT_EQ(actions->readingMenu()->title(), "Reading rules: Strict");
    QTest::keyClick(screen, Qt::Key_F8);
    EXPECT_EQ(state().selectedIds, QStringList{ids[3]});

    // Extend acts on the selection and is one undo step.
    actions->action(EditorActions::Command::extendToReadingSpeed)->trigger();
    EXPECT_EQ(state().document->events.at(3)->end, std::chrono::milliseconds(9200));
    editor().select(ids[1]);
    actions->action(EditorActions::Command::extendToReadingSpeed)->trigger();
    // The second line's end moves from 4000 to 4670 ms. One undo restores 4000, so the extension
    // was a single step.
    EXPECT_EQ(state().document->events.at(1)->end, std::chrono::milliseconds(4670));
    editor().undo();
    EXPECT_EQ(state().document->events.at(1)->end, std::chrono::milliseconds(4000));
    Preferences::remove(ReadingController::preferenceKey);
}

} // namespace lirenna::test

namespace lirenna::test {

// The dialog edits the profile in force and the counting; Save stores them and every
// line is checked again, Cancel changes nothing.
TEST_F(ScreenTest, ReadingRulesDialogEditsTheProfileInForce)
{
    Preferences::remove(ReadingController::preferenceKey);
    const QStringList ids = loadLines({{0, 2000, "Twenty characters!!!"}});
    show();
    closeDialogs();
    const auto reading = session->scope.read(readingProvider);
    auto* list = find<SubtitleListPanel>(QStringLiteral("subtitle-list"));
    const QModelIndex row = list->model()->index(0);
    // Twenty characters in 2 s is 10 CPS, which is ok under the default settings.
    EXPECT_EQ(row.data(SubtitleListModel::ReadingLevelRole).toInt(), int(ReadingLevel::ok));

    {
        // The dialog lives only inside this block, so it is destroyed after Cancel, and the
        // settings can then be compared with the defaults.
        ReadingRulesDialog dialog(session->scope, screen);
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("reading-max-cps"))->setValue(9.5);
        dialog.findChild<QCheckBox*>(QStringLiteral("reading-count-punctuation"))->setChecked(false);
        dialog.findChild<QPushButton*>(QStringLiteral("reading-rules-cancel"))->click();
    }
    EXPECT_EQ(reading->settings(), ReadingSettings::defaults());

    ReadingRulesDialog dialog(session->scope, screen);
    EXPECT_EQ(dialog.windowTitle(), "Reading rules: Relaxed");
    dialog.findChild<QDoubleSpinBox*>(QStringLiteral("reading-max-cps"))->setValue(8.5);
    dialog.findChild<QSpinBox*>(QStringLiteral("reading-min-gap"))->setValue(150);
    dialog.findChild<QCheckBox*>(QStringLiteral("reading-count-punctuation"))->setChecked(false);
    dialog.findChild<QPushButton*>(QStringLiteral("reading-rules-save"))->click();
    // Save puts the edited limit, the gap and the counting rule in force at once.
    EXPECT_DOUBLE_EQ(reading->settings().profile().maxCps, 8.5);
    EXPECT_EQ(reading->settings().profile().minGap, std::chrono::milliseconds(150));
    EXPECT_FALSE(reading->settings().counting.punctuation);
    // 17 characters without the "!!!" in 2 s: 8.5 CPS, exactly the new limit.
    EXPECT_DOUBLE_EQ(row.data(SubtitleListModel::ReadingCpsRole).toDouble(), 8.5);
    // A rate exactly at the limit reads as a warning, not as ok.
    EXPECT_EQ(row.data(SubtitleListModel::ReadingLevelRole).toInt(), int(ReadingLevel::warning));
    Preferences::remove(ReadingController::preferenceKey);
}

// Profiles the user makes are added, renamed and deleted in the dialog; the delivered
// ones stay. The profile shown at Save is the one in force, and the menu lists them all.
TEST_F(ScreenTest, ReadingRulesDialogManagesProfiles)
{
    Preferences::remove(ReadingController::preferenceKey);
    show();
    closeDialogs();
    const auto reading = session->scope.read(readingProvider);
    {
        ReadingRulesDialog dialog(session->scope, screen);
        auto* choice = dialog.findChild<QComboBox*>(QStringLiteral("reading-profile"));
        auto* cps = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("reading-max-cps"));
        auto* rename = dialog.findChild<QPushButton*>(QStringLiteral("reading-profile-rename"));
        auto* remove = dialog.findChild<QPushButton*>(QStringLiteral("reading-profile-delete"));
        // While a delivered profile is shown, rename and delete are disabled and both calls return
        // false.
        EXPECT_FALSE(rename->isEnabled());
        EXPECT_FALSE(remove->isEnabled());
        EXPECT_FALSE(dialog.renameProfile(QStringLiteral("Mine")));
        EXPECT_FALSE(dialog.deleteProfile());

        // This CPS is an unsaved edit to the shown delivered profile, and the profile added next
        // starts from it.
        cps->setValue(20);
        // Blank, or the name of another profile in any letter case, is refused.
        for (const char* taken : {"", "  ", "relaxed", "STRICT"}) {
            EXPECT_FALSE(dialog.addProfile(QString::fromUtf8(taken))) << taken;
        }
        // The name is trimmed, so Broadcast is added and shown.
        ASSERT_TRUE(dialog.addProfile(QStringLiteral(" Broadcast ")));
        EXPECT_EQ(choice->currentText(), "Broadcast");
        EXPECT_EQ(dialog.windowTitle(), "Reading rules: Broadcast");
        EXPECT_TRUE(rename->isEnabled());
        EXPECT_DOUBLE_EQ(cps->value(), 20); // the shown profile's limits, edits included
        cps->setValue(12);
        // Renaming keeps the profile's edits. A name already used by a delivered profile is
        // refused.
        ASSERT_TRUE(dialog.renameProfile(QStringLiteral("Festival")));
        EXPECT_FALSE(dialog.renameProfile(QStringLiteral("Relaxed")));
        // Switching keeps each profile's edits.
        choice->setCurrentIndex(0);
        EXPECT_DOUBLE_EQ(cps->value(), 20);
        choice->setCurrentIndex(2);
        EXPECT_DOUBLE_EQ(cps->value(), 12);
        dialog.findChild<QPushButton*>(QStringLiteral("reading-rules-save"))->click();
    }
    // Save puts the shown profile in force with its edits. The first, delivered profile keeps the
    // CPS of 20 it was given before Broadcast was added.
    EXPECT_EQ(reading->settings().profile().id, "Festival");
    EXPECT_DOUBLE_EQ(reading->settings().profile().maxCps, 12);
    EXPECT_DOUBLE_EQ(reading->settings().profiles.first().maxCps, 20);
    // Stored: a new session reads the same profiles.
    EXPECT_EQ(ReadingSettings::fromJson(reading->settings().toJson()), reading->settings());
    auto* actions = screen->findChild<EditorActions*>(QStringLiteral("editor-actions"));
    ASSERT_NE(actions, nullptr);
    QStringList names;
    for (QAction* a : actions->readingMenu()->actions()) {
        names << a->objectName();
    }
    // Each profile's menu action is named reading-profile- followed by its id.
    EXPECT_TRUE(names.contains("reading-profile-Festival")) << names.join(u' ').toStdString();
    EXPECT_EQ(actions->readingMenu()->title(), "Reading rules: Festival");

    {
        ReadingRulesDialog dialog(session->scope, screen);
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("reading-profile"))->currentText(), "Festival");
        // Deleting the profile in force leaves the two delivered ones, and saving puts relaxed
        // back in force.
        ASSERT_TRUE(dialog.deleteProfile());
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("reading-profile"))->count(), 2);
        dialog.save();
    }
    EXPECT_EQ(reading->settings().profile().id, "relaxed");
    EXPECT_EQ(reading->settings().profiles.size(), 2);
    Preferences::remove(ReadingController::preferenceKey);
}

} // namespace lirenna::test

namespace lirenna::test {

// The two timing dialogs from the menu: their fields reach the editor's commands.
TEST_F(ScreenTest, ShiftTimesAndFrameRateDialogsApplyTheirFields)
{
    const QStringList ids = loadLines({{2000, 3000, "a"}, {4000, 5000, "b"}});
    show();
    closeDialogs();
    // Only the second line is selected, so the shift applies to it alone.
    editor().select(ids[1]);
    onNextDialog<QDialog>([](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("shift-times-dialog"));
        d->findChild<QDoubleSpinBox*>(QStringLiteral("shift-amount"))->setValue(1.5);
        d->findChild<QComboBox*>(QStringLiteral("shift-direction"))->setCurrentIndex(1); // earlier
        // Frames need the video's frame times: without a video the entry is off.
        auto* unit = d->findChild<QComboBox*>(QStringLiteral("shift-unit"));
        // Qt::UserRole - 1 is the role where QComboBox's standard model keeps item flags. A false
        // value there means the frames entry is disabled.
        EXPECT_FALSE(unit->itemData(1, Qt::UserRole - 1).toBool());
        d->findChild<QPushButton*>(QStringLiteral("shift-apply"))->click();
    });
    window->findChild<QAction*>(QStringLiteral("shift-times"))->trigger();
    // Shifting 1.5 s earlier moves only line b, from 4000–5000 to 2500–3500, and line a stays at
    // 2000–3000.
    EXPECT_EQ(timesMs(), (QList<std::pair<qint64, qint64>>{{2000, 3000}, {2500, 3500}}));

    onNextDialog<QDialog>([](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("frame-rate-dialog"));
        d->findChild<QComboBox*>(QStringLiteral("frame-rate-from"))->setCurrentText(QStringLiteral("25"));
        d->findChild<QComboBox*>(QStringLiteral("frame-rate-to"))->setCurrentText(QStringLiteral("50"));
        d->findChild<QPushButton*>(QStringLiteral("frame-rate-apply"))->click();
    });
    window->findChild<QAction*>(QStringLiteral("change-frame-rate"))->trigger();
    // Going from 25 to 50 frames per second halves every time: 2000–3000 becomes 1000–1500 and
    // 2500–3500 becomes 1250–1750. Both lines change even though only b is selected.
    EXPECT_EQ(timesMs(), (QList<std::pair<qint64, qint64>>{{1000, 1500}, {1250, 1750}}));
}

} // namespace lirenna::test
