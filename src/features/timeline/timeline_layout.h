#pragma once

// Time geometry of the timeline: the mapping between time and x, the visible
// window, ruler steps, time texts, the project length, the fit zoom and the lane
// packing. Pure functions of their arguments.

#include "ass/ass_document.h"

#include <QHash>
#include <QString>

#include <optional>

class QPainter;
class QSizeF;

namespace lirenna {

// The first and last visible instants.
struct TimeWindow {
    Duration start{0};
    Duration end{0};

    bool operator==(const TimeWindow&) const = default;
    QString toString() const;
};

struct RulerSteps {
    Duration major{0}; // between labelled ticks
    Duration minor{0}; // between all ticks

    bool operator==(const RulerSteps&) const = default;
};

// Lane of every event id, counted from 0, and how many lanes there are.
struct LaneLayout {
    int count = 0;
    QHash<QString, int> lanes;
    // The same lanes by the events' positions, when the layout was packed from them and
    // no id repeats; empty otherwise (then look up by id).
    QList<int> byPosition;

    bool operator==(const LaneLayout&) const = default;
};

namespace timeline {
inline constexpr double minZoom = 0.01;
inline constexpr double maxZoom = 400.0;
inline constexpr double minorTickMinPx = 8.0;
inline constexpr double majorTickMinPx = 64.0;
inline constexpr Duration emptyProjectLength{120'000'000};
inline constexpr Duration projectTail{5'000'000};
inline constexpr Duration oneHour{3'600'000'000};
} // namespace timeline

// Seconds of a duration as a real number.
inline double seconds(Duration t)
{
    return static_cast<double>(t.count()) / 1e6;
}

double timeToX(Duration t, Duration center, double pxPerSecond, double width);
TimeWindow visibleWindow(Duration center, double pxPerSecond, double width);
RulerSteps rulerSteps(double pxPerSecond);
// Ruler label: m:ss or h:mm:ss, with a tenth of a second when tenths is set.
QString formatRulerLabel(Duration t, bool hours, bool tenths);
// Readout text m:ss.cc or h:mm:ss.cc; negative times read as zero.
QString formatTimelineTime(Duration t, bool hours);
// Block time mm:ss.cc (hours dropped).
QString _fmtShort(Duration t);
// The smallest zoom at which the whole project stays visible wherever the playhead is.
double fitPxPerSecond(Duration length, double width);
Duration projectLength(const AssEventList& events, std::optional<Duration> videoDuration);
// First-fit packing of overlapping events into lanes.
LaneLayout assignLanes(const AssEventList& events);
// Whether the lines of after stand where they stood in before, with the same ids and
// times (text, style and the like may differ): lanes, the time index and the
// overview's marks hold then. Costs the lines that differ, not the document.
bool sameTimesInPlace(const AssEventList& before, const AssEventList& after);
// Whether a project of that length shows hours in its time texts.
inline bool usesHours(Duration length)
{
    return length >= timeline::oneHour;
}
// The index of the view-wide page in which t lies.
qint64 bucketFor(Duration t, double pxPerSecond, double width);

// Darkens what lies left of x0 and right of x1 (before time 0 and after the project end).
void _shadeOutside(QPainter& painter, const QSizeF& size, double x0, double x1);

} // namespace lirenna
