/*
 * Finds the next misspelt word in subtitle lines, scanning row by row from a position in one line
 * up to a stop row or the end of the list.
 */
#include "spell/spelling_problems.h"

#include "spell/spell_checker.h"

namespace lirenna {

std::optional<SpellingProblem> nextSpellingProblem(const AssEventList& events, const SpellChecker& checker,
                                                   qsizetype row, qsizetype from, std::optional<qsizetype> stopRow)
{
    const qsizetype end = std::min(stopRow.value_or(events.size()), events.size());
    // The offset `from` applies only to the first row scanned, and each later row starts at 0. A
    // negative row starts at 0.
    for (qsizetype r = std::max<qsizetype>(row, 0); r < end; ++r, from = 0) {
        const AssEventPtr& event = events.at(r);
        for (const TextRange& w : checker.misspelt(event->text)) {
            if (w.start >= from) {
                return SpellingProblem{r, event->id, w, event->text.mid(w.start, w.length)};
            }
        }
    }
    return std::nullopt;
}

} // namespace lirenna
