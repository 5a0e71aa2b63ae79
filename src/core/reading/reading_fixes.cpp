/*
 * Computes new end times for selected subtitle lines under the active reading profile, returning
 * changed copies by id and the ids it could not fully fix. Both fixes walk the event list through
 * forSelected, which pairs each selected line with the line its gap is measured to. Every new end
 * is snapped to a writable time: a frame boundary when a frame table is given, otherwise a
 * multiple of 10 ms. Only ends move, so each line's limit from the next line's start is the same
 * whatever happens to the other lines.
 */
#include "reading/reading_fixes.h"

#include "frames/frame_table.h"

#include <QSet>

#include <cmath>

namespace lirenna {

namespace {

constexpr qint64 step = 10'000; // 10 ms

Duration ceilToStep(Duration t)
{
    const qint64 v = t.count();
    // Floor division that also rounds negatives down. 15,000 floors to 10,000 and is raised to
    // 20,000, while -15,000 floors to -20,000 and is raised to -10,000.
    const qint64 down = (v >= 0 ? v / step : (v - step + 1) / step) * step;
    return Duration{down == v ? v : down + step};
}

Duration floorToStep(Duration t)
{
    const qint64 v = t.count();
    return Duration{(v >= 0 ? v / step : (v - step + 1) / step) * step};
}

// The first writable time at or after t.
Duration writableAtOrAfter(Duration t, const FrameTable* frames)
{
    if (!frames || frames->empty()) {
        return ceilToStep(t);
    }
    // Starting from the nearest boundary, moves forward past boundaries before t, then back while
    // the previous one is still at or after t. This leaves the smallest boundary at or after t.
    int k = frames->nearestBoundaryFrame(t);
    while (frames->boundaryTime(k) < t) {
        ++k;
    }
    while (k > 0 && frames->boundaryTime(k - 1) >= t) {
        --k;
    }
    return frames->boundaryTime(k);
}

// The last writable time at or before t.
Duration writableAtOrBefore(Duration t, const FrameTable* frames)
{
    if (!frames || frames->empty()) {
        return floorToStep(t);
    }
    // Mirror of writableAtOrAfter: finds the largest boundary at or before t, searching from the
    // nearest one. The backward walk stops at frame 0.
    int k = frames->nearestBoundaryFrame(t);
    while (k > 0 && frames->boundaryTime(k) > t) {
        --k;
    }
    while (frames->boundaryTime(k + 1) <= t) {
        ++k;
    }
    return frames->boundaryTime(k);
}

AssEventPtr withEnd(const AssEvent& event, Duration end)
{
    AssEvent::Changes c;
    c.end = end;
    return event.copyWith(c);
}

// Calls fix with each line of ids (in list order) and the line its gap is measured to.
template <typename Fix>
void forSelected(const AssEventList& events, const QStringList& ids, Fix fix)
{
    // Lines are visited in event-list order, not id order, and a repeated id is fixed once.
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (wanted.contains(events.at(i)->id)) {
            fix(*events.at(i), nextForGap(events, i));
        }
    }
}

QStringList inOrder(const QStringList& ids, const QSet<QString>& set)
{
    QStringList out;
    for (const QString& id : ids) {
        // Keeps the order of ids and drops repeats.
        if (set.contains(id) && !out.contains(id)) {
            out.append(id);
        }
    }
    return out;
}

} // namespace

ReadingFix extendToReadingSpeed(const AssEventList& events, const QStringList& ids, const ReadingSettings& settings,
                                const FrameTable* frames)
{
    const ReadingProfile& profile = settings.profile();
    ReadingFix out;
    QSet<QString> unfixed;
    forSelected(events, ids, [&](const AssEvent& e, const AssEvent* next) {
        const int characters = countReading(e.text, e.duration(), settings.counting).characters;
        if (withinCps(characters, e.duration(), profile.maxCps)) {
            return;
        }
        // The exact end for the limit, then the first writable time that keeps it.
        const double seconds = characters / profile.maxCps;
        Duration wanted = writableAtOrAfter(e.start + Duration{qint64(std::ceil(seconds * 1e6))}, frames);
        // Ceil and floating-point rounding can leave the snapped end a hair too early, so each
        // retry takes the next writable time after it. Example: 20 characters at 17 CPS need
        // 1,176,471 µs, snapped without frames to 1,180,000, which passes since 20e6 ≤ 20,060,000.
        while (!withinCps(characters, wanted - e.start, profile.maxCps)) {
            wanted = writableAtOrAfter(wanted + Duration{1}, frames);
        }
        Duration end = wanted;
        if (next) {
            const Duration limit = writableAtOrBefore(next->start - profile.minGap, frames);
            // A line clamped by the next one is reported even when the clamp leaves its end where
            // it was.
            if (limit < end) {
                end = limit;
                unfixed.insert(e.id);
            }
        }
        // Ends are only ever lengthened; a line whose needed end is not later keeps its event.
        if (end > e.end) {
            out.changed.insert(e.id, withEnd(e, end));
        }
    });
    out.unfixed = inOrder(ids, unfixed);
    return out;
}

ReadingFix enforceMinimumGap(const AssEventList& events, const QStringList& ids, const ReadingSettings& settings,
                             const FrameTable* frames)
{
    const ReadingProfile& profile = settings.profile();
    ReadingFix out;
    QSet<QString> unfixed;
    forSelected(events, ids, [&](const AssEvent& e, const AssEvent* next) {
        // A line with no following line, or with a gap already at the minimum, needs nothing.
        if (!next || next->start - e.end >= profile.minGap) {
            return;
        }
        const Duration end = writableAtOrBefore(next->start - profile.minGap, frames);
        // The new end is always earlier than the current one. If it would reach the start, the
        // line is left unchanged and reported.
        if (end <= e.start) {
            unfixed.insert(e.id);
            return;
        }
        out.changed.insert(e.id, withEnd(e, end));
    });
    out.unfixed = inOrder(ids, unfixed);
    return out;
}

} // namespace lirenna
