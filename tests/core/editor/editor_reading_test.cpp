/*
 * Checks the reading-speed commands through the controller: extending selected lines towards a
 * reading speed, enforcing a minimum gap before the next line, and stepping through lines with
 * reading problems. The fixture removes the stored reading preference before each test, so the
 * expected numbers are those of the defaults. Each editing command is one undo step.
 */
#include "editor_fixture.h"

#include "reading/reading_controller.h"
#include "storage/preferences.h"

namespace lirenna::test {
namespace {

using namespace std::chrono_literals;

// 25 characters.
const QString fast = QStringLiteral("abcdefghijklmnopqrstuvwxy");

class EditorReadingTest : public EditorTest {
protected:
    // The preference is removed before EditorTest::SetUp builds the session.
    void SetUp() override
    {
        Preferences::remove(ReadingController::preferenceKey);
        EditorTest::SetUp();
    }
};

TEST_F(EditorReadingTest, ExtendIsOneStepAndKeepsTheUnfixedLinesSelected)
{
    // 25 CPS each; the second is followed 300 ms later, the first has room.
    const QStringList ids = loadLines({{0, 1000, fast}, {5000, 6000, "x"}, {10000, 11000, fast}, {11300, 12000, "y"}});
    editor().setSelection({ids[0], ids[2]});
    editor().extendSelectedToReadingSpeed();
    // The first line can grow to 1480 ms; the third stops at 11220, 80 ms before the next line
    // starts at 11300, and so stays short of the speed and alone in the selection.
    EXPECT_EQ(timesMs(), (QList<std::pair<qint64, qint64>>{{0, 1480}, {5000, 6000}, {10000, 11220}, {11300, 12000}}));
    EXPECT_EQ(state().selectedIds, QStringList{ids[2]});
    EXPECT_EQ(state().statusMessage, "Lines that could not reach the reading speed stay selected: 1");
    EXPECT_EQ(history().state().present.label, "reading:extend");

    editor().undo();
    EXPECT_EQ(timesMs(), (QList<std::pair<qint64, qint64>>{{0, 1000}, {5000, 6000}, {10000, 11000}, {11300, 12000}}));
}

TEST_F(EditorReadingTest, EnforceGapShortensTheSelectedEndsInOneStep)
{
    const QStringList ids = loadLines({{0, 1990, "a"}, {2000, 3000, "b"}, {3010, 4000, "c"}, {5000, 6000, "d"}});
    editor().setSelection({ids[0], ids[1]});
    editor().enforceMinimumGapOfSelected();
    // Each selected end moves back to 80 ms before the next start: 2000 − 80 = 1920 and 3010 − 80
    // = 2930; the unselected third line keeps 3010–4000.
    EXPECT_EQ(timesMs(), (QList<std::pair<qint64, qint64>>{{0, 1920}, {2000, 2930}, {3010, 4000}, {5000, 6000}}));
    EXPECT_EQ(state().selectedIds, (QStringList{ids[0], ids[1]}));
    editor().undo();
    EXPECT_EQ(timesMs().first(), (std::pair<qint64, qint64>{0, 1990}));
    EXPECT_EQ(timesMs().at(1), (std::pair<qint64, qint64>{2000, 3000}));
}

TEST_F(EditorReadingTest, NextAndPreviousProblemSelectTheLineAndMoveThePlayhead)
{
    const QStringList ids =
        loadLines({{0, 2000, "fine"}, {3000, 4000, fast}, {5000, 7000, "fine"}, {8000, 8300, "short"}});
    editor().clearSelection();
    editor().selectReadingProblem(1);
    EXPECT_EQ(state().selectedIds, QStringList{ids[1]});
    EXPECT_EQ(state().playhead, 3000ms);
    editor().selectReadingProblem(1);
    EXPECT_EQ(state().selectedIds, QStringList{ids[3]});
    EXPECT_EQ(state().playhead, 8000ms);
    // Past the last problem the selection stays and the status says so; −1 then steps back to the
    // earlier problem.
    editor().selectReadingProblem(1);
    EXPECT_EQ(state().selectedIds, QStringList{ids[3]});
    EXPECT_EQ(state().statusMessage, "No further reading problems");
    editor().selectReadingProblem(-1);
    EXPECT_EQ(state().selectedIds, QStringList{ids[1]});
}

} // namespace
} // namespace lirenna::test
