// The gesture recogniser on its own: sequences of pointer events with chosen
// positions and times, a hand-driven clock, and the gestures it reports.

#include "features/timeline/timeline_gestures.h"
#include "history/scheduler.h"
#include "qt_printers.h"

#include <QRectF>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

// The overview strip above y 32; under it block a (100-400), block b (500-600) and
// the selected block s (700-800, grips 16 px wide), all between y 100 and 140.
TimelineHit hitAt(const QPointF& p)
{
    // Above y 32 lies the overview strip: the first field marks it, and no block part is hit.
    if (p.y() < 32) {
        return {true, BlockPart::none, {}};
    }
    // Outside the lane band nothing is hit, so the default TimelineHit is returned.
    if (p.y() < 100 || p.y() >= 140) {
        return {};
    }
    // Ranges are half-open, so x 400 already lies outside block a.
    const auto in = [&](double from, double to) { return p.x() >= from && p.x() < to; };
    if (in(100, 400)) {
        return {false, BlockPart::body, QStringLiteral("a")};
    }
    if (in(500, 600)) {
        return {false, BlockPart::body, QStringLiteral("b")};
    }
    // Block s splits into a 16 px start grip (700-716), a 68 px body and a 16 px end grip
    // (784-800).
    if (in(700, 716)) {
        return {false, BlockPart::startGrip, QStringLiteral("s")};
    }
    if (in(784, 800)) {
        return {false, BlockPart::endGrip, QStringLiteral("s")};
    }
    if (in(716, 784)) {
        return {false, BlockPart::body, QStringLiteral("s")};
    }
    // Gaps between blocks hit nothing, which is how a press at x 450 reaches the empty track.
    return {};
}

enum class Op { press, move, release, touchPress, touchMove, touchRelease, wait };

// One scripted input: a mouse or touch event at a point and time, or a wait that moves the manual
// clock.
struct Step {
    Op op;
    double x = 0;
    double y = 0;
    qint64 time = 0; // the event's time; for wait, how far the clock moves
    // Names the touch point a step belongs to; mouse steps ignore it.
    int finger = 1;
};

Step press(double x, double y, qint64 t)
{
    return {Op::press, x, y, t};
}
Step move(double x, double y, qint64 t)
{
    return {Op::move, x, y, t};
}
Step release(double x, double y, qint64 t)
{
    return {Op::release, x, y, t};
}
// A wait keeps its length in the time field, and its point is unused.
Step wait(qint64 ms)
{
    return {Op::wait, 0, 0, ms};
}
Step touch(Op op, int finger, double x, double y, qint64 t)
{
    return {op, x, y, t, finger};
}

// What a run leaves behind: the callbacks' log in call order, and whether the recogniser still
// reports a pinch at the end.
struct Played {
    QStringList log;
    bool pinching = false;
};

Played play(const std::vector<Step>& steps, bool scrolls = false, TimelineGestureSettings settings = {})
{
    // Each run gets its own manual clock, so timers such as the long press fire only on wait
    // steps. Event times come only from the steps' own stamps.
    auto clock = std::make_shared<ManualScheduler>();
    TimelineGestures gestures(clock, settings);
    Played run;
    QStringList& log = run.log;
    // Distances are rounded to whole pixels so the logs read like "scrub -5".
    const auto n = [](double v) { return QString::number(std::lround(v)); };
    TimelineGestureCallbacks cb;
    cb.hitAt = hitAt;
    // Only block s counts as selected, so its body and grips drag it, while a drag starting on a
    // or b scrubs instead.
    cb.blockSelected = [](const QString& id) -> std::optional<bool> { return id == QStringLiteral("s"); };
    // Captures the case's flag, so vertical drags either scroll the lanes or are not reported.
    cb.scrollsVertically = [scrolls] { return scrolls; };
    cb.onBlockPress = [&](const QString& id) { log << "press " + id; };
    cb.onOverviewPress = [&](double x) { log << "seek " + n(x); };
    cb.onOverviewDrag = [&](double x, bool first) { log << "overview " + n(x) + (first ? " first" : ""); };
    cb.onTap = [&](const QString& id) { log << "tap " + id; };
    cb.onDoubleTap = [&](const QString& id) { log << "double " + id; };
    cb.onTapEmpty = [&] { log << "empty"; };
    cb.onLongPress = [&](const QString& id) { log << "long " + id; };
    cb.onBlockDragStart = [&](const QString& id) { log << "drag " + id; };
    cb.onBlockMove = [&](double dx) { log << "move " + n(dx); };
    cb.onGripMove = [&](SubtitleEdge e, double dx) {
        log << QStringLiteral("grip %1 %2").arg(e == SubtitleEdge::start ? "start" : "end", n(dx));
    };
    cb.onLongPressMove = [&](double dx) { log << "held " + n(dx); };
    cb.onBlockGestureEnd = [&] { log << "end"; };
    cb.onScrubStart = [&] { log << "scrub"; };
    cb.onScrub = [&](double dx) { log << "scrub " + n(dx); };
    cb.onScrubEnd = [&](double vx) { log << "release " + n(vx); };
    cb.onVerticalScroll = [&](double dy) { log << "vscroll " + n(dy); };
    cb.onSecondTouch = [&] { log << "second finger"; };
    // The scale prints through QString::arg, so 2.0 reads "pinch 2".
    cb.onPinch = [&](double scale) { log << QStringLiteral("pinch %1").arg(scale); };
    gestures.setCallbacks(std::move(cb));
    for (const Step& s : steps) {
        const QPointF p(s.x, s.y);
        switch (s.op) {
        case Op::press:
            gestures.mousePress(p, s.time, false);
            break;
        case Op::move:
            gestures.mouseMove(p, s.time, false);
            break;
        case Op::release:
            gestures.mouseRelease(p, s.time, false);
            break;
        case Op::touchPress:
            gestures.touchPress(s.finger, p, s.time);
            break;
        case Op::touchMove:
            gestures.touchMove(s.finger, p, s.time);
            break;
        case Op::touchRelease:
            gestures.touchRelease(s.finger, p, s.time, false);
            break;
        case Op::wait:
            // Moving the clock lets due timers fire between events: in the long-press case nothing
            // fires after 499 ms, and the long press starts on the following 1 ms.
            clock->advance(std::chrono::milliseconds(s.time));
            break;
        }
    }
    // Read after the last step, so it reflects the recogniser's final state.
    run.pinching = gestures.pinching();
    return run;
}

struct Case {
    const char* name;
    std::vector<Step> steps;
    QStringList expected;
    bool scrolls = false;
};

TEST(TimelineGestures, EventSequencesAndWhatTheyMean)
{
    // The cases pin the defaults. A second press is a double tap up to 299 ms after the first
    // release (1030 to 1329), but not at 300 ms. A mouse drag begins at 5 px, since the move to
    // 146 is only 4 px away and nothing is logged; a touch drag begins at 19 px. Scrubs and
    // long-press moves report the offset from the press, while block, grip and vertical moves
    // report the step since the last event.
    const QList<Case> cases = {
        {"a tap on a block", {press(150, 120, 1000), release(150, 120, 1030)}, {"press a", "tap a"}},
        {"a tap on the empty track", {press(450, 120, 1000), release(452, 121, 1030)}, {"empty"}},
        {"two taps 220 ms from release to press, 20 px apart, make a double tap",
         {press(150, 120, 1000), release(150, 120, 1030), press(170, 120, 1250), release(170, 120, 1280)},
         {"press a", "tap a", "press a", "double a"}},
        {"a second press 1 ms inside the window",
         {press(150, 120, 1000), release(150, 120, 1030), press(150, 120, 1329), release(150, 120, 1340)},
         {"press a", "tap a", "press a", "double a"}},
        {"a second press just outside the window is another single tap",
         {press(150, 120, 1000), release(150, 120, 1030), press(150, 120, 1330), release(150, 120, 1340),
          press(150, 120, 1360), release(150, 120, 1370)},
         {"press a", "tap a", "press a", "tap a", "press a", "double a"}},
        {"taps more than 100 px apart are two taps",
         {press(110, 120, 1000), release(110, 120, 1030), press(250, 120, 1100), release(250, 120, 1130)},
         {"press a", "tap a", "press a", "tap a"}},
        {"taps on two blocks are two taps",
         {press(150, 120, 1000), release(150, 120, 1030), press(550, 120, 1100), release(550, 120, 1130)},
         {"press a", "tap a", "press b", "tap b"}},
        {"an event time before the tap's opens no window",
         {press(150, 120, 1000), release(150, 120, 1030), press(150, 120, 900), release(150, 120, 930)},
         {"press a", "tap a", "press a", "tap a"}},
        {"a press held still for the long-press delay",
         {press(150, 120, 1000), wait(499), move(152, 120, 1499), wait(1), move(156, 120, 1600), move(160, 125, 1700),
          release(160, 125, 1800)},
         {"press a", "long a", "held 6", "held 10", "end"}},
        {"a press released before the long-press delay is a tap",
         {press(150, 120, 1000), wait(499), release(150, 120, 1499)},
         {"press a", "tap a"}},
        {"a move stamped after the delay finds the long press begun when its timer is late",
         {press(150, 120, 1000), move(154, 120, 1600), release(154, 120, 1650)},
         {"press a", "long a", "held 4", "end"}},
        {"a mouse drag starts past 4 px and scrubs from the press",
         {press(150, 120, 1000), move(146, 120, 1016), move(145, 120, 1032), move(140, 120, 1048),
          release(140, 120, 1048)},
         {"press a", "scrub", "scrub -5", "scrub -10", "release -208"}},
        {"a touch drag starts past 18 px",
         {touch(Op::touchPress, 1, 450, 120, 1000), touch(Op::touchMove, 1, 468, 120, 1100),
          touch(Op::touchMove, 1, 469, 120, 1200), touch(Op::touchRelease, 1, 469, 120, 1400)},
         {"scrub", "scrub 19", "release 0"}},
        {"a selected block's body drags the block",
         {press(750, 120, 1000), move(760, 120, 1016), move(770, 121, 1032), release(770, 121, 1048)},
         {"press s", "drag s", "move 10", "move 10", "end"}},
        {"a grip drags its edge",
         {press(705, 120, 1000), move(695, 120, 1016), release(690, 120, 1032)},
         {"press s", "drag s", "grip start -10", "grip start -5", "end"}},
        {"a vertical drag scrolls the lanes when they overflow",
         {press(450, 120, 1000), move(450, 110, 1016), release(450, 100, 1032)},
         {"vscroll -10", "vscroll -10"},
         true},
        {"the overview strip seeks on press and scrubs on drag",
         {press(300, 10, 1000), move(302, 10, 1016), move(400, 10, 1032), move(500, 10, 1048), release(500, 10, 1064)},
         {"seek 300", "overview 400 first", "overview 500"}},
        {"a drag between two taps closes the window",
         {press(150, 120, 1000), release(150, 120, 1030), press(150, 120, 1050), move(170, 120, 1066),
          release(170, 120, 1200), press(150, 120, 1250), release(150, 120, 1260)},
         {"press a", "tap a", "press a", "scrub", "scrub 20", "release 0", "press a", "tap a"}},
        {"a second finger ends the tap and the long press",
         {touch(Op::touchPress, 1, 150, 120, 1000), touch(Op::touchPress, 2, 450, 120, 1050), wait(600),
          touch(Op::touchRelease, 1, 150, 120, 1700), touch(Op::touchRelease, 2, 450, 120, 1700)},
         {"press a", "second finger"}},
    };
    // Each log is compared whole, so an extra or missing callback fails the case. The mouse drag's
    // -208 equals -10 px over its 48 ms in px per second, and the touch release after 200 ms at
    // rest gives 0.
    for (const Case& c : cases) {
        EXPECT_EQ(play(c.steps, c.scrolls).log, c.expected) << c.name;
    }
}

TEST(TimelineGestures, TwoFingersPinchFromTheirFirstDistance)
{
    // Worked: the fingers start 100 px apart. Finger 2 moving to 500 makes the distance 200 px, a
    // scale of 2, and finger 1 joining it at 500 makes 0 px, a scale of 0. After finger 2 lifts,
    // finger 1's move logs nothing.
    const Played run = play({touch(Op::touchPress, 1, 300, 120, 1000), touch(Op::touchPress, 2, 400, 120, 1010),
                             touch(Op::touchMove, 2, 500, 120, 1050), touch(Op::touchMove, 1, 500, 120, 1100),
                             touch(Op::touchRelease, 2, 500, 120, 1150), touch(Op::touchMove, 1, 300, 120, 1200)});
    EXPECT_EQ(run.log, (QStringList{"press a", "second finger", "pinch 2", "pinch 0"}));
    EXPECT_TRUE(run.pinching); // until a press with no finger held
}

TEST(TimelineGestures, TheDistancesAndDelaysAreTheCallersToSet)
{
    TimelineGestureSettings slow;
    slow.tapWindow = 400ms;
    slow.longPress = 800ms;
    slow.mouseDragDistance = 10;
    const std::vector<Step> taps = {press(150, 120, 1000), release(150, 120, 1030), press(150, 120, 1380),
                                    release(150, 120, 1390)};
    EXPECT_EQ(play(taps).log, (QStringList{"press a", "tap a", "press a", "tap a"}));
    // Taps 350 ms apart (release at 1030, press at 1380) are two single taps by default, but a
    // double tap under a 400 ms window.
    EXPECT_EQ(play(taps, false, slow).log, (QStringList{"press a", "tap a", "press a", "double a"}));

    const std::vector<Step> hold = {press(450, 120, 1000), move(458, 120, 1016), move(461, 120, 1032)};
    EXPECT_EQ(play(hold).log, (QStringList{"scrub", "scrub 8", "scrub 11"}));
    // With the default threshold the drag begins at the 8 px move. At 10 px it waits for the 11 px
    // move, whose first report is already 11.
    EXPECT_EQ(play(hold, false, slow).log, (QStringList{"scrub", "scrub 11"}));

    const std::vector<Step> longPress = {press(150, 120, 1000), wait(700), release(150, 120, 1700)};
    EXPECT_EQ(play(longPress).log, (QStringList{"press a", "long a", "end"}));
    // A 700 ms hold is a long press by default, but only a tap when the delay is 800 ms.
    EXPECT_EQ(play(longPress, false, slow).log, (QStringList{"press a", "tap a"}));
}

} // namespace
