#include "find/text_search.h"

#include <algorithm>

namespace lirenna {

namespace {

// The text a viewer sees, with where each of its characters comes from in the ASS
// text: override blocks left out, "\N" and "\n" as one newline. A "{" without a
// closing "}" is text, as AssEvent::plainText has it.
struct VisibleText {
    QString text;
    QList<qsizetype> rawStart; // per visible character
    QList<qsizetype> rawEnd;
};

VisibleText visibleText(const QString& raw)
{
    VisibleText v;
    const qsizetype n = raw.size();
    v.text.reserve(n);
    v.rawStart.reserve(n);
    v.rawEnd.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('{')) {
            const qsizetype close = raw.indexOf(QLatin1Char('}'), i + 1);
            if (close >= 0) {
                i = close + 1;
                continue;
            }
        }
        if (c == QLatin1Char('\\') && i + 1 < n
            && (raw.at(i + 1) == QLatin1Char('N') || raw.at(i + 1) == QLatin1Char('n'))) {
            v.text.append(QLatin1Char('\n'));
            v.rawStart.append(i);
            v.rawEnd.append(i + 2);
            i += 2;
            continue;
        }
        v.text.append(c);
        v.rawStart.append(i);
        v.rawEnd.append(i + 1);
        ++i;
    }
    return v;
}

// Whether the text holds nothing that makes the visible text differ from it.
bool allVisible(const QString& raw)
{
    return !raw.contains(QLatin1Char('{')) && !raw.contains(QLatin1Char('\\'));
}

// The first visible character at or after raw position pos.
qsizetype shownAt(const VisibleText& v, qsizetype pos)
{
    return std::lower_bound(v.rawStart.cbegin(), v.rawStart.cend(), pos) - v.rawStart.cbegin();
}

QString expressionFor(const SearchOptions& options)
{
    QString core = options.regularExpression ? options.pattern : QRegularExpression::escape(options.pattern);
    core = QStringLiteral("(?:") + core + QStringLiteral(")");
    if (options.wholeWord) {
        // A word is letters, digits, "_" and the marks that combine with them.
        core = QStringLiteral("(?<![\\w\\p{M}])") + core + QStringLiteral("(?![\\w\\p{M}])");
    } else if (!options.regularExpression) {
        // Plain text never takes a letter without its combining marks ("e" is not
        // found in a decomposed "é"); a regular expression may ask for marks alone.
        core = QStringLiteral("(?!\\p{M})") + core + QStringLiteral("(?!\\p{M})");
    }
    return core;
}

} // namespace

TextSearch::TextSearch(SearchOptions options) : _options(std::move(options))
{
    QRegularExpression::PatternOptions flags = QRegularExpression::UseUnicodePropertiesOption;
    if (!_options.caseSensitive) {
        flags |= QRegularExpression::CaseInsensitiveOption;
    }
    if (_options.regularExpression) {
        // The user's own pattern decides the message and its position.
        const QRegularExpression own(_options.pattern, flags);
        if (!own.isValid()) {
            _expression = own;
            return;
        }
    }
    _expression = QRegularExpression(expressionFor(_options), flags);
    _expression.optimize();
}

bool TextSearch::isValid() const
{
    return !_options.pattern.isEmpty() && _expression.isValid();
}

QString TextSearch::errorMessage() const
{
    return _expression.isValid() ? QString() : _expression.errorString();
}

qsizetype TextSearch::errorOffset() const
{
    return _expression.isValid() ? -1 : _expression.patternErrorOffset();
}

QList<TextMatch> TextSearch::matchesIn(const QString& assText) const
{
    QList<TextMatch> found;
    if (!isValid() || assText.isEmpty()) {
        return found;
    }
    const bool plain = allVisible(assText);
    VisibleText visible;
    if (!plain) {
        visible = visibleText(assText);
    }
    const QString& searched = plain || _options.inTags ? assText : visible.text;
    auto it = _expression.globalMatch(searched);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength() == 0) {
            continue;
        }
        TextMatch match;
        const qsizetype start = m.capturedStart();
        const qsizetype end = m.capturedEnd();
        if (plain) {
            match.raw = match.shown = {start, end - start};
        } else if (_options.inTags) {
            match.raw = {start, end - start};
            const qsizetype shownStart = shownAt(visible, start);
            match.shown = {shownStart, shownAt(visible, end) - shownStart};
        } else {
            match.shown = {start, end - start};
            const qsizetype rawStart = visible.rawStart.at(start);
            match.raw = {rawStart, visible.rawEnd.at(end - 1) - rawStart};
        }
        if (_options.regularExpression) {
            match.captures = m.capturedTexts();
        }
        found.append(std::move(match));
    }
    return found;
}

QString TextSearch::expand(const QString& replacement, const TextMatch& match) const
{
    if (!_options.regularExpression || !replacement.contains(QLatin1Char('$'))) {
        return replacement;
    }
    QString out;
    out.reserve(replacement.size());
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        if (c == QLatin1Char('$') && i + 1 < replacement.size()) {
            const QChar next = replacement.at(i + 1);
            if (next == QLatin1Char('$')) {
                out.append(next);
                ++i;
                continue;
            }
            if (next >= QLatin1Char('0') && next <= QLatin1Char('9')) {
                const qsizetype group = next.digitValue();
                // The pattern is wrapped in one group of our own that captures nothing.
                out.append(match.captures.value(group));
                ++i;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

QString TextSearch::replaced(const QString& assText, const QString& replacement,
                             std::optional<qsizetype> onlyMatch) const
{
    const QList<TextMatch> matches = matchesIn(assText);
    if (matches.isEmpty() || (onlyMatch && (*onlyMatch < 0 || *onlyMatch >= matches.size()))) {
        return assText;
    }
    QString out;
    out.reserve(assText.size() + replacement.size());
    qsizetype pos = 0;
    for (qsizetype k = 0; k < matches.size(); ++k) {
        if (onlyMatch && k != *onlyMatch) {
            continue;
        }
        const TextMatch& m = matches.at(k);
        const qsizetype end = m.raw.start + m.raw.length;
        out.append(QStringView(assText).mid(pos, m.raw.start - pos));
        out.append(expand(replacement, m));
        if (!_options.inTags) {
            // The blocks the match ran across stay, after the new text.
            for (qsizetype i = m.raw.start; i < end; ++i) {
                if (assText.at(i) != QLatin1Char('{')) {
                    continue;
                }
                const qsizetype close = assText.indexOf(QLatin1Char('}'), i + 1);
                if (close < 0 || close >= end) {
                    break;
                }
                out.append(QStringView(assText).mid(i, close + 1 - i));
                i = close;
            }
        }
        pos = end;
    }
    out.append(QStringView(assText).mid(pos));
    return out;
}

} // namespace lirenna
