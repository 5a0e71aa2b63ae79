#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace lirenna {

// What the available fonts can draw: inclusive code point ranges as
// (first, last) pairs, ascending and not overlapping.
struct GlyphCoverage {
    QList<quint32> drawable;

    // The characters of a line's text that no font can draw, each once, in order
    // of first occurrence. Override blocks are ignored, "\N", "\n" and "\h" count
    // as spaces, and controls, spaces and invisible format characters never count.
    QStringList missingIn(const QString& text) const;
    // Whether a code point lies in one of the ranges (by bisection).
    bool covers(char32_t codePoint) const;

    bool operator==(const GlyphCoverage&) const = default;
};

} // namespace lirenna
