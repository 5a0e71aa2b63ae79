#pragma once

#include <QList>
#include <QMetaType>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace lirenna {

// What the user looks for in the lines' text.
struct SearchOptions {
    QString pattern;
    bool caseSensitive = false;
    bool wholeWord = false;
    bool regularExpression = false;
    // Also inside override blocks ("{\b1}"); otherwise only the text a viewer sees.
    bool inTags = false;
    friend bool operator==(const SearchOptions&, const SearchOptions&) = default;
};

// A stretch of a line's text: [start, start + length).
struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// One match in a line. `raw` is where it stands in the ASS text; `shown` where it
// stands in the plain text the list shows (AssEvent::plainText); a match wholly
// inside an override block shows nowhere (length 0).
struct TextMatch {
    TextRange raw;
    TextRange shown;
    // The regular expression's captures, for "$1" in a replacement; [0] is the match.
    QStringList captures;
    friend bool operator==(const TextMatch&, const TextMatch&) = default;
};

// Finds and replaces in the ASS text of one line. Without inTags the search runs
// over the visible text: override blocks are left out, "\N" and "\n" read as a
// newline, so a match may run across a block; a replacement then keeps every
// block it spans, after the replaced text, so no block is ever cut. Matches never
// start or end inside a character with its combining marks, and are never empty.
class TextSearch {
public:
    explicit TextSearch(SearchOptions options);

    const SearchOptions& options() const { return _options; }
    // False for an empty pattern or a regular expression that does not compile.
    bool isValid() const;
    // Why a regular expression does not compile, with the position in the pattern
    // (counted from 1); empty when it does.
    QString errorMessage() const;
    // Where the error is in the pattern (from 0), or -1.
    qsizetype errorOffset() const;

    QList<TextMatch> matchesIn(const QString& assText) const;
    // The text with every match (or only the one at onlyMatch in matchesIn's order)
    // replaced. A regular expression's replacement may name captures: "$1" … "$9",
    // "$0" for the whole match, "$$" for a dollar sign.
    QString replaced(const QString& assText, const QString& replacement,
                     std::optional<qsizetype> onlyMatch = std::nullopt) const;
    // How many replacements replaced(assText, …) makes.
    qsizetype countIn(const QString& assText) const { return matchesIn(assText).size(); }

private:
    QString expand(const QString& replacement, const TextMatch& match) const;

    SearchOptions _options;
    QRegularExpression _expression;
};

} // namespace lirenna

Q_DECLARE_METATYPE(lirenna::TextRange)
