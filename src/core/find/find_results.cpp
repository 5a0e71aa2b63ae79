/*
 * Collects the matches of one search over the lines and answers positional questions about them.
 * The constructor keeps each line in scope that has a match, in document order with its row, and
 * indexes it by id in _lineById; an invalid search leaves the results empty. ordinal and step use
 * that index to find a position's line, then count or move across the per-line match lists.
 */
#include "find/find_results.h"

namespace lirenna {

FindResults::FindResults(const AssEventList& events, const TextSearch& search,
                         const std::optional<QSet<QString>>& scope)
{
    if (!search.isValid()) {
        return;
    }
    for (qsizetype row = 0; row < events.size(); ++row) {
        const AssEventPtr& event = events.at(row);
        // A scope that is given but empty leaves out every line.
        if (scope && !scope->contains(event->id)) {
            continue;
        }
        QList<TextMatch> matches = search.matchesIn(event->text);
        if (matches.isEmpty()) {
            continue;
        }
        _total += matches.size();
        _lineById.insert(event->id, _lines.size());
        _lines.append({event->id, row, std::move(matches)});
    }
}

QHash<QString, QList<TextRange>> FindResults::shownRanges() const
{
    QHash<QString, QList<TextRange>> ranges;
    ranges.reserve(_lines.size());
    for (const LineMatches& line : _lines) {
        QList<TextRange>& shown = ranges[line.id];
        for (const TextMatch& m : line.matches) {
            if (m.shown.length > 0) {
                shown.append(m.shown);
            }
        }
    }
    return ranges;
}

qsizetype FindResults::lineIndex(const QString& id) const
{
    return _lineById.value(id, -1);
}

qsizetype FindResults::ordinal(const FindPosition& position) const
{
    const qsizetype at = lineIndex(position.id);
    // A stale id or a match index past that line's match count gives 0.
    if (at < 0 || position.match < 0 || position.match >= _lines.at(at).matches.size()) {
        return 0;
    }
    qsizetype before = 0;
    // Example: with lines holding 2 and 3 matches, the second line's match 1 has ordinal 2 + 1 + 1
    // = 4.
    for (qsizetype i = 0; i < at; ++i) {
        before += _lines.at(i).matches.size();
    }
    return before + position.match + 1;
}

std::optional<FindPosition> FindResults::step(const std::optional<FindPosition>& from, int direction,
                                              qsizetype anchorRow) const
{
    if (_lines.isEmpty()) {
        return std::nullopt;
    }
    const qsizetype n = _lines.size();
    const qsizetype at = from ? lineIndex(from->id) : -1;
    if (at >= 0 && from->match >= 0 && from->match < _lines.at(at).matches.size()) {
        const LineMatches& line = _lines.at(at);
        if (direction > 0) {
            if (from->match + 1 < line.matches.size()) {
                return FindPosition{line.id, from->match + 1};
            }
            // Past a line's last match comes the next line's first, with the last line wrapping
            // round to the first.
            return FindPosition{_lines.at((at + 1) % n).id, 0};
        }
        if (from->match > 0) {
            return FindPosition{line.id, from->match - 1};
        }
        const LineMatches& previous = _lines.at((at + n - 1) % n);
        // Adding n before the modulo keeps the index from going negative when stepping back from
        // the first line.
        return FindPosition{previous.id, previous.matches.size() - 1};
    }
    if (direction > 0) {
        for (const LineMatches& line : _lines) {
            // An anchorRow of -1 lets the first line qualify, since rows are never negative.
            if (line.row >= anchorRow) {
                return FindPosition{line.id, 0};
            }
        }
        return FindPosition{_lines.first().id, 0};
    }
    for (qsizetype i = n - 1; i >= 0; --i) {
        const LineMatches& line = _lines.at(i);
        if (anchorRow < 0 || line.row <= anchorRow) {
            return FindPosition{line.id, line.matches.size() - 1};
        }
    }
    // Reached only when every line lies after anchorRow, so the search wraps to the last match.
    return FindPosition{_lines.last().id, _lines.last().matches.size() - 1};
}

} // namespace lirenna
