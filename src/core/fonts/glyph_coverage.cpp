/*
 * Answers which characters the scanned fonts cannot draw. covers() bisects the ascending list of
 * inclusive ranges. missingIn() strips brace blocks and the line-break escapes from a line's text,
 * then reports each uncovered visible code point once, in order.
 */
#include "fonts/glyph_coverage.h"

#include <QRegularExpression>
#include <QSet>

namespace lirenna {

namespace {

// Code points that need no glyph: controls, blanks, zero-width and bidi marks,
// line and paragraph separators, variation selectors, the ideographic space, BOM.
bool needsNoGlyph(char32_t c)
{
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F)
        || (c >= 0xFE00 && c <= 0xFE0F) || c == 0x3000 || c == 0xFEFF;
}

} // namespace

bool GlyphCoverage::covers(char32_t codePoint) const
{
    qsizetype lo = 0;
    // hi counts range pairs, not elements; an empty list gives hi = -1, so nothing is covered.
    // With drawable {0x20,0x7E,0x3040,0x309F}, 0x3042 moves lo to pair 1 and matches there.
    qsizetype hi = drawable.size() / 2 - 1;
    while (lo <= hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (codePoint < drawable[2 * mid]) {
            hi = mid - 1;
        } else if (codePoint <= drawable[2 * mid + 1]) {
            return true;
        } else {
            lo = mid + 1;
        }
    }
    return false;
}

QStringList GlyphCoverage::missingIn(const QString& text) const
{
    static const QRegularExpression blockRe(QStringLiteral("\\{[^}]*\\}"));
    // Blocks are removed before escapes are replaced, so a "\N" inside braces vanishes with its
    // block.
    static const QRegularExpression escapeRe(QStringLiteral("\\\\[Nnh]"));
    QString visible = text;
    visible.remove(blockRe);
    visible.replace(escapeRe, QStringLiteral(" "));

    QStringList missing;
    QSet<char32_t> seen;
    for (char32_t c : visible.toUcs4()) {
        // seen holds only missing characters, so a repeated uncovered character is reported once.
        if (needsNoGlyph(c) || seen.contains(c) || covers(c)) {
            continue;
        }
        seen.insert(c);
        missing << QString::fromUcs4(&c, 1);
    }
    return missing;
}

} // namespace lirenna
