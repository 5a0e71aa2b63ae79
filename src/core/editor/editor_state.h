#pragma once

#include "ass/ass_document.h"

#include <QFlags>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace lirenna {

// Which end of a subtitle a command moves; the value names appear in history labels.
enum class SubtitleEdge { start, end };

QString subtitleEdgeName(SubtitleEdge edge);

// What a nudge moves: one edge of a line, or the whole line.
enum class LinePart { start, end, whole };

// What of the current line a listening command plays: the line, a stretch just
// before its start or after its end, its first or last stretch, or from the
// playhead to its end.
enum class ListenSpan { line, beforeStart, afterEnd, firstPart, lastPart, toEnd };

class FrameTable;

// A move of whole lines, counted from where they stood when the gesture began:
// whole frames while the video's frames are known, otherwise a time.
struct LineShift {
    Duration delta{0};
    std::optional<int> frames;
    friend bool operator==(const LineShift&, const LineShift&) = default;
};

// A line's edges moved by shift: with a frame table and a shift in frames, the
// boundaries of the frames that many frames on from those the edges show.
std::pair<Duration, Duration> shiftedEdges(Duration start, Duration end, const LineShift& shift,
                                           const FrameTable* table);

// Everything the user is editing, replaced whole by every command.
struct EditorState {
    AssDocumentPtr document;
    std::optional<QString> videoPath;
    Duration playhead{0};
    bool isPlaying = false;
    double timelinePxPerSecond = 80.0;
    std::optional<Duration> videoDuration;
    bool timelineMultiSelect = false;
    QStringList selectedIds; // insertion-ordered, no duplicates
    std::optional<QString> statusMessage; // already localised

    // Absent fields keep their value; the two optional values are cleared only by
    // the flags, and clearStatus wins over a given statusMessage.
    struct Changes {
        std::optional<AssDocumentPtr> document;
        std::optional<QString> videoPath;
        std::optional<Duration> playhead;
        std::optional<bool> isPlaying;
        std::optional<double> timelinePxPerSecond;
        std::optional<Duration> videoDuration;
        std::optional<bool> timelineMultiSelect;
        std::optional<QStringList> selectedIds;
        std::optional<QString> statusMessage;
        bool clearVideoDuration = false;
        bool clearStatus = false;
    };
    EditorState copyWith(const Changes& changes) const;

    // Documents compare by identity: a command that changes nothing keeps the object.
    bool operator==(const EditorState&) const = default;
};

// The parts of the state a change touched, so a listener can skip what it does not show.
enum class EditorChange : unsigned {
    document = 1u << 0, // lines, styles, script information
    selection = 1u << 1, // the selected lines and the timeline's multi-select
    playhead = 1u << 2,
    playback = 1u << 3, // playing or paused
    video = 1u << 4, // the video and its duration
    status = 1u << 5, // the status message
    zoom = 1u << 6, // the timeline's scale
};
Q_DECLARE_FLAGS(EditorChanges, EditorChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(EditorChanges)

// The parts that differ between two states; none exactly when they are equal.
EditorChanges changesBetween(const EditorState& before, const EditorState& after);

} // namespace lirenna
