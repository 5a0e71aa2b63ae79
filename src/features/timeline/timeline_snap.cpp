/*
 * Works out where drags on the timeline land, using sorted lists of shot-change marks, keyframe
 * marks and other lines' edges, plus an optional playhead. Setting the frame table or the cuts
 * recomputes the marks, which lie on frame boundaries and keep their frame numbers alongside; the
 * edges are kept sorted and unique. target turns a pixel tolerance into microseconds, offers
 * candidates from each list and keeps the nearest, and land and planMove build on it. With a
 * table, results fall on frame boundaries; without one, times pass through, round to 10 ms, or
 * move in 100 ms steps.
 */
#include "features/timeline/timeline_snap.h"

#include "frames/frame_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lirenna {

namespace {

Duration roundTo10ms(Duration t)
{
    // Durations are in microseconds, so 10 000 is 10 ms, and llround rounds halves away from zero:
    // 12 345 µs → 10 000 and 15 000 µs → 20 000.
    return Duration(static_cast<qint64>(std::llround(static_cast<double>(t.count()) / 10'000.0)) * 10'000);
}

qint64 gap(Duration a, Duration b)
{
    // Absolute distance in microseconds.
    return std::llabs(a.count() - b.count());
}

// Calls visit(i) for every element of sorted within [from, to].
template <typename Visit>
void forEachBetween(const std::vector<Duration>& sorted, Duration from, Duration to, Visit visit)
{
    // lower_bound needs sorted to be ascending; both ends of the range are inclusive.
    for (auto it = std::lower_bound(sorted.begin(), sorted.end(), from); it != sorted.end() && *it <= to; ++it) {
        visit(static_cast<std::size_t>(it - sorted.begin()));
    }
}

} // namespace

void TimelineSnap::setTable(const FrameTable* table)
{
    // An empty table counts as no table, so each later _table check also covers emptiness.
    _table = table && !table->empty() ? table : nullptr;
    rebuildMarks();
}

void TimelineSnap::setCuts(std::vector<Duration> cuts)
{
    _cuts = std::move(cuts);
    // Sorted so that the marks built from the cuts come out ascending for forEachBetween.
    std::sort(_cuts.begin(), _cuts.end());
    rebuildMarks();
}

void TimelineSnap::setEdges(std::vector<Duration> edges)
{
    _edges = std::move(edges);
    std::sort(_edges.begin(), _edges.end());
    // Duplicates are removed; no marks depend on the edges, so nothing is rebuilt.
    _edges.erase(std::unique(_edges.begin(), _edges.end()), _edges.end());
}

// A cut is marked where a line starting on its first frame starts; a keyframe likewise.
void TimelineSnap::rebuildMarks()
{
    _cutMarks.clear();
    _cutFrames.clear();
    _keyMarks.clear();
    _keyFrames.clear();
    for (Duration cut : _cuts) {
        // Without a table a cut is its own mark, and its frame is −1.
        const int k = _table ? _table->frameAt(cut) : -1;
        const Duration mark = _table ? _table->boundaryTime(k) : cut;
        // A cut landing on the same mark as the one just kept is dropped, so two cuts inside one
        // frame give a single marker.
        if (!_cutMarks.empty() && _cutMarks.back() == mark) {
            continue;
        }
        _cutMarks.push_back(mark);
        _cutFrames.push_back(k);
    }
    if (_table) {
        for (int k : _table->keyframes()) {
            if (k == 0) {
                continue; // the very first frame is a keyframe in every video
            }
            _keyMarks.push_back(_table->boundaryTime(k));
            _keyFrames.push_back(k);
        }
    }
}

Duration TimelineSnap::frameTimeOf(int frame) const
{
    if (!_table) {
        return Duration(0);
    }
    if (frame < _table->frameCount()) {
        return _table->frameTime(frame);
    }
    // Past the table's last frame, times are extrapolated by the mean frame duration: with 100
    // frames, frame 102 is the last time plus 3 means.
    return _table->times().back() + _table->meanFrameDuration() * (frame - _table->frameCount() + 1);
}

Duration TimelineSnap::boundary(int frame) const
{
    // Negative frames clamp to 0, which lets callers pass k minus the end gap; a table must be
    // set.
    return _table->boundaryTime(std::max(frame, 0));
}

int TimelineSnap::edgeFrame(Duration t) const
{
    return _table ? _table->edgeFrame(t) : 0;
}

Duration TimelineSnap::exact(Duration t) const
{
    return _table ? boundary(edgeFrame(t)) : t;
}

Duration TimelineSnap::atOrAfter(Duration t) const
{
    if (!_table) {
        return t;
    }
    int k = _table->nearestBoundaryFrame(t);
    // Starts from the nearest boundary and steps forward until the boundary is no earlier than t.
    while (boundary(k) < t) {
        ++k;
    }
    return boundary(k);
}

Duration TimelineSnap::atOrBefore(Duration t) const
{
    if (!_table) {
        return t;
    }
    int k = _table->nearestBoundaryFrame(t);
    // Steps back until at or before t but stops at frame 0, so a t before the first boundary gives
    // frame 0's.
    while (k > 0 && boundary(k) > t) {
        --k;
    }
    return boundary(k);
}

std::optional<SnapLanding> TimelineSnap::target(SnapSubject subject, Duration t, double pxPerSecond) const
{
    // A non-positive zoom gives no pixel tolerance, so nothing snaps.
    if (pxPerSecond <= 0) {
        return std::nullopt;
    }
    // 8 px at 80 px/s is 0.1 s, so the tolerance is 100 000 µs.
    const Duration tolerance(std::llround(tolerancePx / pxPerSecond * 1e6));
    std::optional<Candidate> best;
    auto offer = [&](Duration landing, Duration guide, qint64 distance) {
        // Only a strictly nearer candidate replaces the best, so ties go to the earlier source:
        // cuts, then edges, the playhead, and keyframes.
        if (distance <= tolerance.count() && (!best || distance < best->distance)) {
            best = Candidate{{landing, guide}, static_cast<double>(distance)};
        }
    };
    // Where the playhead shows a target's frame, and where a line's edge shows it.
    auto edgeLanding = [&](Duration mark, int frame) {
        if (subject == SnapSubject::playhead) {
            // The playhead goes to the time its frame is shown, or to the mark itself without a
            // table or frame.
            return _table && frame >= 0 ? frameTimeOf(frame) : mark;
        }
        // A line's edge goes to the boundary mark, or to the mark rounded to 10 ms without a
        // table.
        return _table ? mark : roundTo10ms(mark);
    };

    // Shot changes. An end stops a few frames before the cut, and is drawn to it
    // from around the cut as well as from around where it lands.
    const int gapFrames = subject == SnapSubject::end ? _endGap : 0;
    // An end searches further right by gapFrames + 1 mean frames, so a cut just after t whose
    // landing is near t is found. With 40 ms frames and a gap of 2, that is 120 ms more.
    const Duration reach = _table ? _table->meanFrameDuration() * (gapFrames + 1) : Duration(0);
    forEachBetween(_cutMarks, t - tolerance, t + tolerance + reach, [&](std::size_t i) {
        const Duration mark = _cutMarks[i];
        const int k = _cutFrames[i];
        if (subject == SnapSubject::end && _table) {
            const Duration landing = boundary(k - gapFrames);
            // The end lands gapFrames frames before the cut's frame and counts as near when t is
            // near either the cut or that landing.
            offer(landing, mark, std::min(gap(t, mark), gap(t, landing)));
        } else {
            offer(edgeLanding(mark, k), mark, gap(t, mark));
        }
    });
    // The edges of other lines.
    forEachBetween(_edges, t - tolerance, t + tolerance, [&](std::size_t i) {
        const Duration e = _edges[i];
        if (subject == SnapSubject::playhead) {
            // The playhead goes to the time of the first frame that a line edged at e shows.
            offer(_table ? frameTimeOf(edgeFrame(e)) : e, e, gap(t, e));
        } else {
            offer(exact(e), e, gap(t, e));
        }
    });
    // The playhead: a line's edge lands on the frame the playhead shows.
    if (_playhead && subject != SnapSubject::playhead) {
        const Duration ph = *_playhead;
        // A line's edge goes to the boundary of the frame shown at the playhead.
        offer(_table ? boundary(_table->frameAt(ph)) : roundTo10ms(ph), ph, gap(t, ph));
    }
    // Keyframes.
    forEachBetween(_keyMarks, t - tolerance, t + tolerance, [&](std::size_t i) {
        offer(edgeLanding(_keyMarks[i], _keyFrames[i]), _keyMarks[i], gap(t, _keyMarks[i]));
    });
    if (!best) {
        return std::nullopt;
    }
    return best->landing;
}

SnapLanding TimelineSnap::land(SnapSubject subject, Duration t, double pxPerSecond, bool snap) const
{
    if (snap) {
        if (auto hit = target(subject, t, pxPerSecond)) {
            return *hit;
        }
    }
    // With no target, the playhead, and any edge without a table, stay at t; line edges otherwise
    // go to the nearest boundary, never before 0.
    if (subject == SnapSubject::playhead || !_table) {
        return {t, std::nullopt};
    }
    return {_table->snapToBoundary(std::max(t, Duration(0))), std::nullopt};
}

MovePlan TimelineSnap::planMove(Duration start0, Duration end0, Duration d, double pxPerSecond, bool snap) const
{
    std::optional<SnapLanding> byStart;
    std::optional<SnapLanding> byEnd;
    if (snap) {
        byStart = target(SnapSubject::start, start0 + d, pxPerSecond);
        byEnd = target(SnapSubject::end, end0 + d, pxPerSecond);
        if (byStart && byEnd) {
            // The edge nearer its target wins.
            const qint64 ds = gap(start0 + d, byStart->guide.value_or(byStart->time));
            // The end also counts its distance to its landing, as in target's shot-change rule,
            // and a tie resets byEnd so the start wins.
            const qint64 de = std::min(gap(end0 + d, byEnd->guide.value_or(byEnd->time)), gap(end0 + d, byEnd->time));
            (ds <= de ? byEnd : byStart).reset();
        }
    }
    MovePlan plan;
    if (_table) {
        const int fs = edgeFrame(start0);
        int n = 0;
        if (byStart) {
            // A shift in whole frames, counted between edge frames, so start and end move by the
            // same number of frames.
            n = edgeFrame(byStart->time) - fs;
            plan.guide = byStart->guide;
        } else if (byEnd) {
            n = edgeFrame(byEnd->time) - edgeFrame(end0);
            plan.guide = byEnd->guide;
        } else {
            n = _table->nearestBoundaryFrame(std::max(start0 + d, Duration(0))) - fs;
        }
        // Keeps the start's frame at or above 0: a start on frame 3 can move back at most 3
        // frames.
        n = std::max(n, -fs);
        plan.shift.frames = n;
        // The time shift puts the start exactly on the new frame's boundary.
        plan.shift.delta = boundary(fs + n) - start0;
        return plan;
    }
    Duration delta;
    if (byStart) {
        delta = byStart->time - start0;
        plan.guide = byStart->guide;
    } else if (byEnd) {
        delta = byEnd->time - end0;
        plan.guide = byEnd->guide;
    } else {
        // A 250 ms drag moves 200 ms, and a −250 ms drag moves −200 ms.
        delta = (d / unframedStep) * unframedStep; // whole steps, toward zero
    }
    // Keeps start0 + delta at or above 0.
    plan.shift.delta = std::max(delta, -start0);
    return plan;
}

std::pair<Duration, Duration> TimelineSnap::shifted(Duration start, Duration end, const BlockShift& shift) const
{
    // Passes the current table, which is null when none is set.
    return shiftedEdges(start, end, shift, _table);
}

} // namespace lirenna
