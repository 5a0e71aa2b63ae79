// The commands a timer gives from the keyboard: going from line to line, setting
// edges at the playhead one after another, and nudging edges by a frame.
#include "editor/editor_controller.h"
#include "frames/frame_table.h"

#include "l10n/app_localizations.h"

#include <algorithm>
#include <cmath>

namespace lirenna {

using namespace std::chrono_literals;

// The playhead jumps to the line's start only while paused, so running playback is not moved; the
// reveal signal follows the state change.
void EditorController::goToLine(const AssEventPtr& event)
{
    EditorState::Changes c;
    c.selectedIds = QStringList{event->id};
    if (!_state.isPlaying) {
        c.playhead = event->start;
    }
    setState(_state.copyWith(c));
    Q_EMIT lineRevealRequested(event->id);
}

bool EditorController::selectNeighbourLine(int direction)
{
    const AssEventList& events = _state.document->events;
    if (direction == 0 || events.isEmpty()) {
        return false;
    }
    const qsizetype current = _state.selectedIds.isEmpty() ? -1 : indexOfEvent(_state.selectedIds.last());
    qsizetype target = -1;
    if (current >= 0) {
        target = current + (direction > 0 ? 1 : -1);
    } else if (direction > 0) {
        for (qsizetype i = 0; i < events.size(); ++i) {
            if (events[i]->start >= _state.playhead) {
                target = i;
                break;
            }
        }
    } else {
        for (qsizetype i = events.size() - 1; i >= 0; --i) {
            if (events[i]->start < _state.playhead) {
                target = i;
                break;
            }
        }
    }
    // Stepping past either end of the list, or a search that finds nothing, returns false and
    // leaves the selection unchanged.
    if (target < 0 || target >= events.size()) {
        return false;
    }
    goToLine(events[target]);
    return true;
}

bool EditorController::selectLineAtPlayhead()
{
    const AssEventList& events = _state.document->events;
    const Duration t = _state.playhead;
    QList<AssEventPtr> under;
    for (const AssEventPtr& e : events) {
        // A line covers t from its start inclusive to its end exclusive, so a line ending exactly
        // at the playhead is not under it.
        if (e->start <= t && t < e->end) {
            under.append(e);
        }
    }
    if (under.isEmpty()) {
        return false;
    }
    // Pressed again, the command goes on to the next of the lines that overlap there.
    qsizetype next = 0;
    if (_state.selectedIds.size() == 1) {
        for (qsizetype i = 0; i < under.size(); ++i) {
            if (under[i]->id == _state.selectedIds.first()) {
                // E.g. three lines overlap and the second is selected: the third is taken; with
                // the third selected it wraps to the first. With several lines selected, or one
                // that is not among them, the first is taken.
                next = (i + 1) % under.size();
                break;
            }
        }
    }
    EditorState::Changes c;
    c.selectedIds = QStringList{under[next]->id};
    setState(_state.copyWith(c));
    Q_EMIT lineRevealRequested(under[next]->id);
    return true;
}

bool EditorController::setEndAndSelectNext()
{
    // The selection moves on only when the end was set; failing to find a next line at the end of
    // the list still returns true.
    if (!setSelectedEdgeToPlayhead(SubtitleEdge::end)) {
        return false;
    }
    selectNeighbourLine(1);
    return true;
}

bool EditorController::nudgeSelected(LinePart part, int direction, bool coarse)
{
    if (direction == 0 || _state.selectedIds.isEmpty()) {
        return false;
    }
    const int sign = direction > 0 ? 1 : -1;
    const Duration step = coarse ? Duration(100ms) : Duration(10ms);
    // The fine step is always one frame. The coarse 100 ms step becomes a whole number of frames
    // from the mean frame duration, at least one: with 41.7 ms frames, 100 / 41.7 ≈ 2.4 rounds to
    // 2.
    const FrameTable* table = knownFrameTable();
    int frames = 1;
    if (table && coarse) {
        const double mean = static_cast<double>(table->meanFrameDuration().count());
        frames = std::max(1, static_cast<int>(std::llround(static_cast<double>(step.count()) / mean)));
    }

    // Commits replace the document pointer, so comparing it with this one tells whether the nudge
    // changed anything.
    const AssDocumentPtr before = _state.document;
    if (part == LinePart::whole) {
        // A whole-line move goes through placeLines with the original lines by id; with a frame
        // table the shift counts frames, otherwise it is a time.
        QHash<QString, AssEventPtr> origins;
        for (const QString& id : std::as_const(_state.selectedIds)) {
            if (const AssEventPtr e = eventById(id)) {
                origins.insert(e->id, e);
            }
        }
        LineShift shift;
        if (table) {
            shift.frames = sign * frames;
        } else {
            shift.delta = sign * step;
        }
        placeLines(origins, shift, QStringLiteral("nudge"));
        return _state.document != before;
    }

    // An edge on a frame boundary goes to the boundary that many frames on; without
    // frames, by the step. Never before 0.
    const auto moved = [&](Duration t) {
        if (table) {
            // The edge's frame moves by the frame count, is kept at or above frame 0, and is
            // turned back into that frame's boundary time.
            return table->boundaryTime(std::max(0, table->edgeFrame(t) + sign * frames));
        }
        return std::max(Duration(0), t + sign * step);
    };
    QHash<QString, AssEventPtr> changes;
    for (const QString& id : std::as_const(_state.selectedIds)) {
        const AssEventPtr e = eventById(id);
        if (!e) {
            continue;
        }
        const Duration start = part == LinePart::start ? moved(e->start) : e->start;
        const Duration end = part == LinePart::end ? moved(e->end) : e->end;
        // A single selected line that would end up shorter than minimumLength cancels the whole
        // nudge before anything is committed.
        if (end - start < minimumLength) {
            setStatus([](const AppLocalizations& l) { return l.setEdgeTooShort(); });
            return false;
        }
        // Lines whose edge did not move, e.g. a start already held at 0, are left out of changes.
        if (start != e->start || end != e->end) {
            AssEvent::Changes c;
            c.start = start;
            c.end = end;
            changes.insert(e->id, e->copyWith(c));
        }
    }
    const SubtitleEdge edge = part == LinePart::start ? SubtitleEdge::start : SubtitleEdge::end;
    updateEvents(changes, QStringLiteral("nudge:") + subtitleEdgeName(edge));
    return _state.document != before;
}

bool EditorController::listen(ListenSpan span, Duration length)
{
    const AssEventPtr line = _state.selectedIds.isEmpty() ? nullptr : eventById(_state.selectedIds.last());
    if (!line) {
        return false;
    }
    Duration from = line->start;
    Duration until = line->end;
    // E.g. a line from 2s to 5s with length 500 ms: beforeStart plays 1.5s–2s, afterEnd 5s–5.5s,
    // firstPart 2s–2.5s, lastPart 4.5s–5s, and toEnd plays from the playhead to 5s.
    switch (span) {
    case ListenSpan::line:
        break;
    case ListenSpan::beforeStart:
        from = line->start - length;
        until = line->start;
        break;
    case ListenSpan::afterEnd:
        from = line->end;
        until = line->end + length;
        break;
    case ListenSpan::firstPart:
        until = std::min(line->end, line->start + length);
        break;
    case ListenSpan::lastPart:
        from = std::max(line->start, line->end - length);
        break;
    case ListenSpan::toEnd:
        from = _state.playhead;
        break;
    }
    // A stretch that is empty or reversed after clamping, such as toEnd with the playhead past the
    // line's end, plays nothing.
    from = std::max(Duration(0), from);
    if (until <= from) {
        return false;
    }
    playRange(from, until);
    return true;
}

int EditorController::shiftTimes(Duration offset, ShiftScope scope, LinePart part)
{
    const AssEventList& events = _state.document->events;
    const QSet<QString> selected = selectedSet();
    qsizetype from = 0;
    // selectedToEnd starts at the first selected line in list order and shifts every line after
    // it, selected or not; with no selected line, from is the list size and nothing moves.
    if (scope == ShiftScope::selectedToEnd) {
        from = events.size();
        for (qsizetype i = 0; i < events.size(); ++i) {
            if (selected.contains(events[i]->id)) {
                from = i;
                break;
            }
        }
    }
    constexpr Duration shortest = 10ms;
    QList<AssEventPtr> lines = events.toList();
    QSet<QString> changed;
    int stopped = 0;
    // A zero offset skips the loop, so nothing changes and nothing is committed.
    for (qsizetype i = from; i < lines.size() && offset != Duration(0); ++i) {
        const AssEvent& e = *lines[i];
        if (scope == ShiftScope::selected && !selected.contains(e.id)) {
            continue;
        }
        Duration start = part == LinePart::end ? e.start : e.start + offset;
        Duration end = part == LinePart::start ? e.end : e.end + offset;
        bool stop = false;
        // E.g. a whole line from 0.2s to 1s shifted by −0.5s gives start −0.3s; end becomes 0.5s +
        // 0.3s = 0.8s and start 0, keeping its 0.8s length.
        if (start < Duration(0)) {
            // The whole line keeps its length; a moved start alone stops at zero.
            if (part == LinePart::whole) {
                end -= start;
            }
            start = Duration(0);
            stop = true;
        }
        // A start pushed to within 10 ms of its end stops there: with an end of 1s, a start moved
        // to 1.2s becomes 0.99s.
        if (part == LinePart::start && start > end - shortest) {
            start = std::max(Duration(0), end - shortest);
            stop = true;
        }
        if (part == LinePart::end && end < start + shortest) {
            end = start + shortest;
            stop = true;
        }
        // The count of lines held back at a limit is reported in the status after the commit.
        stopped += stop ? 1 : 0;
        if (start == e.start && end == e.end) {
            continue;
        }
        AssEvent::Changes c;
        c.start = start;
        c.end = end;
        lines[i] = e.copyWith(c);
        changed.insert(e.id);
    }
    return _commitRetimed(std::move(lines), changed, stopped, QStringLiteral("shift times"));
}

std::optional<Duration> EditorController::meanFrameDuration() const
{
    const FrameTable* table = knownFrameTable();
    return table ? std::optional<Duration>(table->meanFrameDuration()) : std::nullopt;
}

void EditorController::scaleTimes(double ratio)
{
    // The negated comparison also rejects NaN; a ratio of exactly 1 would move nothing.
    if (!(ratio > 0) || !std::isfinite(ratio) || ratio == 1.0) {
        return;
    }
    const auto scaled = [ratio](Duration t) {
        // The time is scaled in microseconds and rounded to whole milliseconds: 1001 ms × 1.001 =
        // 1002.001 gives 1002 ms.
        const double ms =
            std::round(double(std::chrono::duration_cast<std::chrono::microseconds>(t).count()) * ratio / 1000.0);
        return std::chrono::duration_cast<Duration>(std::chrono::milliseconds(qint64(ms)));
    };
    QList<AssEventPtr> lines = _state.document->events.toList();
    QSet<QString> changed;
    for (AssEventPtr& line : lines) {
        AssEvent::Changes c;
        c.start = scaled(line->start);
        c.end = scaled(line->end);
        if (*c.start != line->start || *c.end != line->end) {
            changed.insert(line->id);
            line = line->copyWith(c);
        }
    }
    if (changed.isEmpty()) {
        return;
    }
    CommitOptions o;
    o.changedEvents = changed;
    _commit(_state.document->copyWith(AssEventList(lines)), QStringLiteral("change frame rate"), std::move(o));
}

int EditorController::mapTimes(const TimeMapping& mapping, bool selectedOnly)
{
    if (!(mapping.ratio > 0) || !std::isfinite(mapping.ratio) || mapping.isIdentity()) {
        return 0;
    }
    const QSet<QString> selected = selectedSet();
    QList<AssEventPtr> lines = _state.document->events.toList();
    QSet<QString> changed;
    int stopped = 0;
    for (AssEventPtr& line : lines) {
        if (selectedOnly && !selected.contains(line->id)) {
            continue;
        }
        Duration start = mapping.map(line->start);
        // The end is kept at or after the start; a negative start moves the whole line forward to
        // 0, keeping its length.
        Duration end = std::max(start, mapping.map(line->end));
        if (start < Duration(0)) {
            end -= start;
            start = Duration(0);
            ++stopped;
        }
        if (start == line->start && end == line->end) {
            continue;
        }
        AssEvent::Changes c;
        c.start = start;
        c.end = end;
        line = line->copyWith(c);
        changed.insert(line->id);
    }
    return _commitRetimed(std::move(lines), changed, stopped, QStringLiteral("sync times"));
}

int EditorController::_commitRetimed(QList<AssEventPtr> lines, const QSet<QString>& changed, int stopped,
                                     const QString& label)
{
    if (changed.isEmpty()) {
        return 0;
    }
    // Retimed lines are put back in start order; the sort is stable, so lines with equal starts
    // keep their order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const AssEventPtr& a, const AssEventPtr& b) { return a->start < b->start; });
    CommitOptions o;
    o.changedEvents = changed;
    _commit(_state.document->copyWith(AssEventList(lines)), label, std::move(o));
    if (stopped > 0) {
        setStatus([stopped](const AppLocalizations& l) { return l.timesStopped(stopped); });
    }
    // The result is the number of lines changed, 0 when nothing was committed.
    return int(changed.size());
}

} // namespace lirenna
