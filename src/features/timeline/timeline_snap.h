#pragma once

// Where the timeline's drags land: onto shot changes, keyframes, the playhead and
// the edges of other lines when the pointer comes within a few pixels of one, and,
// while the video's frame table is known, always onto frame boundaries, so a line
// written from the timeline starts and stops on exactly the frames it shows.

#include "ass/ass_time.h"
#include "editor/editor_state.h"

#include <optional>
#include <vector>

namespace lirenna {

class FrameTable;

// What is being placed: a line's start, its end, or the playhead.
enum class SnapSubject { start, end, playhead };

struct SnapLanding {
    Duration time{0};
    // The target it snapped to, for the guide line drawn while dragging.
    std::optional<Duration> guide;
};

// A whole line's move, counted from where the gesture began.
using BlockShift = LineShift;

struct MovePlan {
    BlockShift shift;
    std::optional<Duration> guide;
};

class TimelineSnap {
public:
    static constexpr double tolerancePx = 8.0;
    static constexpr int defaultEndGapFrames = 2;
    static constexpr Duration unframedStep{100'000}; // moves without a frame table

    // The frame table, not owned; null when none is known.
    void setTable(const FrameTable* table);
    const FrameTable* table() const { return _table; }
    // Shot changes: the times of the first frames of new shots, ascending.
    void setCuts(std::vector<Duration> cuts);
    // How many frames before a shot change an end snaps to.
    void setEndGapFrames(int frames) { _endGap = std::max(frames, 0); }
    // The other lines' starts and ends, in any order; set for each gesture.
    void setEdges(std::vector<Duration> edges);
    void setPlayhead(Duration t) { _playhead = t; }

    // Where the markers are drawn: shot changes and keyframes at their frame
    // boundaries, ascending.
    const std::vector<Duration>& cutMarks() const { return _cutMarks; }
    const std::vector<Duration>& keyframeMarks() const { return _keyMarks; }

    // The frame a line whose edge is written at t starts (or stops) at: the first
    // frame shown at or after t. 0 without a table.
    int edgeFrame(Duration t) const;
    // A time that shows the same frames as t and lies on a frame boundary; t itself
    // without a table.
    Duration exact(Duration t) const;
    // The first writable time at or after t, and the last at or before it.
    Duration atOrAfter(Duration t) const;
    Duration atOrBefore(Duration t) const;

    // The nearest target within tolerancePx of t, if any.
    std::optional<SnapLanding> target(SnapSubject subject, Duration t, double pxPerSecond) const;
    // An edge or the playhead dragged to t: a target when snap is true and one is
    // near, else the nearest frame boundary (a line's edges) or t itself.
    SnapLanding land(SnapSubject subject, Duration t, double pxPerSecond, bool snap) const;
    // A line from start0 to end0 dragged by d: whichever edge comes nearer a target
    // takes it; otherwise whole frames, or whole 100 ms steps without a table. Never
    // moves the start before 0.
    MovePlan planMove(Duration start0, Duration end0, Duration d, double pxPerSecond, bool snap) const;
    // A line's edges moved by shift.
    std::pair<Duration, Duration> shifted(Duration start, Duration end, const BlockShift& shift) const;

private:
    struct Candidate {
        SnapLanding landing;
        double distance = 0; // in time, microseconds
    };
    void rebuildMarks();
    Duration frameTimeOf(int frame) const;
    Duration boundary(int frame) const;

    const FrameTable* _table = nullptr;
    std::vector<Duration> _cuts;
    std::vector<Duration> _cutMarks;
    std::vector<int> _cutFrames;
    std::vector<Duration> _keyMarks;
    std::vector<int> _keyFrames;
    std::vector<Duration> _edges;
    std::optional<Duration> _playhead;
    int _endGap = defaultEndGapFrames;
};

} // namespace lirenna
