/*
 * Formats playhead times for display and decides whether they show hours from the span the
 * playhead covers. The count divided by 10'000 gives centiseconds.
 */
#include "editor/playhead_time.h"

#include <algorithm>
#include <chrono>

namespace lirenna {

namespace {

QString twoDigits(qint64 v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

QString formatPlayheadTime(Duration t, bool hours)
{
    // Example: a count of 3,725,430,000 gives 372543 centiseconds and 3725 seconds, so
    // "1:02:05.43" with hours and "62:05.43" without; minutes are not capped at 59 without hours.
    const qint64 cs = std::max<qint64>(t.count(), 0) / 10'000;
    const qint64 totalSeconds = cs / 100;
    const QString tail = QLatin1Char(':') + twoDigits(totalSeconds % 60) + QLatin1Char('.') + twoDigits(cs % 100);
    if (!hours) {
        return QString::number(totalSeconds / 60) + tail;
    }
    return QString::number(totalSeconds / 3600) + QLatin1Char(':') + twoDigits(totalSeconds / 60 % 60) + tail;
}

bool playheadTimeUsesHours(Duration span)
{
    return span >= std::chrono::hours(1);
}

Duration playheadSpan(const AssEventList& events, std::optional<Duration> videoDuration)
{
    // With no video duration and no lines the span is zero.
    Duration span = videoDuration.value_or(Duration{0});
    for (const auto& e : events) {
        span = std::max(span, e->end);
    }
    return span;
}

} // namespace lirenna
