/*
 * Presents the event list as a flat list model with one row per event and roles for text, times,
 * selection, reading level, find marks and missing glyphs. update compares the new list with the
 * held one and picks the narrowest notification: per-row dataChanged for edits in place, one
 * insert, removal or single-line move through applyStructuralChange, or otherwise a full reset.
 * Plain text and missing glyphs are cached by id and checked against the event text. The id-to-row
 * index is rebuilt lazily after structural changes, and the setters repaint every row for the
 * roles they affect.
 */
#include "features/subtitle_list/subtitle_list_model.h"

#include "ass/ass_time.h"
#include "frames/frame_table.h"
#include "reading/reading_count.h"

#include <algorithm>

namespace lirenna {

SubtitleListModel::SubtitleListModel(QObject* parent) : QAbstractListModel(parent)
{
}

int SubtitleListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent has no children, since the list is flat.
    return parent.isValid() ? 0 : static_cast<int>(_events.size());
}

AssEventPtr SubtitleListModel::eventAt(int row) const
{
    // A row out of range gives nullptr.
    if (row < 0 || row >= _events.size()) {
        return nullptr;
    }
    return _events.at(row);
}

QStringList SubtitleListModel::missingFor(const AssEvent& event) const
{
    if (!_glyphs) {
        return {};
    }
    // Entries are keyed by id and store the text they were computed from, so a changed text
    // recomputes and replaces the entry.
    auto it = _missingCache.constFind(event.id);
    if (it != _missingCache.constEnd() && it->first == event.text) {
        return it->second;
    }
    QStringList missing = _glyphs->missingIn(event.text);
    _missingCache.insert(event.id, {event.text, missing});
    return missing;
}

const QString& SubtitleListModel::plainFor(const AssEvent& event) const
{
    // Works like missingFor, but returns a reference into the cache that lasts only until the next
    // insert into _plainCache.
    auto it = _plainCache.find(event.id);
    if (it == _plainCache.end()) {
        it = _plainCache.insert(event.id, {event.text, event.plainText()});
    } else if (it->first != event.text) {
        *it = {event.text, event.plainText()};
    }
    return it->second;
}

ReadingResult SubtitleListModel::readingAt(int row) const
{
    // Without a reading function, every row reads as a default ReadingResult.
    return _reading ? _reading(_events, row) : ReadingResult();
}

QVariant SubtitleListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _events.size()) {
        return {};
    }
    const AssEventPtr& event = _events.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        const QString& plain = plainFor(*event);
        // A line whose plain text is empty or only whitespace shows _emptyText instead.
        return plain.trimmed().isEmpty() ? _emptyText : plain;
    }
    case EmptyRole:
        return plainFor(*event).trimmed().isEmpty();
    case IdRole:
        return event->id;
    case SelectedRole:
        return _selected.contains(event->id);
    case TimesRole: {
        const auto shown = [this](Duration t) {
            // With a frame table, times show as frame numbers; without one, as ASS time text.
            return _frameNumbers ? QString::number(_frameNumbers->frameAt(t)) : formatAssTime(t);
        };
        return shown(event->start) + QStringLiteral(" → ") + shown(event->end) + QStringLiteral(" • ") + event->style;
    }
    case Qt::AccessibleDescriptionRole: {
        // Times come first, with the reading reasons on a second line when there are any.
        const QString times = data(index, TimesRole).toString();
        const QString reasons = data(index, ReadingReasonsRole).toString();
        return reasons.isEmpty() ? times : times + QLatin1Char('\n') + reasons;
    }
    case Qt::ToolTipRole:
    case ReadingReasonsRole: {
        const ReadingResult r = readingAt(index.row());
        // Empty when the worst level is ok or when no reasons formatter is set.
        return r.worst() == ReadingLevel::ok || !_readingReasons ? QString() : _readingReasons(r);
    }
    case ReadingLevelRole:
        return static_cast<int>(readingAt(index.row()).worst());
    case ReadingCpsRole: {
        const ReadingResult r = readingAt(index.row());
        // A reading without a cps value gives an invalid QVariant.
        return r.count.cps ? QVariant(displayedCps(*r.count.cps)) : QVariant();
    }
    case MissingGlyphsRole:
        return missingFor(*event);
    case MissingGlyphsNoteRole: {
        const QStringList missing = missingFor(*event);
        if (missing.isEmpty()) {
            return QString();
        }
        const QString joined = missing.join(QLatin1Char(' '));
        return _noteFormatter ? _noteFormatter(joined) : joined;
    }
    case FindMatchesRole: {
        const auto it = _findMatches.constFind(event->id);
        return it == _findMatches.cend() ? QVariant() : QVariant::fromValue(*it);
    }
    case FindCurrentRole:
        return _findCurrent && event->id == _findCurrentId ? QVariant::fromValue(*_findCurrent) : QVariant();
    case MissingGlyphsKeyRole:
        // A key unique to each line that has missing glyphs, and empty for the others.
        return missingFor(*event).isEmpty() ? QString() : QStringLiteral("missing-glyphs-") + event->id;
    default:
        return {};
    }
}

QHash<int, QByteArray> SubtitleListModel::roleNames() const
{
    // Only these roles get names added; the others are reachable by number only.
    auto names = QAbstractListModel::roleNames();
    names.insert(IdRole, "key");
    names.insert(SelectedRole, "selected");
    names.insert(TimesRole, "times");
    names.insert(MissingGlyphsRole, "missingGlyphs");
    names.insert(MissingGlyphsKeyRole, "missingGlyphsKey");
    names.insert(ReadingLevelRole, "readingLevel");
    names.insert(ReadingCpsRole, "readingCps");
    return names;
}

void SubtitleListModel::setFindMatches(QHash<QString, QList<TextRange>> matches, const QString& currentId,
                                       std::optional<TextRange> current)
{
    // One change over the rows from the first to the last line whose marks differ.
    int first = -1;
    int last = -1;
    const auto touch = [&](const QString& id) {
        const int row = rowOf(id);
        if (row >= 0) {
            first = first < 0 ? row : std::min(first, row);
            last = std::max(last, row);
        }
    };
    // Old marks that changed or disappeared.
    for (auto it = _findMatches.cbegin(); it != _findMatches.cend(); ++it) {
        if (matches.value(it.key()) != it.value()) {
            touch(it.key());
        }
    }
    // Lines that had no marks before.
    for (auto it = matches.cbegin(); it != matches.cend(); ++it) {
        if (!_findMatches.contains(it.key())) {
            touch(it.key());
        }
    }
    // When the current match moves, both the old and the new row repaint; touch skips ids that
    // have no row, such as an empty one.
    if (_findCurrentId != currentId || _findCurrent != current) {
        touch(_findCurrentId);
        touch(currentId);
    }
    _findMatches = std::move(matches);
    _findCurrentId = currentId;
    _findCurrent = current;
    // Unchanged rows inside the span repaint too; when nothing changed, no signal is sent.
    if (first >= 0) {
        Q_EMIT dataChanged(index(first), index(last), {FindMatchesRole, FindCurrentRole});
    }
}

void SubtitleListModel::setEmptyText(const QString& text)
{
    // The same text sends no signal.
    if (text == _emptyText) {
        return;
    }
    _emptyText = text;
    if (!_events.isEmpty()) {
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::DisplayRole, Qt::AccessibleTextRole});
    }
}

void SubtitleListModel::setFrameNumbers(const FrameTable* frames)
{
    // Always repainted: a new table may take the place of the old one.
    _frameNumbers = frames;
    if (!_events.isEmpty()) {
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {TimesRole, Qt::AccessibleDescriptionRole});
    }
}

void SubtitleListModel::setNoteFormatter(std::function<QString(const QString&)> formatter)
{
    _noteFormatter = std::move(formatter);
    // The note exists only with glyph coverage, so without it there is nothing to repaint.
    if (!_events.isEmpty() && _glyphs) {
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {MissingGlyphsNoteRole});
    }
}

void SubtitleListModel::setReading(std::function<ReadingResult(const AssEventList&, qsizetype)> result,
                                   std::function<QString(const ReadingResult&)> reasons)
{
    _reading = std::move(result);
    _readingReasons = std::move(reasons);
    if (!_events.isEmpty()) {
        Q_EMIT dataChanged(
            index(0), index(rowCount() - 1),
            {ReadingLevelRole, ReadingCpsRole, ReadingReasonsRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
    }
}

// Maps each id to its row; with a duplicate id, the later row wins because insert replaces the
// earlier value.
void SubtitleListModel::rebuildIndex() const
{
    _rowById.clear();
    _rowById.reserve(_events.size());
    int row = 0;
    for (const AssEventPtr& event : _events) {
        _rowById.insert(event->id, row++);
    }
    _rowIndexValid = true;
}

// An unknown id gives -1.
int SubtitleListModel::rowOf(const QString& id) const
{
    if (!_rowIndexValid) {
        rebuildIndex();
    }
    return _rowById.value(id, -1);
}

namespace {

// The same line in both lists: the same object, or one with the same id.
bool sameLine(const AssEventPtr& a, const AssEventPtr& b)
{
    // Comparing pointers first settles the common case without reading the ids.
    return a == b || a->id == b->id;
}

} // namespace

// One moved, inserted or removed line between the old and the new list, told to
// the view as such; none when the change is anything else.
std::optional<SubtitleListModel::StructuralChange> SubtitleListModel::applyStructuralChange(const AssEventList& events)
{
    const qsizetype oldSize = _events.size();
    const qsizetype newSize = events.size();
    StructuralChange change;
    // The common prefix holds rows showing the same line; a new object with the same id is
    // recorded as changed in place.
    qsizetype head = 0;
    const qsizetype shorter = std::min(oldSize, newSize);
    while (head < shorter && sameLine(_events.at(head), events.at(head))) {
        if (_events.at(head) != events.at(head)) {
            change.changedRows.append(head);
        }
        ++head;
    }
    qsizetype tail = 0;
    // The suffix is limited to the part not already taken by the prefix, so head and tail never
    // overlap; its rows are recorded with new indexes.
    while (tail < shorter - head && sameLine(_events.at(oldSize - 1 - tail), events.at(newSize - 1 - tail))) {
        if (_events.at(oldSize - 1 - tail) != events.at(newSize - 1 - tail)) {
            change.changedRows.append(newSize - 1 - tail);
        }
        ++tail;
    }
    // Old [a,b,c] and new [a,x,b,c] give head 1 and tail 2, so oldMid 0 and newMid 1: one row
    // inserted at 1.
    const qsizetype oldMid = oldSize - head - tail;
    const qsizetype newMid = newSize - head - tail;
    // The line before the change has another next line now: its gap reads differently.
    if (head > 0) {
        change.changedRows.append(head - 1);
    }
    // A pure insertion; shownIds records the inserted ids so that update does not repaint their
    // selection marks separately.
    if (oldMid == 0 && newMid > 0) {
        for (qsizetype i = head; i < head + newMid; ++i) {
            change.shownIds.insert(events.at(i)->id);
        }
        beginInsertRows({}, int(head), int(head + newMid - 1));
        _events = events;
        _rowIndexValid = false;
        endInsertRows();
        return change;
    }
    // A pure removal, with the removed ids recorded the same way.
    if (newMid == 0 && oldMid > 0) {
        for (qsizetype i = head; i < head + oldMid; ++i) {
            change.shownIds.insert(_events.at(i)->id);
        }
        beginRemoveRows({}, int(head), int(head + oldMid - 1));
        _events = events;
        _rowIndexValid = false;
        endRemoveRows();
        return change;
    }
    // With equal middles of two or more lines, tests whether one line moved from one end of the
    // span to the other. Old [a,b,c,d] and new [b,c,a,d] give head 0, tail 1 and last 2, so a
    // moved down.
    if (oldMid == newMid && oldMid >= 2) {
        const qsizetype last = head + oldMid - 1;
        // Moved down: the first line of the span went to its end.
        bool down = _events.at(head)->id == events.at(last)->id;
        for (qsizetype i = head; down && i < last; ++i) {
            down = _events.at(i + 1)->id == events.at(i)->id;
        }
        bool up = !down && _events.at(last)->id == events.at(head)->id;
        for (qsizetype i = head; up && i < last; ++i) {
            up = _events.at(i)->id == events.at(i + 1)->id;
        }
        if (down || up) {
            for (qsizetype i = head; i <= last; ++i) {
                // from is the old row whose line now sits at i. After a move down, new row i came
                // from old row i+1, and the last row came from head.
                const qsizetype from = down ? (i == last ? head : i + 1) : (i == head ? last : i - 1);
                if (_events.at(from) != events.at(i)) {
                    change.changedRows.append(i);
                }
            }
            change.shownIds.insert(events.at(down ? last : head)->id);
            if (down) {
                // beginMoveRows takes the destination in old numbering, as the row to insert
                // before, so a move down targets last+1.
                beginMoveRows({}, int(head), int(head), {}, int(last + 1));
            } else {
                beginMoveRows({}, int(last), int(last), {}, int(head));
            }
            _events = events;
            _rowIndexValid = false;
            endMoveRows();
            return change;
        }
    }
    // Any other change returns nothing, and update resets the model.
    return std::nullopt;
}

void SubtitleListModel::update(const AssEventList& events, const QStringList& selectedIds,
                               const std::optional<GlyphCoverage>& glyphs)
{
    const QSet<QString> selected(selectedIds.cbegin(), selectedIds.cend());
    // New coverage makes the cached missing glyphs stale.
    const bool glyphsChanged = glyphs != _glyphs;
    if (glyphsChanged) {
        _glyphs = glyphs;
        _missingCache.clear();
    }

    // Same size with the same ids in every changed place: only lines changed in place.
    const QList<qsizetype> differing = events.differingIndices(_events);
    // Any differing index whose id also differs means lines were inserted, removed or reordered.
    bool sameIds = events.size() == _events.size();
    for (qsizetype i : differing) {
        if (!sameIds) {
            break;
        }
        sameIds = events.at(i)->id == _events.at(i)->id;
    }
    if (!sameIds) {
        const std::optional<StructuralChange> change = applyStructuralChange(events);
        if (!change) {
            // No single structural change fits, so the view rebuilds every row.
            beginResetModel();
            _events = events;
            _rowIndexValid = false;
            _selected = selected;
            endResetModel();
            _missingCache.clear();
            return;
        }
        // Lines that also changed in place, and the selection marks outside the rows
        // the change itself showed.
        QList<qsizetype> rows = change->changedRows;
        for (const QString& id : selected) {
            if (!_selected.contains(id) && !change->shownIds.contains(id)) {
                // rowOf now reads the rebuilt index; an id no longer in the list gives -1 and is
                // skipped below.
                rows.append(rowOf(id));
            }
        }
        for (const QString& id : std::as_const(_selected)) {
            if (!selected.contains(id) && !change->shownIds.contains(id)) {
                rows.append(rowOf(id));
            }
        }
        _selected = selected;
        // Sorted and deduplicated so that each row gets one signal.
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (qsizetype row : std::as_const(rows)) {
            if (row >= 0) {
                Q_EMIT dataChanged(index(int(row)), index(int(row)));
            }
        }
        return;
    }

    // Rows whose selection mark changed: only the ids in one set and not the other.
    QSet<int> marks;
    for (const QString& id : selected) {
        if (!_selected.contains(id)) {
            marks.insert(rowOf(id));
        }
    }
    for (const QString& id : std::as_const(_selected)) {
        if (!selected.contains(id)) {
            marks.insert(rowOf(id));
        }
    }
    _selected = selected;

    // first and last collect a run of consecutive rows, and flush sends one dataChanged for the
    // run.
    int first = -1;
    int last = -1;
    auto flush = [&] {
        if (first >= 0) {
            Q_EMIT dataChanged(index(first), index(last));
            first = last = -1;
        }
    };
    // The old list is kept so that pointers and start times can still be compared after _events is
    // replaced.
    const AssEventList old = _events;
    _events = events;
    QList<qsizetype> rows(differing.cbegin(), differing.cend());
    // A line's gap is measured to the next one's start: when a start moves, the line
    // before it reads differently too.
    for (qsizetype i : differing) {
        // If row 5's start moves, row 4 repaints as well.
        if (i > 0 && events.at(i)->start != old.at(i)->start) {
            rows.append(i - 1);
        }
    }
    for (int row : std::as_const(marks)) {
        if (row >= 0) {
            rows.append(row);
        }
    }
    // A new glyph coverage repaints every row.
    if (glyphsChanged) {
        rows.clear();
        for (qsizetype i = 0; i < events.size(); ++i) {
            rows.append(i);
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (qsizetype i : std::as_const(rows)) {
        const AssEventPtr& now = events.at(i);
        // Ids keep their rows on this path, so only replaced objects have their index entry
        // rewritten.
        if (now != old.at(i)) {
            _rowById.insert(now->id, int(i));
        }
        // Consecutive rows extend the run: rows 2, 3, 4 and 7 send dataChanged for 2..4 and then
        // for 7..7.
        if (first >= 0 && last == i - 1) {
            last = int(i);
        } else {
            flush();
            first = last = int(i);
        }
    }
    flush();
}

} // namespace lirenna
