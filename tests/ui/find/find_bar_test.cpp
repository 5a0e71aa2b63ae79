// The find bar above the list, driven by its keys: it counts and marks the matches,
// shows each found line, replaces one match or all of them, and says why a regular
// expression is wrong.
#include "../editor_screen/screen_fixture.h"

#include "features/find/find_bar.h"
#include "features/subtitle_list/subtitle_list_model.h"
#include "features/subtitle_list/subtitle_list_view.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace lirenna;
using namespace lirenna::test;

namespace {

// Builds on ScreenTest and adds helpers that press keys where the focus is, then read the find
// state back from the list model and from the count label.
class FindBarTest : public ScreenTest {
protected:
    // Sends the key to the focused widget, or to the window when nothing has focus, so shortcuts
    // reach the field a user would type in. Processing events afterwards lets queued slots run
    // before the test checks the result.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, k, modifiers);
        QCoreApplication::processEvents();
    }
    // Reads the match ranges the list model keeps for one row under FindMatchesRole; an empty list
    // means the row has no marks.
    QList<TextRange> marks(int row)
    {
        auto* model = window->findChild<SubtitleListModel*>();
        return model->data(model->index(row), SubtitleListModel::FindMatchesRole).value<QList<TextRange>>();
    }
    QString count() { return find<QLabel>(QStringLiteral("find-count"))->text(); }
    // Converts the playhead to whole milliseconds so it compares directly with the millisecond
    // times passed to loadLines.
    qint64 playheadMs() { return std::chrono::duration_cast<std::chrono::milliseconds>(state().playhead).count(); }
};

TEST_F(FindBarTest, KeysOpenTheBarCountMarkAndStepThroughTheLines)
{
    show();
    // With match case off, "cat" matches three times: twice in the first line and once in "Cat" at
    // the start of the third line.
    const QStringList ids =
        loadLines({{1000, 2000, "{\\b1}cat{\\b0} and cat"}, {3000, 4000, "dog"}, {5000, 6000, "Cat\\Nbird"}});
    auto* bar = find<FindBar>(QStringLiteral("find-bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());

    find<SubtitleListView>(QStringLiteral("subtitle-list-view"))->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    auto* pattern = find<QLineEdit>(QStringLiteral("find-pattern"));
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(pattern->hasFocus());
    EXPECT_FALSE(find<QLineEdit>(QStringLiteral("find-replacement"))->isVisible());

    QTest::keyClicks(pattern, "cat");
    // Before any step, no match is current, so the count reads 0 of the total.
    EXPECT_EQ(count(), "0 of 3");
    // The marks stand in the text the list shows, tags left out.
    EXPECT_EQ(marks(0), (QList<TextRange>{{0, 3}, {8, 3}}));
    EXPECT_TRUE(marks(1).isEmpty());
    EXPECT_EQ(marks(2), (QList<TextRange>{{0, 3}}));

    key(Qt::Key_Return);
    EXPECT_EQ(state().selectedIds, QStringList{ids[0]});
    EXPECT_EQ(count(), "1 of 3");
    key(Qt::Key_F3);
    key(Qt::Key_F3);
    EXPECT_EQ(state().selectedIds, QStringList{ids[2]});
    EXPECT_EQ(playheadMs(), 5000);
    EXPECT_EQ(count(), "3 of 3");
    key(Qt::Key_F3);
    EXPECT_EQ(state().selectedIds, QStringList{ids[0]});
    key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(state().selectedIds, QStringList{ids[2]});

    // Options narrow the search.
    find<QCheckBox>(QStringLiteral("find-match-case"))->setChecked(true);
    // With case matched, "Cat" drops out, leaving 2 matches. The count goes back to 0 because no
    // match is current.
    EXPECT_EQ(count(), "0 of 2");
    EXPECT_TRUE(marks(2).isEmpty());

    // Escape both hides the bar and clears every row's marks.
    key(Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(marks(0).isEmpty());
}

TEST_F(FindBarTest, ReplaceOneAndAllThroughTheBarAndABadPatternSaysWhy)
{
    show();
    // The pattern matches three times: twice in the first line (once before the italic tag, once
    // after it) and once in the second line.
    loadLines({{1000, 2000, "Jon {\\i1}Jon"}, {3000, 4000, "Jon"}});
    key(Qt::Key_H, Qt::ControlModifier);
    auto* pattern = find<QLineEdit>(QStringLiteral("find-pattern"));
    auto* replacement = find<QLineEdit>(QStringLiteral("find-replacement"));
    ASSERT_TRUE(replacement->isVisible());
    QTest::keyClicks(pattern, "Jon");
    QTest::keyClicks(replacement, "Jonathan");

    // The first Replace finds, the second replaces and goes on; a replacement that
    // matches again is not replaced twice.
    find<QToolButton>(QStringLiteral("find-replace"))->click();
    // The first click only selects the first match, so the text is unchanged.
    EXPECT_EQ(count(), "1 of 3");
    find<QToolButton>(QStringLiteral("find-replace"))->click();
    EXPECT_EQ(texts(), (QStringList{"Jonathan {\\i1}Jon", "Jon"}));
    // The total stays at 3 because the new "Jonathan" matches once again, but stepping goes on
    // past it.
    EXPECT_EQ(count(), "2 of 3");

    find<QToolButton>(QStringLiteral("find-replace-all"))->click();
    // Each of the three current matches is replaced once, so the first "Jonathan" becomes
    // "Jonathanathan" and the inserted text is never searched again.
    EXPECT_EQ(texts(), (QStringList{"Jonathanathan {\\i1}Jonathan", "Jonathan"}));
    EXPECT_EQ(state().statusMessage, "Replacements made: 3");
    // A single undo reverts the whole Replace All and restores the text left after the
    // one-at-a-time replace.
    editor().undo();
    EXPECT_EQ(texts(), (QStringList{"Jonathan {\\i1}Jon", "Jon"}));

    find<QCheckBox>(QStringLiteral("find-regex"))->setChecked(true);
    // The unclosed group makes the pattern invalid. The count label then carries the parser's
    // message instead of a count, and Replace All is disabled.
    pattern->setText(QStringLiteral("Jo(n"));
    EXPECT_TRUE(count().startsWith("Not a valid regular expression: ")) << count().toStdString();
    EXPECT_TRUE(count().endsWith("(at character 5)")) << count().toStdString();
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("find-replace-all"))->isEnabled());
}

TEST_F(FindBarTest, SelectedLinesOnlyKeepsToTheLinesSelectedWhenTurnedOn)
{
    show();
    const QStringList ids = loadLines({{1000, 2000, "x"}, {3000, 4000, "x"}, {5000, 6000, "x"}});
    editor().setSelection({ids[1], ids[2]});
    key(Qt::Key_H, Qt::ControlModifier);
    find<QCheckBox>(QStringLiteral("find-selected-only"))->setChecked(true);
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("find-pattern")), "x");
    EXPECT_EQ(count(), "0 of 2");
    // Stepping selects one line; the scope stays as it was.
    key(Qt::Key_F3);
    EXPECT_EQ(count(), "2 of 2");
    find<QLineEdit>(QStringLiteral("find-replacement"))->setText(QStringLiteral("y"));
    find<QToolButton>(QStringLiteral("find-replace-all"))->click();
    EXPECT_EQ(texts(), (QStringList{"x", "y", "y"}));
}

TEST_F(FindBarTest, TheListPaintsTheMarks)
{
    show();
    // Uses right-to-left Arabic text, so the marked range must be painted correctly in mirrored
    // text.
    loadLines({{1000, 2000, QString::fromUtf8("مرحبا بالعالم")}});
    auto* view = find<SubtitleListView>(QStringLiteral("subtitle-list-view"));
    // Counts the viewport pixels where red and green both clearly exceed blue, which picks out the
    // warm mark colour against the list's other colours.
    const auto cautionPixels = [&] {
        const QImage image = view->viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() - c.blue() > 50 && c.green() - c.blue() > 30 ? 1 : 0;
            }
        }
        return n;
    };
    const int before = cautionPixels();
    key(Qt::Key_F, Qt::ControlModifier);
    find<QLineEdit>(QStringLiteral("find-pattern"))->setText(QString::fromUtf8("بالعالم"));
    EXPECT_EQ(count(), "0 of 1");
    // The mark must add more than 200 such pixels compared with the unmarked list.
    EXPECT_GT(cautionPixels(), before + 200);
}

} // namespace
