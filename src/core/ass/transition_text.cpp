/*
 * Hand-written matchers for the tag blocks that the transition code writes and later has to
 * recognise. Reader is a cursor whose position moves on a match and is put back by each matcher
 * that fails. generatedBlockLength accepts a block only when every tag in it has one of the forms
 * the generated block uses, and typewriterBlockLength matches the exact typewriter block, which
 * removeTypewriterBlocks cuts out. nextBlock and blocksContain walk the "{...}" blocks, and
 * tagNumber formats numbers for tags.
 */
#include "ass/transition_text.h"

#include "text/number_text.h"

#include <cmath>

namespace lirenna::tagtext {

namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isUpperHex(QChar c)
{
    return isDigit(c) || (c.unicode() >= u'A' && c.unicode() <= u'F');
}

// A small cursor over the text for the hand-written matchers.
struct Reader {
    QStringView s;
    qsizetype p;

    bool literal(QStringView word)
    {
        // The length is checked first so that mid never reads past the end.
        if (s.size() - p < word.size() || s.mid(p, word.size()) != word) {
            return false;
        }
        p += word.size();
        return true;
    }
    template <typename Pred>
    qsizetype run(Pred pred)
    {
        const qsizetype from = p;
        // Greedy: consumes every matching character and gives the count.
        while (p < s.size() && pred(s[p])) {
            ++p;
        }
        return p - from;
    }
    bool digits() { return run(isDigit) > 0; }
    bool signedReal()
    {
        // Any non-empty run of digits, '-' and '.'.
        return run([](QChar c) { return isDigit(c) || c == u'-' || c == u'.'; }) > 0;
    }
    bool unsignedReal()
    {
        return run([](QChar c) { return isDigit(c) || c == u'.'; }) > 0;
    }
    bool clipArgs()
    {
        // Only digits and commas, matching the clip bounds that apply clamps to zero or more.
        return literal(u"clip(") && run([](QChar c) { return isDigit(c) || c == u','; }) > 0 && literal(u")");
    }
    bool hexPair()
    {
        if (s.size() - p < 2 || !isUpperHex(s[p]) || !isUpperHex(s[p + 1])) {
            return false;
        }
        p += 2;
        return true;
    }

    // One tag allowed inside a generated "\t(...)", after its backslash.
    bool transformTag()
    {
        // Every alternative that fails puts p back to the tag's start before the next one is
        // tried.
        const qsizetype at = p;
        if ((literal(u"fscx") || literal(u"fscy") || literal(u"fsp") || literal(u"frz") || literal(u"fry"))
            && signedReal()) {
            return true;
        }
        p = at;
        if (literal(u"blur") && unsignedReal()) {
            return true;
        }
        p = at;
        if (clipArgs()) {
            return true;
        }
        p = at;
        return false;
    }

    // One generated tag, after its backslash. The alternatives share no prefix and
    // their runs end at characters outside their classes, so no backtracking is needed.
    bool generatedTag()
    {
        const qsizetype at = p;
        if (literal(u"an")) {
            if (p < s.size() && s[p].unicode() >= u'1' && s[p].unicode() <= u'9') {
                ++p;
                return true;
            }
            p = at;
            return false;
        }
        if (literal(u"move(")) {
            if (run([](QChar c) { return isDigit(c) || c == u'-' || c == u'.' || c == u','; }) > 0 && literal(u")")) {
                return true;
            }
            p = at;
            return false;
        }
        if (literal(u"fad(")) {
            if (digits() && literal(u",") && digits() && literal(u")")) {
                return true;
            }
            p = at;
            return false;
        }
        // Needs a start, an end and at least one allowed tag, e.g. "\t(0,400,\fscx100\fscy100)".
        if (literal(u"t(")) {
            if (digits() && literal(u",") && digits() && literal(u",")) {
                int tags = 0;
                while (p < s.size() && s[p] == u'\\') {
                    const qsizetype tagAt = p;
                    ++p;
                    if (!transformTag()) {
                        p = tagAt;
                        break;
                    }
                    ++tags;
                }
                if (tags > 0 && literal(u")")) {
                    return true;
                }
            }
            p = at;
            return false;
        }
        // A bare transform tag stands for a starting value such as "\fscx0" or
        // "\clip(0,0,0,1080)".
        if (transformTag()) {
            return true;
        }
        p = at;
        return false;
    }
};

} // namespace

bool nextBlock(QStringView text, qsizetype from, qsizetype& start, qsizetype& end)
{
    // A "{" without a later "}" ends the search, and a block ends at the first "}" behind its "{";
    // end points just past that "}".
    const qsizetype open = text.indexOf(u'{', from);
    if (open < 0) {
        return false;
    }
    const qsizetype close = text.indexOf(u'}', open + 1);
    if (close < 0) {
        return false;
    }
    start = open;
    end = close + 1;
    return true;
}

// Gives the block's length including both braces, or -1; "{}" gives 2.
qsizetype generatedBlockLength(QStringView text, qsizetype at)
{
    Reader r{text, at};
    if (!r.literal(u"{")) {
        return -1;
    }
    while (r.p < text.size()) {
        if (text[r.p] == u'}') {
            return r.p + 1 - at;
        }
        if (text[r.p] != u'\\') {
            return -1;
        }
        ++r.p;
        if (!r.generatedTag()) {
            return -1;
        }
    }
    // Running off the end without a "}" is no generated block.
    return -1;
}

qsizetype typewriterBlockLength(QStringView text, qsizetype at)
{
    Reader r{text, at};
    // Requires the exact text typewriterForm writes, with upper-case hex pairs.
    if (r.literal(u"{\\1a&HFF&\\3a&HFF&\\4a&HFF&\\t(") && r.digits() && r.literal(u",") && r.digits()
        && r.literal(u",\\1a&H") && r.hexPair() && r.literal(u"&\\3a&H") && r.hexPair() && r.literal(u"&\\4a&H")
        && r.hexPair() && r.literal(u"&)}")) {
        return r.p - at;
    }
    return -1;
}

QString removeTypewriterBlocks(QStringView text)
{
    QString out;
    qsizetype copied = 0;
    qsizetype i = text.indexOf(u'{');
    while (i >= 0) {
        const qsizetype len = typewriterBlockLength(text, i);
        if (len > 0) {
            // The output is allocated only on the first match; copied stays 0 exactly when nothing
            // matched, and then the text is copied whole.
            if (out.isNull()) {
                out.reserve(text.size());
            }
            out.append(text.mid(copied, i - copied));
            copied = i + len;
            i = text.indexOf(u'{', copied);
        } else {
            i = text.indexOf(u'{', i + 1);
        }
    }
    if (copied == 0) {
        return text.toString();
    }
    out.append(text.mid(copied));
    return out;
}

QString tagNumber(double value)
{
    // NaN becomes 0.
    if (!std::isfinite(value)) {
        value = std::isnan(value) ? 0.0 : value;
    }
    // Rounded to hundredths, so 100 gives "100" and 95.5 gives "95.5".
    const std::int64_t hundredths = roundHalfAway(value * 100.0);
    if (hundredths % 100 == 0) {
        return QString::number(hundredths / 100);
    }
    QString s = formatShortestReal(static_cast<double>(hundredths) / 100.0);
    // Drops a trailing ".0" if the shortest form has one.
    if (s.endsWith(QLatin1String(".0"))) {
        s.chop(2);
    }
    return s;
}

bool blocksContain(QStringView text, QStringView needle)
{
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype from = 0;
    while (nextBlock(text, from, start, end)) {
        // Each block is searched on its own, so a needle split over two blocks, or in text outside
        // blocks, is not found.
        if (text.mid(start, end - start).contains(needle)) {
            return true;
        }
        from = end;
    }
    return false;
}

} // namespace lirenna::tagtext
