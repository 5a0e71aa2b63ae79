// The timeline's time geometry: the worked examples as tables.

#include "features/timeline/subtitle_block.h"
#include "features/timeline/timeline_index.h"
#include "features/timeline/timeline_layout.h"
#include "features/timeline/timeline_painters.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

// Duration counts microseconds, so ms(1500) is Duration(1'500'000).
Duration ms(qint64 v)
{
    return Duration(v * 1000);
}

// Builds events with ids e0, e1, ... in list order, each with the text "x", so tests can look
// lanes up by those ids.
AssEventList eventsMs(std::initializer_list<std::pair<qint64, qint64>> spans)
{
    AssEventList out;
    int n = 0;
    for (auto [s, e] : spans) {
        out.append(AssEvent::make(QStringLiteral("e%1").arg(n++), ms(s), ms(e), QStringLiteral("x")));
    }
    return out;
}

} // namespace

TEST(TimelineGeometry, TimeToXAndWindow)
{
    // The playhead time always sits at the horizontal centre, 400 of 800 px, whatever the scale.
    EXPECT_DOUBLE_EQ(timeToX(ms(5000), ms(5000), 123.0, 800), 400);
    // One second either side of the playhead at 80 px/s lands 80 px from the centre: 480 after it
    // and 320 before it.
    EXPECT_DOUBLE_EQ(timeToX(ms(6000), ms(5000), 80.0, 800), 480);
    EXPECT_DOUBLE_EQ(timeToX(ms(4000), ms(5000), 80.0, 800), 320);
    const TimeWindow atZero = visibleWindow(Duration(0), 80.0, 800);
    // 800 px at 80 px/s show 10 s centred on the playhead, so with the playhead at 0 s the window
    // reaches 5 s before zero.
    EXPECT_EQ(atZero, (TimeWindow{ms(-5000), ms(5000)}));
    // The text form prints the bounds in microseconds.
    EXPECT_EQ(atZero.toString(), QStringLiteral("TimeWindow(-5000000, 5000000)"));
    // Half of 1 px at 3 px/s is 166666.67 us: rounded.
    EXPECT_EQ(visibleWindow(ms(1000), 3.0, 1).end, Duration(1'166'667));
}

TEST(TimelineGeometry, RulerSteps)
{
    struct Case {
        double pxPerSecond;
        qint64 minorMs;
        qint64 majorMs;
    };
    // The scale 128 px/s switches the major step from 1000 to 500 ms, while 127.9 px/s keeps 1000
    // ms.
    const Case cases[] = {
        {80, 100, 1000},
        {400, 100, 500},
        {128, 100, 500},
        {127.9, 100, 1000},
        {10, 1000, 10000},
        {1, 10000, 120000},
        {0.01, 20 * 60000, 110 * 60000}, // both from the fallback
    };
    for (const Case& c : cases) {
        const RulerSteps s = rulerSteps(c.pxPerSecond);
        // The scale is streamed so that a failure names its row.
        EXPECT_EQ(s.minor, ms(c.minorMs)) << c.pxPerSecond;
        EXPECT_EQ(s.major, ms(c.majorMs)) << c.pxPerSecond;
    }
}

TEST(TimelineGeometry, TimeTexts)
{
    struct Case {
        QString got;
        QString want;
    };
    // For formatRulerLabel the first flag adds hours ("1:02:05") and the second adds a tenth
    // digit; without hours the minutes run past 60, so 4500 s prints "75:00". formatTimelineTime
    // clamps negative times to zero and truncates to hundredths. _fmtShort pads minutes to two
    // digits and drops the hour of 1:02:05.10.
    const Case cases[] = {
        {formatRulerLabel(ms(65500), false, true), QStringLiteral("1:05.5")},
        {formatRulerLabel(ms(3725000), true, false), QStringLiteral("1:02:05")},
        {formatRulerLabel(ms(4500000), false, false), QStringLiteral("75:00")},
        {formatRulerLabel(ms(0), false, false), QStringLiteral("0:00")},
        {formatTimelineTime(ms(-1000), false), QStringLiteral("0:00.00")},
        {formatTimelineTime(ms(65430), false), QStringLiteral("1:05.43")},
        {formatTimelineTime(Duration(65'439'999), false), QStringLiteral("1:05.43")}, // truncated, not rounded
        {formatTimelineTime(ms(3725400), true), QStringLiteral("1:02:05.40")},
        {_fmtShort(ms(3725100)), QStringLiteral("02:05.10")},
        {_fmtShort(ms(5000)), QStringLiteral("00:05.00")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(TimelineGeometry, FitAndProjectLength)
{
    // The cases fit the width divided by twice the length, clamped to 0.01..400 px/s. For example,
    // 800 / 240 s ≈ 3.333; a zero length gives the top value of 400, and 100 hours gives the floor
    // of 0.01.
    EXPECT_DOUBLE_EQ(fitPxPerSecond(Duration(0), 800), 400);
    EXPECT_NEAR(fitPxPerSecond(120s, 800), 3.3333, 1e-3);
    EXPECT_DOUBLE_EQ(fitPxPerSecond(std::chrono::hours(100), 100), 0.01);

    // With no events and no video the length is 120 s. Events alone give the last end plus 5 s in
    // any order: 10 s becomes 15 s and 8 s becomes 13 s. With a video, the longer of the video and
    // the last end counts, with no 5 s added.
    EXPECT_EQ(projectLength({}, std::nullopt), 120s);
    EXPECT_EQ(projectLength(eventsMs({{0, 10000}}), std::nullopt), 15s);
    EXPECT_EQ(projectLength(eventsMs({{0, 10000}}), Duration(30s)), 30s);
    EXPECT_EQ(projectLength(eventsMs({{0, 40000}}), Duration(30s)), 40s);
    EXPECT_EQ(projectLength({}, Duration(0)), 120s); // a zero duration counts as no video
    EXPECT_EQ(projectLength(eventsMs({{5000, 8000}, {0, 2000}}), std::nullopt), 13s);
}

TEST(TimelineGeometry, Lanes)
{
    const LaneLayout l = assignLanes(eventsMs({{0, 2000}, {1000, 3000}, {2000, 4000}}));
    // Worked: e1 (1-3 s) overlaps e0 (0-2 s), so it takes lane 1 and the count becomes 2.
    EXPECT_EQ(l.count, 2);
    EXPECT_EQ(l.lanes.value("e0"), 0);
    EXPECT_EQ(l.lanes.value("e1"), 1);
    EXPECT_EQ(l.lanes.value("e2"), 0); // starts exactly where e0 ends
    // An empty list gives the default layout.
    EXPECT_EQ(assignLanes({}), LaneLayout{});
    // Document order does not matter: packing goes by start.
    const LaneLayout r = assignLanes(eventsMs({{2000, 4000}, {1000, 3000}, {0, 2000}}));
    EXPECT_EQ(r.lanes.value("e2"), 0);
    EXPECT_EQ(r.lanes.value("e1"), 1);
    EXPECT_EQ(r.lanes.value("e0"), 0);
    // byPosition lists lanes in document order, here e0, e1, e2 stored as the reversed list.
    EXPECT_EQ(r.byPosition, (QList<int>{0, 1, 0}));
    // A repeated id has one lane, the one looked up by id: none by position.
    AssEventList repeated = eventsMs({{0, 2000}, {1000, 3000}});
    repeated.append(AssEvent::make(QStringLiteral("e0"), ms(1500), ms(2500), QString()));
    // Worked: the second e0 (1.5-2.5 s) overlaps the lines in lanes 0 and 1, so it takes lane 2,
    // and the shared id's entry holds that 2.
    const LaneLayout d = assignLanes(repeated);
    EXPECT_TRUE(d.byPosition.isEmpty());
    EXPECT_EQ(d.lanes.value("e0"), 2);
}

// Lanes, index and marks are kept only while every line keeps its id, place and times.
TEST(TimelineGeometry, SameTimesInPlace)
{
    const AssEventList before = eventsMs({{0, 2000}, {1000, 3000}, {2000, 4000}});
    // Copies the original list with one event swapped out, so each case differs from the original
    // in one way.
    auto with = [&](qsizetype i, AssEventPtr e) {
        AssEventList after = before;
        after.replace(i, std::move(e));
        return after;
    };
    AssEventList shorter = before;
    shorter.removeAt(2);
    AssEventList swapped = before;
    // The same events, ids and times, with only the first two trading places.
    swapped.replace(0, before.at(1));
    swapped.replace(1, before.at(0));
    // Only the text change keeps the result true; any change of start, end, id, count or order
    // makes it false.
    const struct {
        const char* name;
        AssEventList after;
        bool same;
    } cases[] = {
        {"identical", before, true},
        {"text", with(1, before.at(1)->copyWith({.text = QStringLiteral("other")})), true},
        {"start", with(1, before.at(1)->copyWith({.start = ms(1100)})), false},
        {"end", with(1, before.at(1)->copyWith({.end = ms(2900)})), false},
        {"id", with(1, AssEvent::make(QStringLiteral("x"), ms(1000), ms(3000), QString())), false},
        {"removed", shorter, false},
        {"reordered", swapped, false},
    };
    for (const auto& c : cases) {
        // The case name is streamed so that a failure names its row.
        EXPECT_EQ(sameTimesInPlace(before, c.after), c.same) << c.name;
    }
}

TEST(TimelineGeometry, IndexFindsExactlyTheOverlappingEvents)
{
    // Lanes from the packing, plus a frozen layout in which a long event overlaps others in lane 0.
    const AssEventList events =
        eventsMs({{0, 1000}, {500, 9000}, {2000, 3000}, {4000, 5000}, {8000, 8000}, {7000, 6000}});
    // The frozen layout has a count of 1 and no lane entries.
    LaneLayout frozen;
    frozen.count = 1;
    // The packed layout and the frozen one must both give the same answers, so the index cannot
    // assume that lanes are free of overlaps.
    for (const LaneLayout& layout : {assignLanes(events), frozen}) {
        const TimelineIndex index(events, layout);
        // Windows start every 250 ms from -1 s to 10 s, with lengths of 0, 0.1, 1.5 and 6 s. Each
        // answer is checked against a brute-force scan of all events.
        for (qint64 from = -1000; from <= 10000; from += 250) {
            for (qint64 len : {0, 100, 1500, 6000}) {
                std::vector<int> want;
                for (int i = 0; i < events.size(); ++i) {
                    // An end before the start counts as the start, so {7000, 6000} is treated as
                    // the single instant 7 s, like the zero-length line at 8 s.
                    const Duration end = std::max(events.at(i)->start, events.at(i)->end);
                    // Both bounds are inclusive: a line that only touches the window's edge is
                    // found.
                    if (events.at(i)->start <= ms(from + len) && end >= ms(from)) {
                        want.push_back(i);
                    }
                }
                // The index must return document positions in ascending order.
                EXPECT_EQ(index.overlapping(ms(from), ms(from + len)), want) << from << "+" << len;
            }
        }
    }
}

TEST(TimelineGeometry, BlockGeometry)
{
    // Worked: a 10 px block sits in the 32 px touch area with (32 - 10) / 2 = 11 px on each side,
    // and its grip is a third of its width.
    const BlockGeometry narrow = BlockGeometry::of(10, false);
    EXPECT_DOUBLE_EQ(narrow.pad, 11); // centred in a 32 px touch area
    EXPECT_DOUBLE_EQ(narrow.grip, 10.0 / 3);
    const BlockGeometry wide = BlockGeometry::of(200, true);
    // At 200 px the grip is 16 px. The padding follows the flag: 16 px with true and 0 px with
    // false.
    EXPECT_DOUBLE_EQ(wide.grip, 16);
    EXPECT_DOUBLE_EQ(wide.pad, 16);
    EXPECT_DOUBLE_EQ(BlockGeometry::of(200, false).pad, 0);
}

TEST(TimelineGeometry, RulerTicks)
{
    // 80 px/s over a 800 px ruler with the playhead at 10 s: ticks every 8 px, a label every second.
    const std::vector<RulerTick> ticks = rulerTicks(800, {ms(10000), 80.0, ms(60000)});
    ASSERT_FALSE(ticks.empty());
    // Minor ticks every 100 ms at 80 px/s lie 8 px apart.
    EXPECT_NEAR(ticks[1].x - ticks[0].x, 8.0, 1e-9);
    const auto majors = std::count_if(ticks.begin(), ticks.end(), [](const RulerTick& t) { return t.major; });
    EXPECT_EQ(majors, 11); // 5 s .. 15 s
    const auto label = std::find_if(ticks.begin(), ticks.end(), [](const RulerTick& t) { return t.major; });
    EXPECT_EQ(label->label, QStringLiteral("0:05"));
    // The window runs from 5 s to 15 s, so the first major tick lies at x 0 and reads "0:05".
    EXPECT_DOUBLE_EQ(label->x, 0);

    // Tenths from 128 px/s on.
    const auto fine = rulerTicks(800, {ms(10000), 128.0, ms(60000)});
    // At 128 px/s the majors fall every 500 ms, so each label carries one decimal point.
    EXPECT_EQ(std::find_if(fine.begin(), fine.end(), [](const RulerTick& t) { return t.major; })
                  ->label.count(QLatin1Char('.')),
              1);

    // Nothing before 0 or after the end.
    for (const RulerTick& t : rulerTicks(800, {ms(1000), 80.0, ms(2000)})) {
        // With the playhead at 1 s, time 0 sits at x 320 and the 2 s end at x 480; no tick may lie
        // outside that span.
        EXPECT_GE(t.x, timeToX(Duration(0), ms(1000), 80.0, 800));
        EXPECT_LE(t.x, timeToX(ms(2000), ms(1000), 80.0, 800));
    }
    // From 0 s to 2 s in 100 ms steps, with both ends included, gives 21 ticks.
    EXPECT_EQ(rulerTicks(800, {ms(1000), 80.0, ms(2000)}).size(), 21u);
}

// Each label stands just right of its tick in both directions: time runs left to
// right on the ruler even when the screen reads right to left.
TEST(TimelineGeometry, RulerLabelsSitRightOfTheirTicksInBothDirections)
{
    const TimelinePaintInputs in{ms(10000), 80.0, ms(60000)};
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // On a black image, any label ink shows up as bright pixels.
        QImage image(800, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        {
            // The painter lives in its own block so that it finishes before the pixels are read.
            QPainter painter(&image);
            painter.setLayoutDirection(direction);
            paintRuler(painter, QSizeF(800, 24), in);
        }
        for (const RulerTick& tick : rulerTicks(800, in)) {
            // Minor ticks have no label, and majors past 760 px are skipped because their label
            // would run off the 800 px image.
            if (!tick.major || tick.x > 760) {
                continue;
            }
            // Ink of the label in the 30 px right of the tick, on the label rows.
            int ink = 0;
            for (int y = 10; y < 24; ++y) {
                for (int x = int(tick.x) + 3; x < int(tick.x) + 30; ++x) {
                    // A pixel counts as ink when its grey level exceeds 60. More than 10 such
                    // pixels in the 27 by 14 px area mean a label is there.
                    ink += qGray(image.pixel(x, y)) > 60;
                }
            }
            EXPECT_GT(ink, 10) << tick.label.toStdString() << (direction == Qt::RightToLeft ? " rtl" : " ltr");
        }
    }
}
