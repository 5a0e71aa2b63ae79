/*
 * Derives editor state values: edge names, the times a line shift gives, the change flags between
 * two states, and copies of a state with some fields replaced. changesBetween tells listeners
 * which parts differ, and copyWith builds the next state a command installs.
 */
#include "editor/editor_state.h"

#include "frames/frame_table.h"

namespace lirenna {

QString subtitleEdgeName(SubtitleEdge edge)
{
    return edge == SubtitleEdge::start ? QStringLiteral("start") : QStringLiteral("end");
}

std::pair<Duration, Duration> shiftedEdges(Duration start, Duration end, const LineShift& shift,
                                           const FrameTable* table)
{
    // A frame shift moves each edge from the frame it falls on by the same count and writes that
    // frame's boundary; without a frame count or a non-empty table, both edges move by delta, so a
    // start at 1 s with a delta of 500 ms becomes 1.5 s.
    if (shift.frames && table && !table->empty()) {
        return {table->boundaryTime(table->edgeFrame(start) + *shift.frames),
                table->boundaryTime(table->edgeFrame(end) + *shift.frames)};
    }
    return {start + shift.delta, end + shift.delta};
}

EditorChanges changesBetween(const EditorState& a, const EditorState& b)
{
    EditorChanges c;
    // Compared by pointer identity, since each edit makes a new document.
    c.setFlag(EditorChange::document, a.document != b.document);
    c.setFlag(EditorChange::selection,
              a.selectedIds != b.selectedIds || a.timelineMultiSelect != b.timelineMultiSelect);
    c.setFlag(EditorChange::playhead, a.playhead != b.playhead);
    c.setFlag(EditorChange::playback, a.isPlaying != b.isPlaying);
    c.setFlag(EditorChange::video, a.videoPath != b.videoPath || a.videoDuration != b.videoDuration);
    c.setFlag(EditorChange::status, a.statusMessage != b.statusMessage);
    c.setFlag(EditorChange::zoom, a.timelinePxPerSecond != b.timelinePxPerSecond);
    return c;
}

EditorState EditorState::copyWith(const Changes& c) const
{
    EditorState s = *this;
    if (c.document) {
        s.document = *c.document;
    }
    if (c.videoPath) {
        s.videoPath = c.videoPath;
    }
    if (c.playhead) {
        s.playhead = *c.playhead;
    }
    if (c.isPlaying) {
        s.isPlaying = *c.isPlaying;
    }
    if (c.timelinePxPerSecond) {
        s.timelinePxPerSecond = *c.timelinePxPerSecond;
    }
    if (c.videoDuration) {
        s.videoDuration = c.videoDuration;
    }
    // Applied after the set above, so a clear wins when both are given.
    if (c.clearVideoDuration) {
        s.videoDuration.reset();
    }
    if (c.timelineMultiSelect) {
        s.timelineMultiSelect = *c.timelineMultiSelect;
    }
    if (c.selectedIds) {
        s.selectedIds = *c.selectedIds;
    }
    if (c.statusMessage) {
        s.statusMessage = c.statusMessage;
    }
    if (c.clearStatus) {
        s.statusMessage.reset();
    }
    return s;
}

} // namespace lirenna
