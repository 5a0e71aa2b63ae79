#pragma once

#include "ass/ass_document.h"
#include "find/text_search.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace lirenna {

// The matches of one line, at its row in the document.
struct LineMatches {
    QString id;
    qsizetype row = 0;
    QList<TextMatch> matches;
};

// A match: the line's id and the match's place among the line's matches.
struct FindPosition {
    QString id;
    qsizetype match = 0;
    friend bool operator==(const FindPosition&, const FindPosition&) = default;
};

// Every match of a search over the lines, in the document's order.
class FindResults {
public:
    FindResults() = default;
    // The lines in scope (all when none is given) that have a match.
    FindResults(const AssEventList& events, const TextSearch& search,
                const std::optional<QSet<QString>>& scope = std::nullopt);

    const QList<LineMatches>& lines() const { return _lines; }
    qsizetype total() const { return _total; }
    bool isEmpty() const { return _total == 0; }
    // The shown ranges of each line's matches, by line id (what the list highlights).
    QHash<QString, QList<TextRange>> shownRanges() const;
    // Counted from 1 over all matches in order; 0 when position is not a match.
    qsizetype ordinal(const FindPosition& position) const;
    bool contains(const FindPosition& position) const { return ordinal(position) > 0; }

    // The match after (direction > 0) or before `from`, going round at the ends. Without
    // from (or when it is no longer a match), the first match in the line at anchorRow
    // or after it (direction > 0), or the last one at anchorRow or before it; anchorRow
    // -1 starts at the document's start (or end). None when nothing matches.
    std::optional<FindPosition> step(const std::optional<FindPosition>& from, int direction,
                                     qsizetype anchorRow = -1) const;

private:
    qsizetype lineIndex(const QString& id) const;

    QList<LineMatches> _lines;
    QHash<QString, qsizetype> _lineById;
    qsizetype _total = 0;
};

} // namespace lirenna
