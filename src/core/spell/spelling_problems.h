#pragma once

#include "ass/ass_document.h"
#include "find/text_search.h"

#include <optional>

namespace lirenna {

class SpellChecker;

// A misspelt word of a line: where it stands in the line's ASS text.
struct SpellingProblem {
    qsizetype row = 0;
    QString id;
    TextRange range;
    QString word;
};

// The first misspelt word at or after position `from` of the line at `row`, then in
// the lines after it, up to (not including) the line at `stopRow` (the end without one).
std::optional<SpellingProblem> nextSpellingProblem(const AssEventList& events, const SpellChecker& checker,
                                                   qsizetype row, qsizetype from,
                                                   std::optional<qsizetype> stopRow = std::nullopt);

} // namespace lirenna
