/*
 * Turns timeline geometry and time values into numbers and texts: time to x around the centred
 * playhead, the visible window, ruler step sizes, clock formats, the fitting zoom, the project
 * length, first-fit lane packing and a check that an edit left event times alone. Duration counts
 * are microseconds, as seconds() divides them by 1e6. Nothing here keeps state; the painters
 * combine these results.
 */
#include "features/timeline/timeline_layout.h"

#include <QColor>
#include <QPainter>
#include <QSizeF>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace lirenna {

namespace {

// Tick spacings in milliseconds, smallest first, so the first that passes is the finest.
constexpr std::array<qint64, 12> stepTableMs{100,   500,   1000,  2000,   5000,   10000,
                                             15000, 30000, 60000, 120000, 300000, 600000};

// Returns the first table step that is a multiple of multipleOf and spans at least minPx on
// screen.
qint64 pickStepMs(double pxPerSecond, double minPx, qint64 multipleOf = 1)
{
    for (qint64 s : stepTableMs) {
        if (s % multipleOf == 0 && static_cast<double>(s) / 1000.0 * pxPerSecond >= minPx) {
            return s;
        }
    }
    // Beyond the table, rounds up to whole 600000 ms blocks, which any table step divides: at 0.01
    // px/s and 64 px, ceil(10.67) gives 11 blocks, 6600000 ms.
    const double blocks = std::ceil(minPx / pxPerSecond * 1000.0 / 600000.0);
    return 600000 * std::max<qint64>(1, static_cast<qint64>(blocks));
}

QString twoDigits(qint64 v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

QString TimeWindow::toString() const
{
    return QStringLiteral("TimeWindow(%1, %2)").arg(start.count()).arg(end.count());
}

double timeToX(Duration t, Duration center, double pxPerSecond, double width)
{
    // The centre time lands at width / 2: t 12 s, centre 10 s, 100 px/s, width 800 gives 200 + 400
    // = 600.
    return seconds(t - center) * pxPerSecond + width / 2.0;
}

TimeWindow visibleWindow(Duration center, double pxPerSecond, double width)
{
    // std::llround rounds halves away from zero.
    const Duration half{std::llround(width / 2.0 / pxPerSecond * 1e6)};
    return TimeWindow{center - half, center + half};
}

RulerSteps rulerSteps(double pxPerSecond)
{
    const qint64 minor = pickStepMs(pxPerSecond, timeline::minorTickMinPx);
    // Major is chosen as a multiple of minor, so every labelled tick falls on a minor tick: at 100
    // px/s minor is 100 ms (10 px) and major 1000 ms (100 px).
    const qint64 major = pickStepMs(pxPerSecond, timeline::majorTickMinPx, minor);
    return RulerSteps{Duration(major * 1000), Duration(minor * 1000)};
}

QString formatRulerLabel(Duration t, bool hours, bool tenths)
{
    const qint64 u = t.count();
    const qint64 totalMinutes = u / 60'000'000;
    const qint64 ss = u / 1'000'000 - totalMinutes * 60;
    QString tail;
    if (tenths) {
        // Milliseconds within the second divided by 100, truncated: 83456000 gives "1:23.4".
        tail = QLatin1Char('.') + QString::number((u / 1000 - (u / 1'000'000) * 1000) / 100);
    }
    if (!hours) {
        return QString::number(totalMinutes) + QLatin1Char(':') + twoDigits(ss) + tail;
    }
    const qint64 h = u / 3'600'000'000;
    const qint64 mm = totalMinutes - h * 60;
    return QString::number(h) + QLatin1Char(':') + twoDigits(mm) + QLatin1Char(':') + twoDigits(ss) + tail;
}

QString formatTimelineTime(Duration t, bool hours)
{
    // cc is hundredths, truncated: 3725670000 gives h 1, mm 2, ss 5, cc 67, "1:02:05.67".
    const qint64 u = std::max<qint64>(t.count(), 0);
    const qint64 cc = (u / 1000 - (u / 1'000'000) * 1000) / 10;
    const qint64 totalMinutes = u / 60'000'000;
    const qint64 ss = u / 1'000'000 - totalMinutes * 60;
    if (!hours) {
        return QString::number(totalMinutes) + QLatin1Char(':') + twoDigits(ss) + QLatin1Char('.') + twoDigits(cc);
    }
    const qint64 h = u / 3'600'000'000;
    const qint64 mm = totalMinutes - h * 60;
    return QString::number(h) + QLatin1Char(':') + twoDigits(mm) + QLatin1Char(':') + twoDigits(ss) + QLatin1Char('.')
        + twoDigits(cc);
}

QString _fmtShort(Duration t)
{
    const qint64 u = t.count();
    const qint64 totalMinutes = u / 60'000'000;
    // Minutes within the hour, so 1 h 2 min reads "02:".
    const qint64 mm = totalMinutes - (u / 3'600'000'000) * 60;
    const qint64 ss = u / 1'000'000 - totalMinutes * 60;
    const qint64 cc = (u / 1000 - (u / 1'000'000) * 1000) / 10;
    return twoDigits(mm) + QLatin1Char(':') + twoDigits(ss) + QLatin1Char('.') + twoDigits(cc);
}

double fitPxPerSecond(Duration length, double width)
{
    // The 0.1 s floor keeps the division finite; since the playhead sits at the centre, the
    // project must fit in half the width: 600 s in 1200 px gives 1 px/s.
    const double s = std::max(seconds(length), 0.1);
    return std::clamp(width / (2.0 * s), timeline::minZoom, timeline::maxZoom);
}

Duration projectLength(const AssEventList& events, std::optional<Duration> videoDuration)
{
    Duration maxEnd{0};
    for (const auto& e : events) {
        maxEnd = std::max(maxEnd, e->end);
    }
    // A positive video duration wins unless lines run past it; without one, an empty list gets the
    // default length and otherwise the last end plus a tail.
    if (videoDuration && *videoDuration > Duration(0)) {
        return maxEnd < *videoDuration ? *videoDuration : maxEnd;
    }
    if (events.isEmpty()) {
        return timeline::emptyProjectLength;
    }
    return maxEnd + timeline::projectTail;
}

LaneLayout assignLanes(const AssEventList& events)
{
    struct Item {
        const AssEvent* event;
        int position;
    };
    std::vector<Item> sorted;
    sorted.reserve(static_cast<size_t>(events.size()));
    int position = 0;
    for (const auto& e : events) {
        sorted.push_back(Item{e.get(), position++});
    }
    // Stable by start, then end, so exact ties keep document order and packing is repeatable.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Item& x, const Item& y) {
        const AssEvent* a = x.event;
        const AssEvent* b = y.event;
        return a->start != b->start ? a->start < b->start : a->end < b->end;
    });
    std::vector<Duration> laneEnds;
    LaneLayout layout;
    layout.lanes.reserve(events.size());
    layout.byPosition.resize(events.size());
    // Each event takes the lowest lane whose last end is at or before its start, touching counting
    // as no overlap: A 0–5, B 3–8, C 5–9 put A and C in lane 0, B in lane 1.
    for (const Item& item : sorted) {
        const AssEvent* e = item.event;
        int lane = -1;
        for (size_t j = 0; j < laneEnds.size(); ++j) {
            if (e->start >= laneEnds[j]) {
                lane = static_cast<int>(j);
                break;
            }
        }
        if (lane >= 0) {
            laneEnds[static_cast<size_t>(lane)] = e->end;
        } else {
            lane = static_cast<int>(laneEnds.size());
            laneEnds.push_back(e->end);
        }
        // A repeated id overwrites its earlier entry, which is how the size check below detects
        // repeats.
        layout.lanes.insert(e->id, lane);
        layout.byPosition[item.position] = lane;
    }
    layout.count = static_cast<int>(laneEnds.size());
    if (layout.lanes.size() != events.size()) {
        layout.byPosition.clear(); // an id repeats: its lane is the one the id keeps
    }
    return layout;
}

bool sameTimesInPlace(const AssEventList& before, const AssEventList& after)
{
    if (before.size() != after.size()) {
        return false;
    }
    // Only indices reported as differing are compared; id, start and end must all match there.
    for (qsizetype i : after.differingIndices(before)) {
        const AssEvent& a = *before.at(i);
        const AssEvent& b = *after.at(i);
        if (a.id != b.id || a.start != b.start || a.end != b.end) {
            return false;
        }
    }
    return true;
}

qint64 bucketFor(Duration t, double pxPerSecond, double width)
{
    // Floor sends times before zero to negative pages: 25 s at 100 px/s over width 800 gives
    // 3.125, page 3.
    return static_cast<qint64>(std::floor(seconds(t) * pxPerSecond / width));
}

void _shadeOutside(QPainter& painter, const QSizeF& size, double x0, double x1)
{
    // Black at 28% opacity; each side is filled only when its edge lies inside the view.
    const QColor shade(0, 0, 0, qRound(0.28 * 255));
    if (x0 > 0) {
        painter.fillRect(QRectF(0, 0, x0, size.height()), shade);
    }
    if (x1 < size.width()) {
        painter.fillRect(QRectF(x1, 0, size.width() - x1, size.height()), shade);
    }
}

} // namespace lirenna
