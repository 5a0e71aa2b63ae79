// The timing keys on the editor screen: what each does with the list or the timeline
// focused, that they leave a text field alone, the shortcuts window and the menus of a
// line's block and row.
#include "screen_fixture.h"

#include "features/subtitle_list/subtitle_list_model.h"
#include "features/subtitle_list/subtitle_list_panel.h"
#include "features/subtitle_list/subtitle_list_view.h"
#include "features/timeline/timeline_view.h"

#include <QContextMenuEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>

using namespace lirenna;
using namespace lirenna::test;

namespace {

using Times = std::pair<qint64, qint64>;

// One row of the key table: the key and modifiers pressed, then the expected state: selected line
// index, playhead in ms, the second line's start and end, and whether playback runs.
struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int selected; // the line selected after the key, by index
    qint64 playheadMs;
    Times second; // the second line's times after the key
    bool playing;
};

class TimingKeysScreenTest : public ScreenTest {
protected:
    // Waits for the context menu named line-context-menu to become visible. The caller asserts the
    // result is not null.
    QMenu* openMenu()
    {
        QMenu* menu = nullptr;
        waitUntil([&] {
            menu = window->findChild<QMenu*>(QStringLiteral("line-context-menu"));
            return menu && menu->isVisible();
        });
        return menu;
    }
    // Returns the object names of the menu's actions in order, separators dropped, so a test can
    // compare the menu's full command list.
    QStringList menuEntries(QMenu* menu)
    {
        QStringList names;
        for (const QAction* a : menu->actions()) {
            if (!a->isSeparator()) {
                names << a->objectName();
            }
        }
        return names;
    }
};

} // namespace

// Worked values: line b is 3000–4000 and the playhead is at 3504. "set start" rounds 3504 to 3500,
// giving 3500–4000. "start earlier" moves 10 ms, giving 2990. Shift+W moves 100 ms, giving 3100.
// "next line" selects c and puts the playhead at its start, 5000. "play last 500 ms" starts at
// 4000 − 500 = 3500 and plays.
TEST_F(TimingKeysScreenTest, EachKeyWorksFromTheListAndTheTimelineAndStepsAsideInATextField)
{
    // Without a video: steps of 10 ms, edges rounded to 10 ms. The second line is current,
    // the playhead paused in its middle.
    const KeyCase cases[] = {
        {"next line", Qt::Key_Down, Qt::ControlModifier, 2, 5000, {3000, 4000}, false},
        {"previous line", Qt::Key_Up, Qt::ControlModifier, 0, 1000, {3000, 4000}, false},
        {"set start", Qt::Key_A, Qt::NoModifier, 1, 3504, {3500, 4000}, false},
        {"set end", Qt::Key_S, Qt::NoModifier, 1, 3504, {3000, 3500}, false},
        {"set end and go to next", Qt::Key_D, Qt::NoModifier, 2, 5000, {3000, 3500}, false},
        {"start earlier", Qt::Key_Q, Qt::NoModifier, 1, 3504, {2990, 4000}, false},
        {"start later by 100 ms", Qt::Key_W, Qt::ShiftModifier, 1, 3504, {3100, 4000}, false},
        {"end earlier", Qt::Key_E, Qt::NoModifier, 1, 3504, {3000, 3990}, false},
        {"end later by 100 ms", Qt::Key_R, Qt::ShiftModifier, 1, 3504, {3000, 4100}, false},
        {"line earlier by 100 ms", Qt::Key_Z, Qt::ShiftModifier, 1, 3504, {2900, 3900}, false},
        {"line later", Qt::Key_X, Qt::NoModifier, 1, 3504, {3010, 4010}, false},
        {"play 500 ms before start", Qt::Key_1, Qt::NoModifier, 1, 2500, {3000, 4000}, true},
        {"play line", Qt::Key_3, Qt::NoModifier, 1, 3000, {3000, 4000}, true},
        {"play last 500 ms", Qt::Key_4, Qt::NoModifier, 1, 3500, {3000, 4000}, true},
    };
    show();
    auto* list = window->findChild<SubtitleListView*>();
    auto* timeline = window->findChild<TimelineView*>();
    // A text field inside the screen, used to show the timing keys leave a focused text input
    // alone.
    auto* field = new QLineEdit(screen);
    field->setObjectName(QStringLiteral("some-field"));
    screen->layout()->addWidget(field);
    field->show();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(timeline, nullptr);

    // Every case runs with the list, then the timeline, then the field focused.
    for (QWidget* focus : std::initializer_list<QWidget*>{list, timeline, field}) {
        for (const KeyCase& c : cases) {
            SCOPED_TRACE(focus->metaObject()->className() + std::string(": ") + c.name);
            // Lines are reloaded for each case, so edits and selection from the previous case do
            // not carry over.
            const QStringList ids = loadLines({{1000, 2000, "a"}, {3000, 4000, "b"}, {5000, 6000, "c"}});
            editor().select(ids[1]);
            // 3504 ms is off the 10 ms grid, so the set-start and set-end cases show the rounding.
            editor().setPlayhead(std::chrono::microseconds(3'504'000));
            field->clear();
            focus->setFocus();
            QCoreApplication::processEvents();
            // Without focus the key would go elsewhere and the case would test nothing.
            ASSERT_TRUE(focus->hasFocus());

            QTest::keyClick(focus, c.key, c.modifiers);
            if (focus == field) {
                // The field keeps its keys: a typed character, or nothing for Ctrl+arrows.
                EXPECT_EQ(field->text().isEmpty(), c.modifiers.testFlag(Qt::ControlModifier));
                EXPECT_EQ(state().selectedIds, QStringList{ids[1]});
                EXPECT_EQ(state().playhead, std::chrono::microseconds(3'504'000));
                EXPECT_EQ(timesMs()[1], (Times{3000, 4000}));
                EXPECT_FALSE(state().isPlaying);
                continue;
            }
            EXPECT_EQ(state().selectedIds, QStringList{ids[c.selected]});
            // The playhead is kept in microseconds and compared here in whole milliseconds.
            EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(state().playhead).count(), c.playheadMs);
            EXPECT_EQ(timesMs()[1], c.second);
            EXPECT_EQ(state().isPlaying, c.playing);
            // Playback is stopped so the next case starts paused, as the field branch expects.
            if (state().isPlaying) {
                editor().togglePlay();
            }
        }
    }
}

TEST_F(TimingKeysScreenTest, TheTimingCommandsNameTheirKeysInTooltipsAndTheShortcutsWindow)
{
    show();
    // Closes the introduction if the screen opened one, so it cannot take the keys.
    closeDialogs();
    const auto* setEnd = window->findChild<QAction*>(QStringLiteral("set-end"));
    ASSERT_NE(setEnd, nullptr);
    EXPECT_EQ(setEnd->toolTip(), QStringLiteral("Set end to playhead (S)"));
    const auto* nudge = window->findChild<QAction*>(QStringLiteral("nudge-line-later-100"));
    EXPECT_EQ(nudge->toolTip(), QStringLiteral("Line 100 ms later (Shift+X)"));
    const auto* before = window->findChild<QAction*>(QStringLiteral("play-before-start"));
    EXPECT_EQ(before->text(), QStringLiteral("Play 500 ms before start"));

    // F1 and Ctrl+/ open one window, listing every command with keys.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_F1, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_Slash, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        screen->setFocus();
        QTest::keyClick(screen, key, modifiers);
        QDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            dialog = window->findChild<QDialog*>(QStringLiteral("keyboard-shortcuts-dialog"));
            return dialog && dialog->isVisible();
        }));
        // A second press while the window shows must not open another one.
        QTest::keyClick(screen, key, modifiers); // again while it shows: still one
        EXPECT_EQ(window->findChildren<QDialog*>(QStringLiteral("keyboard-shortcuts-dialog")).size(), 1);
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("keyboard-shortcuts-table"));
        ASSERT_NE(table, nullptr);
        QHash<QString, QString> keysByCommand;
        for (int row = 0; row < table->rowCount(); ++row) {
            // Column 0 carries the command id in UserRole and column 1 the keys text. Keys that
            // repeat collapse in the hash, so its size equals the row count only if no command is
            // listed twice.
            keysByCommand.insert(table->item(row, 0)->data(Qt::UserRole).toString(), table->item(row, 1)->text());
        }
        EXPECT_EQ(keysByCommand.size(), table->rowCount()); // each command once
        EXPECT_TRUE(keysByCommand.value(QStringLiteral("next-line")).contains(QStringLiteral("Ctrl+Down")));
        EXPECT_TRUE(keysByCommand.value(QStringLiteral("undo")).contains(QStringLiteral("Ctrl+Z")));
        EXPECT_TRUE(keysByCommand.value(QStringLiteral("keyboard-shortcuts")).contains(QStringLiteral("F1")));
        EXPECT_FALSE(keysByCommand.contains(QStringLiteral("about"))); // no keys, not listed
        dialog->findChild<QPushButton*>(QStringLiteral("keyboard-shortcuts-close"))->click();
        EXPECT_FALSE(dialog->isVisible());
        // Flushes pending deferred deletions, so a closed dialog queued for deletion is not
        // counted on the next pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The app bar's menu has it too.
    EXPECT_TRUE(screen->appBar()->menu()->actions().contains(
        window->findChild<QAction*>(QStringLiteral("keyboard-shortcuts"))));
}

TEST_F(TimingKeysScreenTest, ARightClickOnABlockOrARowOffersTheLinesCommands)
{
    const QStringList ids = loadLines({{1000, 2000, "a"}, {3000, 4000, "b"}});
    show();
    closeDialogs();
    editor().select(ids[0]);
    // The playhead sits at 3500 ms inside line b, so set-end from the menu gives b 3000–3500.
    editor().setPlayhead(std::chrono::milliseconds(3500));

    // On the timeline: the block's line becomes the current one.
    auto* timeline = window->findChild<TimelineView*>();
    // The right-click goes to the centre of b's block, in the timeline's own coordinates, with the
    // matching global position.
    const std::optional<QRectF> block = timeline->blockRect(ids[1]);
    ASSERT_TRUE(block.has_value());
    const QPoint at = block->center().toPoint();
    QContextMenuEvent onBlock(QContextMenuEvent::Mouse, at, timeline->mapToGlobal(at));
    QApplication::sendEvent(timeline, &onBlock);
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(state().selectedIds, QStringList{ids[1]});
    EXPECT_EQ(menuEntries(menu),
              (QStringList{"play-line", "play-before-start", "play-after-end", "play-line-start", "play-line-end",
                           "play-to-line-end", "set-start", "set-end", "set-end-and-next", "nudge-start-earlier",
                           "nudge-start-later", "nudge-end-earlier", "nudge-end-later", "nudge-line-earlier",
                           "nudge-line-later", "delete"}));
    // Triggers set-end by its object name. It acts on the line made current by the right-click.
    for (QAction* a : menu->actions()) {
        if (a->objectName() == QStringLiteral("set-end")) {
            a->trigger();
        }
    }
    EXPECT_EQ(timesMs()[1], (Times{3000, 3500}));
    menu->close();
    // Deletes the closed menu before the second part searches for a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // On a row of a selection of two: the selection stays, and the edge commands, which
    // take one line, are not offered.
    editor().selectAll();
    auto* list = window->findChild<SubtitleListView*>();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    QContextMenuEvent onRow(QContextMenuEvent::Mouse, row.center(), list->viewport()->mapToGlobal(row.center()));
    // Item views take mouse events on their viewport, so the event goes there with the row's
    // centre.
    QApplication::sendEvent(list->viewport(), &onRow);
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(state().selectedIds, (QStringList{ids[0], ids[1]}));
    EXPECT_FALSE(menuEntries(menu).contains(QStringLiteral("set-start")));
    EXPECT_TRUE(menuEntries(menu).contains(QStringLiteral("nudge-line-later")));
    menu->close();
}

TEST_F(TimingKeysScreenTest, TheNextLineComesIntoViewInTheList)
{
    QList<std::tuple<int, int, QString>> lines;
    // Sixty lines, 2 s apart and 1.5 s long: more than the list can show at once.
    for (int i = 0; i < 60; ++i) {
        lines.append({i * 2000, i * 2000 + 1500, QStringLiteral("line %1").arg(i)});
    }
    const QStringList ids = loadLines(lines);
    show();
    closeDialogs();
    auto* list = window->findChild<SubtitleListView*>();
    editor().select(ids[0]);
    list->setFocus();
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    }
    ASSERT_EQ(state().selectedIds, QStringList{ids[40]});
    // Lets scrolling settle before measuring where row 40 lies.
    QCoreApplication::processEvents();
    const QRect shown = list->visualRect(list->model()->index(40, 0));
    // The whole row must lie inside the viewport, not just part of it.
    EXPECT_TRUE(list->viewport()->rect().contains(shown)) << shown.y();
}
