// The keyboard's timing commands: line to line, edges set one after another at the
// playhead, nudges by a frame or by 10 ms.
#include "editor_fixture.h"

#include "ass/ass_generator.h"

#include "editor/video_frame_timing_provider.h"
#include "frames/frame_table.h"
#include "frames/video_frame_timing.h"

#include <QSignalSpy>

using namespace lirenna;
using namespace lirenna::test;

namespace {

using Times = QList<std::pair<qint64, qint64>>;

Duration ms(qint64 v)
{
    return std::chrono::milliseconds(v);
}

// 60 s at 25 frames a second: frame k shows from 40k ms, its boundary is 40k - 20 ms.
FrameTable frames25()
{
    std::vector<Duration> times;
    std::vector<bool> keys;
    for (int i = 0; i < 1500; ++i) {
        times.push_back(ms(40 * i));
        keys.push_back(i % 50 == 0);
    }
    return FrameTable(std::move(times), std::move(keys));
}

class TimingKeysTest : public EditorTest {
protected:
    void knowFrames()
    {
        editor().setVideoPath(file(QStringLiteral("clip.mp4")));
        session->scope.read(videoFrameTimingProvider)->adoptTable(frames25());
    }
    QString selected() { return state().selectedIds.value(0); }
};

} // namespace

TEST_F(TimingKeysTest, NeighbourLinesGoInListOrderAndMoveOnlyAPausedPlayhead)
{
    const QStringList ids = loadLines({{1000, 2000, "a"}, {3000, 4000, "b"}, {5000, 6000, "c"}});
    QSignalSpy reveal(&editor(), &EditorController::lineRevealRequested);

    // Nothing selected: from the playhead.
    editor().setPlayhead(ms(2500));
    ASSERT_TRUE(editor().selectNeighbourLine(1));
    EXPECT_EQ(selected(), ids[1]);
    EXPECT_EQ(state().playhead, ms(3000));
    ASSERT_EQ(reveal.count(), 1);
    EXPECT_EQ(reveal.last().first().toString(), ids[1]);
    editor().clearSelection();
    editor().setPlayhead(ms(2500));
    ASSERT_TRUE(editor().selectNeighbourLine(-1));
    EXPECT_EQ(selected(), ids[0]);
    EXPECT_EQ(state().playhead, ms(1000));

    // From the current line; nothing before the first.
    EXPECT_FALSE(editor().selectNeighbourLine(-1));
    EXPECT_EQ(selected(), ids[0]);
    ASSERT_TRUE(editor().selectNeighbourLine(1));
    ASSERT_TRUE(editor().selectNeighbourLine(1));
    EXPECT_EQ(selected(), ids[2]);
    EXPECT_FALSE(editor().selectNeighbourLine(1));

    // While playing the playhead runs on and is left alone.
    editor().setPlayhead(ms(7000));
    editor().togglePlay();
    ASSERT_TRUE(editor().selectNeighbourLine(-1));
    EXPECT_EQ(selected(), ids[1]);
    EXPECT_EQ(state().playhead, ms(7000));
    EXPECT_TRUE(state().isPlaying);
}

TEST_F(TimingKeysTest, TheLineUnderThePlayheadIsChosenAndOverlapsTakeTurns)
{
    const QStringList ids = loadLines({{1000, 4000, "a"}, {2000, 3000, "b"}, {5000, 6000, "c"}});
    editor().setPlayhead(ms(4500));
    EXPECT_FALSE(editor().selectLineAtPlayhead());
    editor().setPlayhead(ms(2500));
    ASSERT_TRUE(editor().selectLineAtPlayhead());
    EXPECT_EQ(selected(), ids[0]);
    ASSERT_TRUE(editor().selectLineAtPlayhead());
    EXPECT_EQ(selected(), ids[1]);
    ASSERT_TRUE(editor().selectLineAtPlayhead());
    EXPECT_EQ(selected(), ids[0]);
    EXPECT_EQ(state().playhead, ms(2500)); // the playhead stays where it is heard
    editor().setPlayhead(ms(4000)); // an end is not inside its line
    EXPECT_FALSE(editor().selectLineAtPlayhead());
}

TEST_F(TimingKeysTest, SetEndAndGoToNextOverTenLinesWritesFrameBoundariesOrTenMilliseconds)
{
    for (const bool withVideo : {false, true}) {
        SCOPED_TRACE(withVideo ? "with video" : "without video");
        QList<std::tuple<int, int, QString>> lines;
        for (int i = 0; i < 10; ++i) {
            lines.append({i * 1000, i * 1000 + 300, QStringLiteral("line %1").arg(i)});
        }
        const QStringList ids = loadLines(lines);
        if (withVideo) {
            knowFrames();
        }
        editor().setPlayhead(ms(0));
        editor().select(ids[0]);
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(selected(), ids[i]);
            // The next line's start is where the playhead went; the end is heard later.
            EXPECT_EQ(state().playhead, ms(i * 1000));
            editor().setPlayhead(ms(i * 1000 + 737) + Duration(i * 3));
            ASSERT_TRUE(editor().setEndAndSelectNext());
        }
        EXPECT_EQ(selected(), ids[9]); // the last line stays the current one
        const Times times = timesMs();
        for (int i = 0; i < 10; ++i) {
            // 737 ms into the line (plus a few µs): frame 18 of the second is on screen
            // (it shows from 720 ms), so the end is frame 19's boundary, 740 ms.
            EXPECT_EQ(times[i], (std::pair<qint64, qint64>{i * 1000, i * 1000 + 740})) << i;
        }
        // The same chain where a frame's edge and 10 ms differ: 762 ms shows frame 19.
        editor().select(ids[0]);
        editor().setPlayhead(ms(762));
        ASSERT_TRUE(editor().setEndAndSelectNext());
        EXPECT_EQ(timesMs().first().second, withVideo ? 780 : 760);
    }
}

TEST_F(TimingKeysTest, NudgesMoveByAFrameOrTenMillisecondsAndByAHundredWithTheModifier)
{
    struct Case {
        const char* name;
        bool withVideo;
        LinePart part;
        int direction;
        bool coarse;
        std::pair<qint64, qint64> expected;
    };
    // The line starts at frame 25's boundary (980 ms) and ends at frame 50's (1980 ms).
    const Case cases[] = {
        {"start later, 10 ms", false, LinePart::start, 1, false, {990, 1980}},
        {"end earlier, 10 ms", false, LinePart::end, -1, false, {980, 1970}},
        {"line later, 10 ms", false, LinePart::whole, 1, false, {990, 1990}},
        {"line earlier, 100 ms", false, LinePart::whole, -1, true, {880, 1880}},
        {"start earlier, a frame", true, LinePart::start, -1, false, {940, 1980}},
        {"end later, a frame", true, LinePart::end, 1, false, {980, 2020}},
        {"line earlier, a frame", true, LinePart::whole, -1, false, {940, 1940}},
        {"end earlier, 100 ms = 3 frames", true, LinePart::end, -1, true, {980, 1860}},
        {"line later, 100 ms = 3 frames", true, LinePart::whole, 1, true, {1100, 2100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList ids = loadLines({{980, 1980, "line"}});
        if (c.withVideo) {
            knowFrames();
        } else {
            editor().dropVideo(file(QStringLiteral("clip.mp4")), QString());
        }
        editor().select(ids[0]);
        ASSERT_TRUE(editor().nudgeSelected(c.part, c.direction, c.coarse));
        EXPECT_EQ(timesMs().first(), c.expected);
        EXPECT_EQ(history().state().present.label.startsWith(QStringLiteral("nudge")), true);
    }
}

TEST_F(TimingKeysTest, NudgesStopAtZeroAndRefuseTooShortLines)
{
    const QStringList ids = loadLines({{0, 1000, "a"}, {40, 245, "b"}});
    editor().selectAll();
    // The selection keeps its spacing: the first line is already at 0.
    EXPECT_FALSE(editor().nudgeSelected(LinePart::whole, -1, true));
    // b would be 195 ms long: neither line changes.
    EXPECT_FALSE(editor().nudgeSelected(LinePart::end, -1, false));
    EXPECT_EQ(state().statusMessage, session->scope.read(appLocalizationsProvider)->setEdgeTooShort());
    EXPECT_EQ(timesMs(), (Times{{0, 1000}, {40, 245}}));
    // Each start stops at 0 on its own.
    ASSERT_TRUE(editor().nudgeSelected(LinePart::start, -1, true));
    EXPECT_EQ(timesMs(), (Times{{0, 1000}, {0, 245}}));
}

TEST_F(TimingKeysTest, ListeningPlaysAStretchOfTheLineAndStopsAtItsEnd)
{
    struct Case {
        ListenSpan span;
        qint64 from;
        qint64 until;
    };
    // The line runs from 2 s to 3.2 s; the stretches are 500 ms.
    const Case cases[] = {
        {ListenSpan::line, 2000, 3200},      {ListenSpan::beforeStart, 1500, 2000}, {ListenSpan::afterEnd, 3200, 3700},
        {ListenSpan::firstPart, 2000, 2500}, {ListenSpan::lastPart, 2700, 3200},    {ListenSpan::toEnd, 2930, 3200},
    };
    const QStringList ids = loadLines({{2000, 3200, "line"}});
    EXPECT_FALSE(editor().listen(ListenSpan::line, EditorController::defaultListenLength)); // no current line
    editor().select(ids[0]);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.span));
        editor().setPlayhead(ms(2930));
        ASSERT_TRUE(editor().listen(c.span, EditorController::defaultListenLength));
        EXPECT_TRUE(state().isPlaying);
        EXPECT_EQ(state().playhead, ms(c.from));
        // The clock runs on to the end and stops there, not a tick past it.
        session->clock->advance(std::chrono::milliseconds(c.until - c.from - 1));
        EXPECT_TRUE(state().isPlaying);
        session->clock->advance(100ms);
        EXPECT_FALSE(state().isPlaying);
        EXPECT_EQ(state().playhead, ms(c.until));
        session->clock->advance(1000ms);
        EXPECT_EQ(state().playhead, ms(c.until));
    }
    // Nothing to play after the line's end; before zero the stretch is cut.
    editor().setPlayhead(ms(3200));
    EXPECT_FALSE(editor().listen(ListenSpan::toEnd, EditorController::defaultListenLength));
    loadLines({{200, 1000, "early"}});
    editor().selectAll();
    ASSERT_TRUE(editor().listen(ListenSpan::beforeStart, EditorController::defaultListenLength));
    EXPECT_EQ(state().playhead, ms(0));
}

TEST_F(TimingKeysTest, WithAVideoTheStretchEndsOnThePlayersReportedTime)
{
    const QStringList ids = loadLines({{2000, 3200, "line"}});
    editor().select(ids[0]);
    editor().setVideoClock(true);
    editor().setPlayhead(ms(9000));
    ASSERT_TRUE(editor().listen(ListenSpan::beforeStart, EditorController::defaultListenLength));
    EXPECT_EQ(state().playhead, ms(1500));
    // No clock of its own: time passes only in the player's reports.
    session->clock->advance(2000ms);
    EXPECT_TRUE(state().isPlaying);
    EXPECT_EQ(state().playhead, ms(1500));
    // A late report of a frame from where the player was does not end the stretch.
    editor().setPlayhead(ms(9040));
    EXPECT_TRUE(state().isPlaying);
    for (const qint64 t : {1500, 1540, 1960}) {
        editor().setPlayhead(ms(t));
        EXPECT_TRUE(state().isPlaying) << t;
    }
    editor().setPlayhead(ms(2000));
    EXPECT_FALSE(state().isPlaying);
    EXPECT_EQ(state().playhead, ms(2000));

    // A pause ends the stretch: the next play runs on.
    ASSERT_TRUE(editor().listen(ListenSpan::line, EditorController::defaultListenLength));
    editor().setPlayhead(ms(2040));
    editor().togglePlay();
    editor().togglePlay();
    editor().setPlayhead(ms(3300));
    EXPECT_TRUE(state().isPlaying);
}

// Shift times over a scope and an edge, one step each; times never fall below zero and
// an edge never passes the other one, and the status counts the lines stopped so.
TEST_F(TimingKeysTest, ShiftTimesByScopeAndEdgeClampsAndIsOneStep)
{
    using Scope = EditorController::ShiftScope;
    const Times start = {{2000, 3000}, {4000, 5000}, {6000, 7000}};
    struct Case {
        const char* name;
        qint64 offset;
        Scope scope;
        LinePart part;
        Times expected;
        int stopped;
    };
    const Case cases[] = {
        {"all later", 500, Scope::all, LinePart::whole, {{2500, 3500}, {4500, 5500}, {6500, 7500}}, 0},
        {"-5 s clamps the first at zero with its length",
         -5000,
         Scope::all,
         LinePart::whole,
         {{0, 1000}, {0, 1000}, {1000, 2000}},
         2},
        {"selected only", 1000, Scope::selected, LinePart::whole, {{2000, 3000}, {5000, 6000}, {6000, 7000}}, 0},
        {"from the selected to the end",
         -1000,
         Scope::selectedToEnd,
         LinePart::whole,
         {{2000, 3000}, {3000, 4000}, {5000, 6000}},
         0},
        {"end only, stopped 10 ms after the start",
         -1500,
         Scope::all,
         LinePart::end,
         {{2000, 2010}, {4000, 4010}, {6000, 6010}},
         3},
        {"start only", 300, Scope::all, LinePart::start, {{2300, 3000}, {4300, 5000}, {6300, 7000}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList ids = loadLines({{2000, 3000, "a"}, {4000, 5000, "b"}, {6000, 7000, "c"}});
        session->clock->advance(std::chrono::seconds(2));
        editor().select(ids[1]);
        const qsizetype depth = history().state().past.size();
        editor().shiftTimes(ms(c.offset), c.scope, c.part);
        session->clock->advance(std::chrono::seconds(2));
        EXPECT_EQ(timesMs(), c.expected);
        EXPECT_EQ(state().statusMessage.has_value(), c.stopped > 0);
        if (c.stopped > 0) {
            EXPECT_TRUE(state().statusMessage->startsWith(QString::number(c.stopped) + u' '))
                << state().statusMessage->toStdString();
        }
        EXPECT_EQ(history().state().past.size(), depth + 1);
        editor().undo();
        EXPECT_EQ(timesMs(), start);
        editor().clearStatus();
    }
}

// Change frame rate scales every time; the inverse ratio gives the same centiseconds back.
TEST_F(TimingKeysTest, FrameRateChangeScalesAndRoundTripsToTheSameCentiseconds)
{
    QList<std::tuple<int, int, QString>> lines;
    for (int i = 0; i < 200; ++i) {
        lines.append({i * 7310 + 130, i * 7310 + 2470, QStringLiteral("line %1").arg(i)});
    }
    loadLines(lines);
    const QString before = AssGenerator::generate(*state().document);
    const double ratio = 25.0 / (24000.0 / 1001.0);
    editor().scaleTimes(ratio);
    EXPECT_EQ(timesMs().value(1), (std::pair<qint64, qint64>{qRound64(7440 * ratio), qRound64(9780 * ratio)}));
    editor().scaleTimes(1 / ratio);
    EXPECT_EQ(AssGenerator::generate(*state().document), before);
    editor().scaleTimes(-1); // refused: nothing changes
    EXPECT_EQ(AssGenerator::generate(*state().document), before);
}

// Sync applies a ratio and an offset to all lines or the selected ones as one step of the history.
TEST_F(TimingKeysTest, SyncMapsTheLinesInScopeAsOneStep)
{
    const QList<std::pair<qint64, qint64>> start{{2000, 3000}, {4000, 5000}, {6000, 7000}};
    TimeMapping m;
    m.ratio = 1.5;
    m.offset = ms(-3500);
    struct Case {
        const char* name;
        bool selectedOnly;
        QList<std::pair<qint64, qint64>> expected;
        int stopped;
    };
    const std::vector<Case> cases{
        // 2000 -> -500: starts at zero, keeps its 1.5 s.
        {"all", false, {{0, 1500}, {2500, 4000}, {5500, 7000}}, 1},
        {"selected only", true, {{2000, 3000}, {2500, 4000}, {6000, 7000}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList ids = loadLines({{2000, 3000, "a"}, {4000, 5000, "b"}, {6000, 7000, "c"}});
        session->clock->advance(std::chrono::seconds(2));
        editor().select(ids[1]);
        const qsizetype depth = history().state().past.size();
        EXPECT_EQ(editor().mapTimes(m, c.selectedOnly), c.selectedOnly ? 1 : 3);
        session->clock->advance(std::chrono::seconds(2));
        EXPECT_EQ(timesMs(), c.expected);
        EXPECT_EQ(state().statusMessage.has_value(), c.stopped > 0);
        EXPECT_EQ(history().state().past.size(), depth + 1);
        editor().undo();
        EXPECT_EQ(timesMs(), start);
        editor().clearStatus();
    }
    EXPECT_EQ(editor().mapTimes(TimeMapping{}, false), 0);
}
