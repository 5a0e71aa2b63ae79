// The timeline view on its own: what its gestures report, driven with mouse,
// wheel and touch events.

#include "timeline_test_support.h"

#include "common/playhead_value.h"
#include "features/timeline/subtitle_block.h"
#include "features/timeline/timeline_accessible.h"
#include "features/timeline/timeline_painters.h"
#include "features/timeline/timeline_view.h"
#include "l10n/lookup_app_localizations.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace lirenna;
using namespace lirenna::test;
using namespace std::chrono_literals;

namespace {

Duration ms(qint64 v)
{
    return Duration(v * 1000);
}

// A view 802 px wide (800 inside its border) whose callbacks are recorded; a scrub
// or seek moves the playhead as the pane does.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view =
            std::make_unique<TimelineView>(lookupAppLocalizations(AppLocale::fromTag(QStringLiteral("en"))), &playhead);
        view->resize(802, 200);
        TimelineViewCallbacks cb;
        cb.onScrub = [this](Duration t) {
            scrubs << t;
            playhead.setValue(t);
        };
        cb.onSeek = [this](Duration t) {
            seeks << t;
            playhead.setValue(t);
        };
        cb.onZoom = [this](double z) {
            zooms << z;
            TimelineViewInputs in = view->inputs();
            in.zoom = z;
            view->setInputs(in);
        };
        cb.onMoveBlock = [this](const QString& id, Duration d) {
            log << QStringLiteral("move %1 %2").arg(id).arg(d.count() / 1000);
            const AssEventPtr e = find(id);
            retime(id, e->start + d, e->end + d);
        };
        cb.onTapBlock = [this](const QString& id) { log << QStringLiteral("tap ") + id; };
        cb.onLongPressBlock = [this](const QString& id) { log << QStringLiteral("long ") + id; };
        cb.onTapEmpty = [this] { log << QStringLiteral("empty"); };
        cb.onEditBlock = [this](const QString& id) { log << QStringLiteral("edit ") + id; };
        cb.onRetimeBlock = [this](const QString& id, Duration s, Duration e) {
            log << QStringLiteral("retime %1 %2 %3").arg(id).arg(s.count() / 1000).arg(e.count() / 1000);
            retime(id, s, e);
        };
        cb.onGestureStart = [this] { log << QStringLiteral("start"); };
        cb.onGestureEnd = [this] { log << QStringLiteral("end"); };
        view->setCallbacks(std::move(cb));
        view->show();
    }

    void setEvents(QList<std::tuple<QString, qint64, qint64>> spans, QSet<QString> selected = {}, Duration length = 60s)
    {
        TimelineViewInputs in;
        for (const auto& [id, s, e] : spans) {
            in.events.append(AssEvent::make(id, ms(s), ms(e), QStringLiteral("line ") + id));
        }
        in.length = length;
        in.zoom = 80;
        in.selectedIds = std::move(selected);
        view->setInputs(in);
    }

    // What the editor would do: a new list with the line's times replaced.
    void retime(const QString& id, Duration start, Duration end)
    {
        TimelineViewInputs in = view->inputs();
        AssEventList events;
        for (const auto& e : in.events) {
            AssEvent::Changes c;
            c.start = start;
            c.end = end;
            events.append(e->id == id ? e->copyWith(c) : e);
        }
        in.events = events;
        view->setInputs(in);
    }
    AssEventPtr find(const QString& id)
    {
        for (const auto& e : view->inputs().events) {
            if (e->id == id) {
                return e;
            }
        }
        return nullptr;
    }
    std::pair<qint64, qint64> timesOf(const QString& id)
    {
        const AssEventPtr e = find(id);
        return {e->start.count() / 1000, e->end.count() / 1000};
    }

    QPointF centreOf(const QString& id) { return view->blockRect(id).value().center(); }
    QPointF emptyTrackPoint() { return QPointF(view->trackRect().left() + 20, view->trackRect().bottom() - 5); }

    PlayheadValue playhead;
    std::unique_ptr<TimelineView> view;
    QList<Duration> scrubs;
    QList<Duration> seeks;
    QList<double> zooms;
    QStringList log;
};

TEST_F(ViewTest, WheelScrubsAndControlWheelZoomsWithinClamps)
{
    setEvents({{"a", 0, 2000}});
    playhead.setValue(10s);
    // One notch down is 50 px of scroll: 625 ms forward at 80 px/s.
    wheel(view.get(), QPointF(100, 100), QPoint(0, -120));
    EXPECT_EQ(playhead.value(), ms(10625));
    // A touchpad's pixel delta is taken as it is; the larger axis wins.
    wheel(view.get(), QPointF(100, 100), QPoint(), Qt::NoModifier, QPoint(-80, 8));
    EXPECT_EQ(playhead.value(), ms(11625));

    // Control + wheel up by 300 px multiplies the zoom by e.
    wheel(view.get(), QPointF(100, 100), QPoint(0, 720), Qt::ControlModifier);
    ASSERT_EQ(zooms.size(), 1);
    EXPECT_NEAR(zooms.last(), 80 * std::exp(1.0), 1e-9);
    EXPECT_EQ(playhead.value(), ms(11625)); // zooming keeps the playhead where it is, at the centre
    wheel(view.get(), QPointF(100, 100), QPoint(0, 720 * 3), Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(zooms.last(), 400); // the upper clamp
    // Zooming out never goes below the fit zoom: 800 / (2 * 60) px/s.
    wheel(view.get(), QPointF(100, 100), QPoint(0, -720 * 10), Qt::ControlModifier);
    EXPECT_NEAR(zooms.last(), 800.0 / 120.0, 1e-9);
}

TEST_F(ViewTest, DragScrubsAgainstTheDragAndNeverLeavesTheProject)
{
    setEvents({{"a", 0, 2000}});
    playhead.setValue(10s);
    // 80 px to the left at 80 px/s: one second forward; slow, so no fling.
    const QPointF from = emptyTrackPoint() + QPointF(200, 0);
    drag(view.get(), from, from - QPointF(80, 0), 1000, 4, 200);
    EXPECT_EQ(playhead.value(), 11s);
    EXPECT_FALSE(view->isFlinging());
    // Far to the right: stops at 0.
    playhead.setValue(5s);
    drag(view.get(), from, from + QPointF(600, 0), 10000, 5, 200);
    EXPECT_EQ(playhead.value(), Duration(0));
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
}

TEST_F(ViewTest, FlingFollowsTheFrictionAndStopsAtTheEndsOrWhenSomeoneElseMoves)
{
    setEvents({{"a", 0, 2000}});
    playhead.setValue(30s);
    const QPointF from = emptyTrackPoint() + QPointF(300, 0);
    // A release under 50 px/s: no fling (4 px in 100 ms is 40 px/s).
    sendMouse(view.get(), QEvent::MouseButtonPress, from, 1000);
    sendMouse(view.get(), QEvent::MouseMove, from - QPointF(20, 0), 1100);
    sendMouse(view.get(), QEvent::MouseMove, from - QPointF(24, 0), 1200);
    sendMouse(view.get(), QEvent::MouseButtonRelease, from - QPointF(24, 0), 1200);
    EXPECT_FALSE(view->isFlinging());

    // 800 px/s to the left: the fling moves forward, P + V (0.135^tau - 1) / ln 0.135.
    playhead.setValue(30s);
    drag(view.get(), from, from - QPointF(80, 0), 2000, 8, 10);
    ASSERT_TRUE(view->isFlinging());
    const Duration p = playhead.value();
    view->_tickFlingAt(0.5);
    const double expected = seconds(p) + 10.0 * (std::pow(0.135, 0.5) - 1) / std::log(0.135);
    EXPECT_NEAR(seconds(playhead.value()), expected, 1e-6);
    // Someone else moves the playhead: the fling stops without touching it.
    playhead.setValue(20s);
    view->_tickFlingAt(0.6);
    EXPECT_FALSE(view->isFlinging());
    EXPECT_EQ(playhead.value(), 20s);

    // A fast fling towards the end stops there.
    playhead.setValue(58s);
    drag(view.get(), from, from - QPointF(80, 0), 5000, 16, 5);
    ASSERT_TRUE(view->isFlinging());
    view->_tickFlingAt(3.0);
    EXPECT_EQ(playhead.value(), 60s);
    EXPECT_FALSE(view->isFlinging());
    // A press stops a fling.
    playhead.setValue(30s);
    drag(view.get(), from, from - QPointF(80, 0), 9000, 8, 10);
    ASSERT_TRUE(view->isFlinging());
    sendMouse(view.get(), QEvent::MouseButtonPress, from, 9500);
    EXPECT_FALSE(view->isFlinging());
    sendMouse(view.get(), QEvent::MouseButtonRelease, from, 9510);
}

TEST_F(ViewTest, TapsDoubleTapsAndEmptyTaps)
{
    setEvents({{"a", 0, 2000}, {"b", 3000, 5000}});
    playhead.setValue(2s);
    const QPointF a = centreOf("a");
    // The events' own times decide, not the wall clock.
    click(view.get(), a, 1000);
    click(view.get(), a + QPointF(20, 0), 1250);
    EXPECT_EQ(log, (QStringList{"tap a", "long a", "edit a"}));

    log.clear();
    click(view.get(), a, 2000);
    click(view.get(), a, 2350);
    EXPECT_EQ(log, (QStringList{"tap a", "tap a"}));

    log.clear();
    click(view.get(), a, 3000);
    click(view.get(), centreOf("b"), 3100);
    EXPECT_EQ(log, (QStringList{"tap a", "tap b"}));

    log.clear();
    click(view.get(), emptyTrackPoint(), 4000);
    EXPECT_EQ(log, (QStringList{"empty"}));
}

TEST_F(ViewTest, SelectedBlockDragsInStepsAsOneGesture)
{
    setEvents({{"a", 9000, 11000}, {"b", 12000, 13000}}, {"a"});
    playhead.setValue(10s);
    const QPointF a = centreOf("a");
    // 79 px right at 80 px/s: nine 100 ms steps, 7 px left over.
    drag(view.get(), a, a + QPointF(79, 0), 1000, 3);
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log.first(), "start");
    EXPECT_EQ(log.last(), "end");
    qint64 total = 0;
    for (const QString& entry : log.mid(1, log.size() - 2)) {
        ASSERT_TRUE(entry.startsWith("move a ")) << entry.toStdString();
        total += entry.section(' ', 2).toLongLong();
    }
    EXPECT_EQ(total, 900);
    EXPECT_EQ(playhead.value(), 10s); // a block drag does not scrub

    // An unselected block takes no horizontal drag: it scrubs.
    log.clear();
    const QPointF b = centreOf("b");
    drag(view.get(), b, b - QPointF(40, 0), 2000, 4, 200);
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
    EXPECT_EQ(playhead.value(), ms(10500));
}

TEST_F(ViewTest, LongPressMovesAnUnselectedBlock)
{
    setEvents({{"a", 9000, 11000}});
    playhead.setValue(10s);
    const QPointF a = centreOf("a");
    sendMouse(view.get(), QEvent::MouseButtonPress, a, 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.isEmpty(); }, TimelineView::longPressMs * 10));
    for (int i = 1; i <= 8; ++i) {
        sendMouse(view.get(), QEvent::MouseMove, a + QPointF(i * 2, 0), 2000 + i * 16);
    }
    sendMouse(view.get(), QEvent::MouseButtonRelease, a + QPointF(16, 0), 2200);
    EXPECT_EQ(log, (QStringList{"long a", "start", "move a 100", "move a 100", "end"}));
}

TEST_F(ViewTest, GripsResizeWithTheRememberedEdge)
{
    // A 1 s line; its end grip dragged 2 s left, then 1.5 s back.
    setEvents({{"a", 9500, 10500}}, {"a"});
    playhead.setValue(10s);
    const QPointF end = view->gripRect("a", SubtitleEdge::end)->center();
    sendMouse(view.get(), QEvent::MouseButtonPress, end, 1000);
    ulong t = moveMouse(view.get(), end, end - QPointF(160, 0), 1000, 10);
    EXPECT_EQ(timesOf("a"), std::make_pair(qint64(9500), qint64(9700))); // never shorter than 200 ms
    t = moveMouse(view.get(), end - QPointF(160, 0), end - QPointF(40, 0), t, 10);
    sendMouse(view.get(), QEvent::MouseButtonRelease, end - QPointF(40, 0), t);
    // The remembered edge was at 8.5 s; 1.5 s back puts it at 10 s, where the pointer is.
    EXPECT_EQ(timesOf("a"), std::make_pair(qint64(9500), qint64(10000)));
    EXPECT_EQ(log.count("start"), 1);
    EXPECT_EQ(log.last(), "end");

    // The start grip dragged before time 0 stops at 0.
    log.clear();
    setEvents({{"c", 500, 2000}}, {"c"});
    playhead.setValue(1s);
    const QPointF start = view->gripRect("c", SubtitleEdge::start)->center();
    drag(view.get(), start, start - QPointF(200, 0), 3000, 10);
    EXPECT_EQ(timesOf("c"), std::make_pair(qint64(0), qint64(2000)));
    EXPECT_EQ(log.first(), "start");
    EXPECT_EQ(log.last(), "end");
}

TEST_F(ViewTest, LanesStayPutDuringADragAndRepackAfterIt)
{
    // b overlaps a, so it sits in lane 1; dragged clear of a it stays there until released.
    setEvents({{"a", 9000, 10000}, {"b", 9500, 10500}}, {"b"});
    playhead.setValue(10s);
    const double lane1 = view->blockRect("b")->top();
    const QPointF b = centreOf("b");
    const ulong t = drag(view.get(), b, b + QPointF(120, 0), 1000, 4, 16, false);
    EXPECT_EQ(timesOf("b"), std::make_pair(qint64(11000), qint64(12000)));
    EXPECT_DOUBLE_EQ(view->blockRect("b")->top(), lane1);
    sendMouse(view.get(), QEvent::MouseButtonRelease, b + QPointF(120, 0), t);
    EXPECT_LT(view->blockRect("b")->top(), lane1);
    EXPECT_DOUBLE_EQ(view->blockRect("b")->top(), view->blockRect("a")->top());
}

TEST_F(ViewTest, ABlockDeletedMidDragEndsItsGestureOnce)
{
    setEvents({{"a", 9000, 11000}, {"b", 12000, 13000}}, {"a"});
    playhead.setValue(10s);
    const QPointF a = centreOf("a");
    const ulong t = drag(view.get(), a, a + QPointF(20, 0), 1000, 4, 16, false);
    ASSERT_EQ(log.first(), "start");
    // The line goes away (deleted elsewhere) while the pointer still holds it.
    TimelineViewInputs in = view->inputs();
    AssEventList rest;
    rest.append(find("b"));
    in.events = rest;
    view->setInputs(in);
    EXPECT_EQ(log.count("end"), 0); // deferred until the current event is handled
    QCoreApplication::processEvents();
    EXPECT_EQ(log.count("end"), 1);
    moveMouse(view.get(), a + QPointF(20, 0), a + QPointF(60, 0), t);
    sendMouse(view.get(), QEvent::MouseButtonRelease, a + QPointF(60, 0), t + 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.count("start"), 1);
    EXPECT_EQ(log.count("end"), 1);
}

TEST_F(ViewTest, PinchZoomsAndBlocksScrubbingUntilAllFingersLift)
{
    setEvents({{"a", 9000, 11000}}, {"a"});
    playhead.setValue(30s);
    Touch touch;
    const QPointF p0 = emptyTrackPoint() + QPointF(300, -10);
    const QPointF p1 = p0 + QPointF(100, 0);
    touch.send(view.get(), QEvent::TouchBegin, {{1, QEventPoint::Pressed, p0}}, 1000);
    touch.send(view.get(), QEvent::TouchUpdate, {{1, QEventPoint::Stationary, p0}, {2, QEventPoint::Pressed, p1}},
               1010);
    EXPECT_TRUE(view->isPinching());
    // Fingers apart to twice the distance: twice the zoom; the first finger's move does not scrub.
    touch.send(view.get(), QEvent::TouchUpdate,
               {{1, QEventPoint::Updated, p0 - QPointF(50, 0)}, {2, QEventPoint::Updated, p1 + QPointF(50, 0)}}, 1050);
    ASSERT_FALSE(zooms.isEmpty());
    EXPECT_NEAR(zooms.last(), 160, 1e-9);
    EXPECT_EQ(playhead.value(), 30s);
    // One finger lifts, the other keeps dragging: still no scrubbing.
    touch.send(view.get(), QEvent::TouchUpdate,
               {{1, QEventPoint::Stationary, p0 - QPointF(50, 0)}, {2, QEventPoint::Released, p1 + QPointF(50, 0)}},
               1100);
    touch.send(view.get(), QEvent::TouchUpdate, {{1, QEventPoint::Updated, p0 - QPointF(150, 0)}}, 1150);
    touch.send(view.get(), QEvent::TouchEnd, {{1, QEventPoint::Released, p0 - QPointF(150, 0)}}, 1200);
    EXPECT_EQ(playhead.value(), 30s);
    EXPECT_TRUE(scrubs.isEmpty());
    // After all fingers lifted, a new one-finger drag scrubs again.
    touch.send(view.get(), QEvent::TouchBegin, {{3, QEventPoint::Pressed, p0}}, 2000);
    touch.send(view.get(), QEvent::TouchUpdate, {{3, QEventPoint::Updated, p0 - QPointF(40, 0)}}, 2300);
    touch.send(view.get(), QEvent::TouchUpdate, {{3, QEventPoint::Updated, p0 - QPointF(80, 0)}}, 2600);
    touch.send(view.get(), QEvent::TouchEnd, {{3, QEventPoint::Released, p0 - QPointF(80, 0)}}, 2600);
    EXPECT_FALSE(scrubs.isEmpty());
    EXPECT_GT(playhead.value(), 30s);
}

TEST_F(ViewTest, NoBlockGestureDuringAPinch)
{
    setEvents({{"a", 9000, 11000}}, {"a"});
    playhead.setValue(10s);
    Touch touch;
    const QPointF a = centreOf("a");
    const QPointF other = emptyTrackPoint() + QPointF(600, 0);
    // First finger on the selected block, starts dragging it; a second finger ends that gesture.
    touch.send(view.get(), QEvent::TouchBegin, {{1, QEventPoint::Pressed, a}}, 1000);
    touch.send(view.get(), QEvent::TouchUpdate, {{1, QEventPoint::Updated, a + QPointF(30, 0)}}, 1050);
    EXPECT_EQ(log.first(), "start");
    touch.send(view.get(), QEvent::TouchUpdate,
               {{1, QEventPoint::Stationary, a + QPointF(30, 0)}, {2, QEventPoint::Pressed, other}}, 1100);
    EXPECT_EQ(log.last(), "end");
    const qsizetype before = log.size();
    touch.send(view.get(), QEvent::TouchUpdate,
               {{1, QEventPoint::Updated, a + QPointF(90, 0)}, {2, QEventPoint::Stationary, other}}, 1150);
    touch.send(view.get(), QEvent::TouchUpdate,
               {{1, QEventPoint::Released, a + QPointF(90, 0)}, {2, QEventPoint::Stationary, other}}, 1200);
    touch.send(view.get(), QEvent::TouchEnd, {{2, QEventPoint::Released, other}}, 1250);
    EXPECT_EQ(log.size(), before) << log.join(", ").toStdString();
    EXPECT_EQ(log.count("start"), 1);
    EXPECT_EQ(log.count("end"), 1);
}

TEST_F(ViewTest, OverviewPressSeeksAndDragScrubs)
{
    setEvents({{"a", 0, 2000}});
    const QRectF strip = view->overviewRect();
    sendMouse(view.get(), QEvent::MouseButtonPress, QPointF(strip.left() + 400, strip.center().y()), 1000);
    EXPECT_EQ(seeks, (QList<Duration>{30s}));
    EXPECT_TRUE(scrubs.isEmpty());
    sendMouse(view.get(), QEvent::MouseMove, QPointF(strip.left() + 600, strip.center().y()), 1100);
    sendMouse(view.get(), QEvent::MouseButtonRelease, QPointF(strip.left() + 600, strip.center().y()), 1100);
    EXPECT_EQ(playhead.value(), 45s);
    EXPECT_FALSE(scrubs.isEmpty());
}

TEST_F(ViewTest, RulerClickSeeksThereAndTheHandleDragsWithoutAJump)
{
    setEvents({{"a", 0, 2000}});
    playhead.setValue(10s);
    const QRectF ruler = view->rulerRect();
    const double centre = ruler.center().x();
    // Below the handle, 80 px right of the playhead at 80 px/s: one second later.
    const QPointF at(centre + 80, ruler.bottom() - 3);
    sendMouse(view.get(), QEvent::MouseButtonPress, at, 1000);
    EXPECT_EQ(seeks, (QList<Duration>{11s}));
    // Dragging on keeps the time under the pointer where it was at the press.
    moveMouse(view.get(), at, at - QPointF(160, 0), 1000, 10);
    sendMouse(view.get(), QEvent::MouseButtonRelease, at - QPointF(160, 0), 1200);
    EXPECT_EQ(playhead.value(), 9s);
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString(); // no tap on empty track

    // The handle (the time label at the top) follows the pointer from where it was grabbed.
    seeks.clear();
    const QPointF handle(centre + 5, ruler.top() + 6);
    sendMouse(view.get(), QEvent::MouseButtonPress, handle, 2000);
    EXPECT_TRUE(seeks.isEmpty());
    EXPECT_EQ(playhead.value(), 9s);
    const ulong t = moveMouse(view.get(), handle, handle + QPointF(40, 0), 2000, 10);
    sendMouse(view.get(), QEvent::MouseButtonRelease, handle + QPointF(40, 0), t);
    EXPECT_EQ(playhead.value(), ms(9500));
}

TEST_F(ViewTest, ControlClickTogglesAndShiftClickExtends)
{
    setEvents({{"a", 9000, 10000}, {"b", 10500, 11000}});
    playhead.setValue(10s);
    QList<std::tuple<Qt::KeyboardModifiers, QString, QString>> cases{
        {Qt::NoModifier, "a", "tap a"},
        {Qt::ControlModifier, "a", "toggle a"},
        {Qt::ShiftModifier, "b", "extend b"},
        {Qt::ControlModifier | Qt::ShiftModifier, "b", "toggle b"},
    };
    TimelineViewCallbacks cb;
    cb.onTapBlock = [this](const QString& id) { log << "tap " + id; };
    cb.onToggleBlock = [this](const QString& id) { log << "toggle " + id; };
    cb.onExtendToBlock = [this](const QString& id) { log << "extend " + id; };
    view->setCallbacks(cb);
    for (const auto& [mods, id, expected] : cases) {
        log.clear();
        QTest::mouseClick(view.get(), Qt::LeftButton, mods, centreOf(id).toPoint());
        EXPECT_EQ(log, QStringList{expected});
    }
}

TEST_F(ViewTest, ASelectedBlocksGripsWinOverATinyNeighbour)
{
    // Tiny neighbours touching the selected line's edges, in its lane.
    setEvents({{"before", 8950, 9000}, {"a", 9000, 10000}, {"after", 10000, 10050}}, {"a"});
    playhead.setValue(10s);
    for (const SubtitleEdge edge : {SubtitleEdge::start, SubtitleEdge::end}) {
        const QRectF grip = view->gripRect("a", edge).value();
        for (const QPointF p : {grip.center(), QPointF(grip.left() + 1, grip.center().y()),
                                QPointF(grip.right() - 1, grip.center().y())}) {
            QString id;
            EXPECT_EQ(view->hitTest(p, &id), edge == SubtitleEdge::start ? BlockPart::startGrip : BlockPart::endGrip);
            EXPECT_EQ(id, "a");
        }
    }
    // Past the grip the neighbour is still there to take the pointer.
    QString id;
    EXPECT_EQ(view->hitTest(view->blockRect("after")->topRight() + QPointF(-1, 2), &id), BlockPart::body);
    EXPECT_EQ(id, "after");
}

// The overview's marks show how much of each column's time lines cover: ten
// thousand short lines are no brighter than one long line, and a gap stays dark.
TEST(TimelineOverview, MarksShowDensityNotAPileOfBlocks)
{
    const Duration length = std::chrono::hours(2);
    AssEventList dense;
    // 0.4 s lines every 0.72 s in the first hour only.
    for (int i = 0; i < 5000; ++i) {
        dense.append(AssEvent::make(QString::number(i), ms(i * 720), ms(i * 720 + 400), QStringLiteral("x")));
    }
    AssEventList one{AssEvent::make(QStringLiteral("long"), Duration(0), length, QStringLiteral("x"))};
    const QSize size(800, 8);
    OverviewMarks denseMarks;
    OverviewMarks oneMarks;
    const QImage denseImage = denseMarks.picture(dense, length, size, 1);
    const QImage oneImage = oneMarks.picture(one, length, size, 1);
    const int full = qAlpha(oneImage.pixel(200, 4));
    ASSERT_GT(full, 0);
    for (int x : {10, 100, 200, 390}) {
        const int a = qAlpha(denseImage.pixel(x, 4));
        EXPECT_GT(a, full / 3) << x; // lines there: visible
        EXPECT_LT(a, full) << x; // about half covered: less than full
    }
    for (int x : {410, 600, 790}) {
        EXPECT_EQ(qAlpha(denseImage.pixel(x, 4)), 0) << x; // the second hour is empty
    }
    // One short line far from any other still marks its column.
    AssEventList lone{AssEvent::make(QStringLiteral("a"), std::chrono::minutes(30), std::chrono::minutes(30) + 1s,
                                     QStringLiteral("x"))};
    OverviewMarks loneMarks;
    EXPECT_GT(qAlpha(loneMarks.picture(lone, length, size, 1).pixel(200, 4)), full / 3);
}

TEST_F(ViewTest, TwoLanesFitAtTheMinimumHeight)
{
    setEvents({{"a", 9000, 11000}, {"b", 9500, 10500}});
    playhead.setValue(10s);
    view->resize(802, view->minimumHeight());
    ASSERT_EQ(view->laneCount(), 2);
    EXPECT_TRUE(view->trackRect().contains(view->blockRect("a").value()));
    EXPECT_TRUE(view->trackRect().contains(view->blockRect("b").value()));
    EXPECT_GE(view->minimumHeight(), TimelineView::minimumHeightFor(false));
    EXPECT_GT(TimelineView::minimumHeightFor(true), TimelineView::minimumHeightFor(false));
}

TEST_F(ViewTest, PlayheadStepsRebuildNothingWithinAPage)
{
    QList<std::tuple<QString, qint64, qint64>> spans;
    for (int i = 0; i < 200; ++i) {
        spans.append({QStringLiteral("e%1").arg(i), i * 500, i * 500 + 400});
    }
    setEvents(spans, {}, 120s);
    playhead.setValue(Duration(0));
    const int rebuilds = view->rebuildCount();
    const int marks = view->overviewMarks().recordings();
    for (int i = 1; i <= 30; ++i) {
        playhead.setValue(ms(i * 33)); // one second of 30 fps frames stays in the first page (10 s)
        view->grab();
    }
    EXPECT_EQ(view->rebuildCount(), rebuilds);
    EXPECT_EQ(view->overviewMarks().recordings(), std::max(marks, 1));
    // Crossing into the next page rebuilds once.
    playhead.setValue(ms(10500));
    EXPECT_EQ(view->rebuildCount(), rebuilds + 1);
    // Only blocks near the three pages are built.
    EXPECT_LT(view->builtBlockIds().size(), 70);
    // An edit makes the marks anew.
    setEvents(spans.mid(1), {}, 120s);
    view->grab();
    EXPECT_EQ(view->overviewMarks().recordings(), std::max(marks, 1) + 1);
    // A text change keeps every time: the marks stay.
    TimelineViewInputs in = view->inputs();
    in.events.replace(3, in.events.at(3)->copyWith({.text = QStringLiteral("new words")}));
    view->setInputs(in);
    view->grab();
    EXPECT_EQ(view->overviewMarks().recordings(), std::max(marks, 1) + 1);
    // A retimed line draws them again.
    retime(in.events.at(3)->id, ms(2000), ms(2300));
    view->grab();
    EXPECT_EQ(view->overviewMarks().recordings(), std::max(marks, 1) + 2);
}

TEST_F(ViewTest, BlocksAndGripsAreAccessibleChildren)
{
    setEvents({{"a", 9000, 11000}, {"b", 12000, 12000}}, {"a"});
    playhead.setValue(10s);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Slider);
    EXPECT_EQ(iface->text(QAccessible::Name), "Playhead position");
    EXPECT_EQ(iface->text(QAccessible::Value), "0:10.00");
    ASSERT_EQ(iface->childCount(), 3);
    EXPECT_EQ(iface->child(0)->text(QAccessible::Name), "Project overview");
    QAccessibleInterface* a = iface->child(1);
    EXPECT_EQ(timelineItemKey(a), "timeline-block-a");
    EXPECT_EQ(a->text(QAccessible::Name), "line a");
    EXPECT_EQ(a->text(QAccessible::Value), "00:09.00 - 00:11.00 selected");
    EXPECT_EQ(a->text(QAccessible::Description), "00:09.00 → 00:11.00 • Tap to select, press and hold to move");
    ASSERT_EQ(a->childCount(), 2);
    EXPECT_EQ(timelineItemKey(a->child(0)), "resize-start");
    EXPECT_EQ(timelineItemKey(a->child(1)), "resize-end");
    QAccessibleInterface* b = iface->child(2);
    EXPECT_EQ(b->childCount(), 0);
    EXPECT_EQ(b->rect().width(), 32); // a zero-length line: 2 px wide, 32 px to the pointer
    // Pressing a block through accessibility taps it; increase seeks one major step.
    b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(log, (QStringList{"tap b"}));
    iface->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(seeks, (QList<Duration>{11s}));
}

} // namespace
