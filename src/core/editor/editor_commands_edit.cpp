// Selection commands and the commands that add, remove, move and split lines.
#include "editor/editor_controller.h"
#include "editor/video_frame_timing_provider.h"
#include "frames/frame_table.h"
#include "frames/video_frame_timing.h"

#include "ass/transition_engine.h"
#include "l10n/app_localizations.h"

#include <algorithm>
#include <cmath>

namespace lirenna {

using namespace std::chrono_literals;

namespace {

// Stable, so lines with equal starts keep their relative order.
void sortByStart(AssEventList& events)
{
    // Compares start times only; end times and text play no part in the order.
    const auto byStart = [](const AssEventPtr& a, const AssEventPtr& b) { return a->start < b->start; };
    // Most commands leave the list in order; checking is far cheaper than a merge sort,
    // and keeps the list's chunks shared with the previous document.
    if (!std::is_sorted(events.cbegin(), events.cend(), byStart)) {
        QList<AssEventPtr> flat = events.toList();
        std::stable_sort(flat.begin(), flat.end(), byStart);
        events = AssEventList(flat);
    }
}

// The event moved by delta; one that would start before zero starts at zero and keeps its length.
AssEventPtr shifted(const AssEvent& event, Duration delta)
{
    // Example: a line from 1s to 3s moved by -2s would start at -1s, so it becomes 0s to 2s.
    Duration start = event.start + delta;
    Duration end = event.end + delta;
    if (start < Duration(0)) {
        end = event.end - event.start;
        start = Duration(0);
    }
    AssEvent::Changes c;
    c.start = start;
    c.end = end;
    return event.copyWith(c);
}

// The frame table the timeline's moves count in: the one read for the video the
// timeline follows, once it is complete (the timeline draws and snaps with it).
const FrameTable* timingTable(Scope& scope)
{
    // Null when there is no timing provider, no timing yet, or an empty table; callers then work
    // in plain time.
    if (!scope.exists(videoFrameTimingProvider)) {
        return nullptr;
    }
    const auto& timing = scope.read(videoFrameTimingProvider);
    const FrameTable* table = timing ? timing->table() : nullptr;
    return table && !table->empty() ? table : nullptr;
}

// The frame on screen at t, where t is a time while the frame shows (the player's
// time of it, say) or the boundary written for its first moment, as the timeline
// passes its edit point.
int shownFrame(const FrameTable& table, Duration t)
{
    // When t is exactly the boundary at which the next frame begins, that frame is taken as the
    // one shown, whichever side of the boundary frameAt puts it on.
    int frame = table.frameAt(t);
    if (table.boundaryTime(frame + 1) == t) {
        ++frame;
    }
    return frame;
}

} // namespace

qsizetype EditorController::indexOfEvent(const QString& id) const
{
    // The id-to-position map is built lazily and reused until _eventIndexValid is cleared.
    if (!_eventIndexValid) {
        const AssEventList& events = _state.document->events;
        _eventIndex.clear();
        _eventIndex.reserve(events.size());
        qsizetype i = 0;
        for (const auto& e : events) {
            _eventIndex.insert(e->id, i++); // the first line wins when ids repeat
        }
        _eventIndexValid = true;
    }
    // -1 for an id that no line has.
    return _eventIndex.value(id, -1);
}

AssEventPtr EditorController::eventById(const QString& id) const
{
    const qsizetype i = indexOfEvent(id);
    return i < 0 ? nullptr : _state.document->events[i];
}

QSet<QString> EditorController::selectedSet() const
{
    // Duplicate ids collapse, and the selection's order is lost.
    return QSet<QString>(_state.selectedIds.begin(), _state.selectedIds.end());
}

// Null unless exactly one id is selected and a line still has it.
AssEventPtr EditorController::singleSelected() const
{
    if (_state.selectedIds.size() != 1) {
        return nullptr;
    }
    const qsizetype i = indexOfEvent(_state.selectedIds.first());
    return i < 0 ? nullptr : _state.document->events[i];
}

// --- selection ----------------------------------------------------------------------------

void EditorController::select(const QString& id, bool toggle)
{
    // Without toggle the line becomes the whole selection; with toggle it is removed if present,
    // otherwise appended at the end.
    QStringList selection;
    if (!toggle) {
        selection = {id};
    } else {
        selection = _state.selectedIds;
        if (!selection.removeOne(id)) {
            selection.append(id);
        }
    }
    EditorState::Changes c;
    c.selectedIds = std::move(selection);
    setState(_state.copyWith(c));
}

void EditorController::addToSelection(const QString& id)
{
    // Returns early when the id is already selected, so the selection keeps its order and no state
    // is set.
    if (_state.selectedIds.contains(id)) {
        return;
    }
    EditorState::Changes c;
    c.selectedIds = _state.selectedIds + QStringList{id};
    setState(_state.copyWith(c));
}

// Ids keep the order given, skipping repeats and ones already selected; with add false the old
// selection is replaced.
void EditorController::selectLines(const QStringList& ids, bool add)
{
    QStringList selection = add ? _state.selectedIds : QStringList();
    QSet<QString> chosen(selection.cbegin(), selection.cend());
    for (const QString& id : ids) {
        if (!chosen.contains(id)) {
            chosen.insert(id);
            selection.append(id);
        }
    }
    EditorState::Changes c;
    c.selectedIds = std::move(selection);
    setState(_state.copyWith(c));
}

void EditorController::setSelection(const QStringList& ids)
{
    selectLines(ids, false);
}

const EditorState& EditorController::clearSelection()
{
    EditorState::Changes c;
    c.selectedIds = QStringList();
    setState(_state.copyWith(c));
    return _state;
}

const EditorState& EditorController::selectAll()
{
    QStringList ids;
    ids.reserve(_state.document->events.size());
    for (const auto& e : _state.document->events) {
        if (!ids.contains(e->id)) {
            ids.append(e->id);
        }
    }
    EditorState::Changes c;
    c.selectedIds = std::move(ids);
    setState(_state.copyWith(c));
    return _state;
}

void EditorController::setTimelineMultiSelect(bool enabled)
{
    EditorState::Changes c;
    c.timelineMultiSelect = enabled;
    // Leaving multi-select keeps only the most recently added line.
    if (!enabled && _state.selectedIds.size() > 1) {
        c.selectedIds = QStringList{_state.selectedIds.last()};
    }
    setState(_state.copyWith(c));
}

void EditorController::tapTimelineBlock(const QString& id)
{
    if (_state.timelineMultiSelect) {
        select(id, true);
    } else {
        // In single mode, tapping the only selected line deselects it; tapping any other line
        // makes it the whole selection.
        select(id, _state.selectedIds == QStringList{id});
    }
}

void EditorController::longPressTimelineBlock(const QString& id)
{
    // In single mode a long press on an unselected line replaces the selection; otherwise the line
    // is added, and a long press never deselects.
    if (!_state.timelineMultiSelect && !_state.selectedIds.contains(id)) {
        select(id);
    } else {
        addToSelection(id);
    }
}

// --- events ----------------------------------------------------------------------------------

void EditorController::addSubtitle()
{
    // The new line starts at the playhead's frame boundary when there is one, otherwise at the raw
    // playhead.
    const Duration start = playheadFrameBoundary().value_or(_state.playhead);
    // Two seconds long; on the frame boundary nearest to that while the video's frames are known.
    const FrameTable* table = knownFrameTable();
    const Duration end = table ? table->snapToBoundary(start + Duration(2s)) : start + Duration(2s);
    const AssEventPtr event = AssEvent::make(newEventId(), start, end, _l10n().newSubtitleText());
    AssEventList events = _state.document->events;
    events.append(event);
    // The new line was appended at the end, so the list is sorted again to put it in place.
    sortByStart(events);
    CommitOptions o;
    o.selectedIds = QStringList{event->id};
    _commit(_state.document->copyWith(std::move(events)), QStringLiteral("add"), std::move(o));
}

void EditorController::deleteSelected()
{
    if (_state.selectedIds.isEmpty()) {
        return;
    }
    // Positions are collected in list order, so the reverse walk below removes from the back and
    // the earlier positions stay valid.
    const QSet<QString> selected = selectedSet();
    const AssEventList& source = _state.document->events;
    QList<qsizetype> doomed;
    qsizetype position = 0;
    for (const auto& e : source) {
        if (selected.contains(e->id)) {
            doomed.append(position);
        }
        ++position;
    }
    // A few lines are taken out of a copy, so the new document shares the untouched
    // runs of lines with the old one (history, backup and views compare by runs);
    // many at once are cheaper to gather anew.
    AssEventList events;
    // The cut-off is one chunk of the list: up to kChunk removals edit a copy, and more rebuild
    // the list from the kept lines.
    if (doomed.size() <= AssEventList::kChunk) {
        events = source;
        for (auto it = doomed.crbegin(); it != doomed.crend(); ++it) {
            events.removeAt(*it);
        }
    } else {
        QList<AssEventPtr> kept;
        kept.reserve(source.size() - doomed.size());
        for (const auto& e : source) {
            if (!selected.contains(e->id)) {
                kept.append(e);
            }
        }
        events = AssEventList(kept);
    }
    CommitOptions o;
    // The deleted lines leave the selection empty.
    o.selectedIds = QStringList();
    _commit(_state.document->copyWith(std::move(events)), QStringLiteral("delete"), std::move(o));
}

void EditorController::duplicateSelected()
{
    const QSet<QString> selected = selectedSet();
    QList<AssEventPtr> chosen;
    for (const auto& e : _state.document->events) {
        if (selected.contains(e->id)) {
            chosen.append(e);
        }
    }
    if (chosen.isEmpty()) {
        return;
    }
    // The copies move by the selection's whole span, from its earliest start to its latest end, so
    // they land just after it. For lines at 1–3s and 4–6s the span is 5s, giving copies at 6–8s
    // and 9–11s.
    Duration earliest = chosen.first()->start;
    Duration latest = chosen.first()->end;
    for (const auto& e : chosen) {
        earliest = std::min(earliest, e->start);
        latest = std::max(latest, e->end);
    }
    const Duration span = latest - earliest;
    AssEventList events = _state.document->events;
    QStringList copies;
    for (const auto& e : chosen) {
        AssEvent::Changes c;
        c.id = newEventId();
        c.start = e->start + span;
        c.end = e->end + span;
        events.append(e->copyWith(c));
        // The copies, not the originals, become the selection.
        copies.append(*c.id);
    }
    sortByStart(events);
    CommitOptions o;
    o.selectedIds = std::move(copies);
    _commit(_state.document->copyWith(std::move(events)), QStringLiteral("duplicate"), std::move(o));
}

bool EditorController::splitSelectedAtPlayhead(std::optional<Duration> where)
{
    const AssEventPtr event = singleSelected();
    if (!event) {
        return false;
    }
    // An explicit time takes precedence over the playhead; when splitPoint rejects the point,
    // nothing changes and the call returns false.
    const std::optional<Duration> at =
        splitPoint(*event, where ? *where : playheadFrameBoundary().value_or(_state.playhead));
    if (!at) {
        return false;
    }
    AssEvent::Changes firstChanges;
    firstChanges.end = *at;
    // The first part keeps the line's id, and the second gets a new one.
    AssEventPtr first = event->copyWith(firstChanges);
    AssEvent::Changes secondChanges;
    secondChanges.id = newEventId();
    secondChanges.start = *at;
    AssEventPtr second = event->copyWith(secondChanges);

    const AssDocument& document = *_state.document;
    if (const auto spec = TransitionEngine::parse(event->text).spec) {
        // The entry effect stays on the first part, the exit effect on the second.
        const AssStylePtr style = _styleOf(document, *event);
        AssEvent::Changes firstText;
        // Each part's text is rebuilt by TransitionEngine::apply from its own event, so the
        // remaining effect is timed to that part rather than to the whole line.
        firstText.text = TransitionEngine::apply(spec->copyWith(std::nullopt, std::nullopt, TransitionPreset::none),
                                                 *first, *style, *document.scriptInfo);
        first = first->copyWith(firstText);
        AssEvent::Changes secondText;
        secondText.text =
            TransitionEngine::apply(spec->copyWith(TransitionPreset::none), *second, *style, *document.scriptInfo);
        second = second->copyWith(secondText);
    }
    AssEventList events = document.events;
    const qsizetype i = indexOfEvent(event->id);
    events[i] = first;
    // The second part is inserted right after the first, and the new part becomes the selection.
    events.insert(i + 1, second);
    CommitOptions o;
    o.selectedIds = QStringList{second->id};
    _commit(document.copyWith(std::move(events)), QStringLiteral("split"), std::move(o));
    return true;
}

void EditorController::shiftSelected(Duration delta)
{
    if (_state.selectedIds.isEmpty()) {
        return;
    }
    // The move is snapped first; if snapping leaves zero, nothing is committed.
    const Duration d = _snap(delta);
    if (d == Duration(0)) {
        return;
    }
    const QSet<QString> selected = selectedSet();
    AssEventList events = _state.document->events;
    // Lines outside the selection map to nullptr, as in updateEvents, and stay as they are; a move
    // can change the order, hence the sort.
    events.replaceWhere([&](const AssEventPtr& e) { return selected.contains(e->id) ? shifted(*e, d) : nullptr; });
    sortByStart(events);
    CommitOptions o;
    o.changedEvents = selected;
    _commit(_state.document->copyWith(std::move(events)), QStringLiteral("shift"), std::move(o));
}

void EditorController::shiftEvent(const QString& id, Duration delta)
{
    const Duration d = _snap(delta);
    if (d == Duration(0)) {
        return;
    }
    const qsizetype i = indexOfEvent(id);
    if (i < 0) {
        return;
    }
    // updateEvent re-sorts when the start changed.
    updateEvent(id, shifted(*_state.document->events[i], d));
}

void EditorController::shiftLineOrGroup(const QString& id, Duration delta)
{
    // The whole selection moves only when the line is part of a selection of several; otherwise
    // just this line moves.
    if (_state.selectedIds.size() > 1 && _state.selectedIds.contains(id)) {
        shiftSelected(delta);
    } else {
        shiftEvent(id, delta);
    }
}

void EditorController::moveGroupTo(const QString& id, const LineShift& shift)
{
    // Origins are captured at the first call of a move and reused until _moveOrigins is emptied,
    // so every call places lines relative to where they were when the move began and the steps do
    // not add up.
    if (_moveOrigins.isEmpty()) {
        if (_state.selectedIds.size() > 1 && _state.selectedIds.contains(id)) {
            for (const QString& selected : std::as_const(_state.selectedIds)) {
                if (const AssEventPtr e = eventById(selected)) {
                    _moveOrigins.insert(e->id, e);
                }
            }
        } else if (const AssEventPtr e = eventById(id)) {
            _moveOrigins.insert(e->id, e);
        }
    }
    placeLines(_moveOrigins, shift, QStringLiteral("timeline"));
}

void EditorController::stepSelected(Duration delta)
{
    // Without a complete frame table, the step is a plain time shift.
    const FrameTable* table = timingTable(_scope);
    if (!table) {
        shiftSelected(delta);
        return;
    }
    QHash<QString, AssEventPtr> origins;
    for (const QString& id : std::as_const(_state.selectedIds)) {
        if (const AssEventPtr e = eventById(id)) {
            origins.insert(e->id, e);
        }
    }
    // The step is converted to whole frames, at least one. With 40ms frames, 100ms gives 2.5,
    // which rounds to 3, and 10ms gives 0.25, which rounds to 0 and is raised to 1.
    const double frames = static_cast<double>(delta.count()) / static_cast<double>(table->meanFrameDuration().count());
    const int n = std::max(1, static_cast<int>(std::llround(std::abs(frames))));
    LineShift shift;
    shift.frames = delta < Duration(0) ? -n : n;
    placeLines(origins, shift, QStringLiteral("shift"));
}

void EditorController::placeLines(const QHash<QString, AssEventPtr>& origins, LineShift shift, const QString& label)
{
    const FrameTable* table = timingTable(_scope);
    for (const AssEventPtr& o : origins) {
        // The shift is clamped so that the earliest line stops at zero; in frames it cannot go
        // below minus its start frame. The whole group moves by the same clamped amount, which
        // keeps its spacing. Example: the earliest start is 1.5s and the delta is -3s, so the
        // delta becomes -1.5s.
        if (shift.frames && table) {
            shift.frames = std::max(*shift.frames, -table->edgeFrame(o->start));
        } else {
            shift.delta = std::max(shift.delta, -o->start);
        }
    }
    QHash<QString, AssEventPtr> changes;
    for (auto origin = origins.cbegin(); origin != origins.cend(); ++origin) {
        const AssEventPtr e = eventById(origin.key());
        if (!e) {
            continue;
        }
        // The edges are computed from the origin times, while the comparison below uses the
        // current line, so lines already in place give no change.
        const auto [start, end] = shiftedEdges((*origin)->start, (*origin)->end, shift, table);
        if (start != e->start || end != e->end) {
            AssEvent::Changes c;
            c.start = start;
            c.end = end;
            changes.insert(e->id, e->copyWith(c));
        }
    }
    // When no line moved, changes is empty and updateEvents commits nothing.
    updateEvents(changes, label);
}

void EditorController::retimeEvent(const QString& id, Duration start, Duration end)
{
    const AssEventPtr e = eventById(id);
    if (!e) {
        return;
    }
    AssEvent::Changes c;
    c.start = start;
    c.end = end;
    updateEvent(id, e->copyWith(c));
}

bool EditorController::setSelectedEdgeToPlayhead(SubtitleEdge edge, std::optional<Duration> at)
{
    const AssEventPtr event = singleSelected();
    if (!event) {
        return false;
    }
    // Without frames, the time is rounded to 10ms; with frames, it is replaced by a frame
    // boundary.
    Duration t = _roundTo10ms(at.value_or(_state.playhead));
    if (const FrameTable* table = knownFrameTable()) {
        // The frame on screen stays inside the line: a start is written at its first
        // moment, an end at the moment the next frame takes over.
        const int shown = shownFrame(*table, at.value_or(_state.playhead));
        // With frame 10 on screen, a start is written at the boundary of frame 10 and an end at
        // the boundary of frame 11.
        t = table->boundaryTime(edge == SubtitleEdge::start ? shown : shown + 1);
    }
    const Duration start = edge == SubtitleEdge::start ? t : event->start;
    const Duration end = edge == SubtitleEdge::end ? t : event->end;
    // A result shorter than minimumLength, including an end before the start, is refused with a
    // status message and no edit.
    if (end - start < minimumLength) {
        setStatus([](const AppLocalizations& l) { return l.setEdgeTooShort(); });
        return false;
    }
    AssEvent::Changes c;
    c.start = start;
    c.end = end;
    updateEvents({{event->id, event->copyWith(c)}}, QStringLiteral("edge:") + subtitleEdgeName(edge));
    return true;
}

void EditorController::updateEvent(const QString& id, AssEventPtr event)
{
    // A null event or an unknown id changes nothing.
    if (!event) {
        return;
    }
    const qsizetype i = indexOfEvent(id);
    if (i < 0) {
        return;
    }
    AssEventList events = _state.document->events;
    // Sorting happens only when the start changed, since only the start decides the order.
    const bool moved = events[i]->start != event->start;
    events[i] = event;
    if (moved) {
        sortByStart(events);
    }
    CommitOptions o;
    // Both the old and the new id are marked, because the replacement may carry a different id.
    o.changedEvents = {id, event->id};
    o.debounce = true;
    _commit(_state.document->copyWith(std::move(events)), QStringLiteral("edit:") + id, std::move(o));
}

void EditorController::updateEvents(const QHash<QString, AssEventPtr>& changes, const QString& label)
{
    if (changes.isEmpty()) {
        return;
    }
    AssEventList events = _state.document->events;
    QSet<QString> changed;
    events.replaceWhere([&](const AssEventPtr& e) -> AssEventPtr {
        const auto it = changes.constFind(e->id);
        // Ids that are not in the list, or that map to a null event, leave their lines untouched.
        if (it == changes.cend() || !it.value()) {
            return nullptr;
        }
        changed << e->id << it.value()->id;
        return it.value();
    });
    sortByStart(events);
    CommitOptions o;
    // Every requested id is reported as changed, even ones that no line matched.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        o.changedEvents.insert(it.key());
    }
    o.changedEvents.unite(changed);
    _commit(_state.document->copyWith(std::move(events)), label, std::move(o));
}

void EditorController::reorderEvents(int from, int to)
{
    const qsizetype n = _state.document->events.size();
    // to is a gap between lines, from 0 to n; to equal to from or from + 1 would leave the line
    // where it is. Example: with n = 3, from 0 to 3 takes the first line and inserts it at 2, the
    // end.
    if (from < 0 || from >= n || to < 0 || to > n || to == from || to == from + 1) {
        return;
    }
    AssEventList events = _state.document->events;
    const AssEventPtr moving = events.takeAt(from);
    events.insert(from < to ? to - 1 : to, moving);
    // No sort follows, so a reorder may leave the lines out of start order.
    _commit(_state.document->copyWith(std::move(events)), QStringLiteral("reorder"));
}

void EditorController::clearAll()
{
    auto document = AssDocument::empty();
    // The empty document takes the interface's language, which later picks fonts such as the Han
    // fallback.
    document->scriptInfo->language = _uiLanguage();
    CommitOptions o;
    o.selectedIds = QStringList();
    _commit(std::move(document), QStringLiteral("clear"), std::move(o));
}

} // namespace lirenna
