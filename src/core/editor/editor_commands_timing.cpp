// The commands a timer gives from the keyboard: going from line to line, setting
// edges at the playhead one after another, and nudging edges by a frame.
#include "editor/editor_controller.h"
#include "frames/frame_table.h"

#include "l10n/app_localizations.h"

#include <algorithm>
#include <cmath>

namespace lirenna {

using namespace std::chrono_literals;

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
    const FrameTable* table = knownFrameTable();
    int frames = 1;
    if (table && coarse) {
        const double mean = static_cast<double>(table->meanFrameDuration().count());
        frames = std::max(1, static_cast<int>(std::llround(static_cast<double>(step.count()) / mean)));
    }

    const AssDocumentPtr before = _state.document;
    if (part == LinePart::whole) {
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
        if (end - start < minimumLength) {
            setStatus([](const AppLocalizations& l) { return l.setEdgeTooShort(); });
            return false;
        }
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
    from = std::max(Duration(0), from);
    if (until <= from) {
        return false;
    }
    playRange(from, until);
    return true;
}

} // namespace lirenna
