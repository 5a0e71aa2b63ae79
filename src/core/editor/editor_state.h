#pragma once

#include "ass/ass_document.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace lirenna {

// Which end of a subtitle a command moves; the value names appear in history labels.
enum class SubtitleEdge { start, end };

QString subtitleEdgeName(SubtitleEdge edge);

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

} // namespace lirenna
