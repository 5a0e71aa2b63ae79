#pragma once

#include "ass/ass_time.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

namespace lirenna {

// The presentation times of a video's frames, in display order, measured from the
// video's start as the player and the burner see it, with the keyframes among them.
//
// A line whose start (or end) is written as boundaryTime(k) is shown from (or up to,
// not including) frame k: libass shows a line at time t when start <= t < end, and
// the player and the burner render frame k at its presentation time (in whole
// milliseconds, cut down). So a boundary at frame k must fall after frame k-1's time
// and no later than frame k's; we take the midpoint of the two, rounded to the 10 ms
// an ASS file can hold, which keeps a margin of several milliseconds on either side
// for frames more than 10 ms apart. Frames closer than that get the 10 ms step
// between them when there is one.
class FrameTable {
public:
    FrameTable() = default;
    // times in any order (packets arrive in decoding order); keyframe flags alongside.
    FrameTable(std::vector<Duration> times, std::vector<bool> keyframes);

    bool empty() const { return _times.empty(); }
    int frameCount() const { return static_cast<int>(_times.size()); }
    // Frame i's presentation time; i is clamped to the table.
    Duration frameTime(int i) const;
    // Indices of the keyframes, ascending.
    const std::vector<int>& keyframes() const { return _keyframes; }
    const std::vector<Duration>& times() const { return _times; }

    // The frame shown at time t: the last frame whose time is at most t (with a
    // millisecond's tolerance for times the player rounded); 0 before the first.
    int frameAt(Duration t) const;
    // The frame a line whose edge is written at t starts (or stops) at: the first
    // frame shown at or after t; past the last frame, frames continue at the mean rate.
    // 0 for an empty table.
    int edgeFrame(Duration t) const;
    // The frame whose time lies nearest to t.
    int nearestFrame(Duration t) const;
    // The frame whose boundary lies nearest to t.
    int nearestBoundaryFrame(Duration t) const;
    // The time to write so a line starts (or stops) exactly at frame k; a multiple of
    // 10 ms. 0 for the first frame; past the last frame, its time plus one frame.
    Duration boundaryTime(int k) const;
    // boundaryTime(nearestBoundaryFrame(t)).
    Duration snapToBoundary(Duration t) const { return boundaryTime(nearestBoundaryFrame(t)); }
    // The mean frame duration, for display and for stepping past the table's end.
    Duration meanFrameDuration() const;

    // A compact binary form for the cache; nothing when the bytes are not one.
    QByteArray serialize() const;
    static std::optional<FrameTable> deserialize(QByteArrayView bytes);
    static constexpr quint32 formatVersion = 1;

    friend bool operator==(const FrameTable&, const FrameTable&) = default;

private:
    std::vector<Duration> _times;
    std::vector<int> _keyframes;
};

// A candidate shot change: the first frame of a new shot and how different it is
// from the frame before (FFmpeg's scene score, 0..1).
struct ShotScore {
    Duration time{0};
    double score = 0;
    friend bool operator==(const ShotScore&, const ShotScore&) = default;
};

} // namespace lirenna
