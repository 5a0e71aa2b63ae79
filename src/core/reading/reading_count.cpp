/*
 * Counts the readable characters of a subtitle line's raw ASS text and turns them into
 * reading-speed figures. countReading splits the text into visual lines with visualLines and
 * counts each one through countLine. countLine walks grapheme clusters with a per-thread ICU break
 * iterator and asks counts whether each cluster counts. countReading then sums the lines and
 * divides by the duration in seconds. withinCps decides a limit exactly, and displayedCps rounds
 * for display so that a shown value never hides an overrun.
 */
#include "reading/reading_count.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <QList>
#include <QtGlobal>

#include <cmath>
#include <memory>

namespace lirenna {

namespace {

constexpr char16_t hardSpace = u'\u00A0';

// The visible text split into visual lines: blocks removed, \h as a hard space.
QList<QString> visualLines(QStringView text)
{
    // Starts with one empty line, so empty text still yields one line and a trailing break leaves
    // an empty last line.
    QList<QString> lines(1);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'{') {
            // A "{" without a closing "}" is not a block and falls through to be kept as text.
            const qsizetype close = text.indexOf(u'}', i + 1);
            if (close >= 0) {
                i = close;
                continue;
            }
        }
        if (c == u'\\' && i + 1 < n) {
            const QChar next = text.at(i + 1);
            if (next == u'N' || next == u'n') {
                lines.append(QString());
                ++i;
                continue;
            }
            if (next == u'h') {
                lines.last().append(QChar(hardSpace));
                ++i;
                continue;
            }
        }
        if (c == u'\n') {
            lines.append(QString());
            continue;
        }
        // Carriage returns are dropped, so CRLF text breaks once, at the "\n".
        if (c != u'\r') {
            lines.last().append(c);
        }
    }
    return lines;
}

// A cluster is judged by its first code point. Whitespace and hard spaces follow the spaces
// option, and punctuation follows the punctuation option. Anything else counts unless it is a
// control character.
bool counts(UChar32 first, const CountOptions& options)
{
    if (first == hardSpace || u_isUWhiteSpace(first)) {
        return options.spaces;
    }
    if (u_ispunct(first)) {
        return options.punctuation;
    }
    return !u_iscntrl(first);
}

struct BreakIteratorCloser {
    void operator()(UBreakIterator* it) const { ubrk_close(it); }
};

UBreakIterator* characterBreaks()
{
    // One iterator per thread, given new text for each line: opening one costs far more than a line.
    thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator;
    if (!iterator) {
        UErrorCode status = U_ZERO_ERROR;
        // An empty locale name opens the root rules. On failure the pointer is left empty, and the
        // next call tries again.
        iterator.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
        if (U_FAILURE(status)) {
            iterator.reset();
        }
    }
    return iterator.get();
}

int countLine(const QString& line, const CountOptions& options)
{
    const auto* units = reinterpret_cast<const UChar*>(line.utf16());
    const int32_t length = static_cast<int32_t>(line.size());
    // Below U+0300 every code unit is a cluster of its own (no combining marks, no surrogates).
    bool simple = true;
    for (int32_t i = 0; i < length && simple; ++i) {
        simple = units[i] < 0x0300;
    }
    int count = 0;
    UBreakIterator* breaks = simple ? nullptr : characterBreaks();
    // Without an iterator, because the line is simple or opening failed, code points are counted
    // one by one. For a simple line that equals the cluster count.
    if (!breaks) {
        for (int32_t i = 0; i < length;) {
            UChar32 c;
            U16_NEXT(units, i, length, c);
            count += counts(c, options) ? 1 : 0;
        }
        return count;
    }
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(breaks, units, length, &status);
    if (U_FAILURE(status)) {
        // When the text cannot be set, every UTF-16 code unit counts as one character.
        return length;
    }
    int32_t start = ubrk_first(breaks);
    for (int32_t end = ubrk_next(breaks); end != UBRK_DONE; start = end, end = ubrk_next(breaks)) {
        UChar32 first;
        int32_t at = start;
        U16_NEXT(units, at, length, first);
        count += counts(first, options) ? 1 : 0;
    }
    // Detaches the line's buffer from the thread-local iterator, which outlives this call while
    // the QString's data does not.
    ubrk_setText(breaks, nullptr, 0, &status);
    return count;
}

} // namespace

ReadingCount countReading(QStringView text, Duration duration, const CountOptions& options)
{
    ReadingCount out;
    const QList<QString> lines = visualLines(text);
    for (const QString& line : lines) {
        const int n = countLine(line, options);
        out.characters += n;
        out.longestLine = std::max(out.longestLine, n);
    }
    if (options.lineBreaks) {
        // Visual lines joined by n breaks number n + 1, so "a\Nb" adds one.
        out.characters += static_cast<int>(lines.size()) - 1;
    }
    if (duration.count() > 0) {
        // Duration counts microseconds here, 1e6 per second: 34 characters over 2,000,000 give
        // 17.0 CPS. A zero or negative duration leaves cps empty.
        out.cps = out.characters / (static_cast<double>(duration.count()) / 1e6);
    }
    return out;
}

// Zero or fewer characters always pass, while any characters with a zero or negative duration
// always fail. Example: 17 characters over 1,000,000 µs at 17 CPS compare 17e6 with 17e6 and pass.
bool withinCps(int characters, Duration duration, double maxCps)
{
    if (characters <= 0) {
        return true;
    }
    if (duration.count() <= 0) {
        return false;
    }
    // characters / seconds <= maxCps, multiplied out so an exact limit stays exact.
    return static_cast<double>(characters) * 1e6 <= maxCps * static_cast<double>(duration.count());
}

// 17.04 gives ceil(170.4 - 1e-9) = 171, shown as 17.1. 17.0 gives 170, shown as 17.0.
double displayedCps(double cps)
{
    // A tiny allowance so 17.0 computed as 17.000000000000004 does not show as 17.1.
    return std::ceil(cps * 10.0 - 1e-9) / 10.0;
}

} // namespace lirenna
