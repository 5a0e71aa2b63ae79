#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace lirenna {

// A run of line text with the overrides its blocks set; an absent override means
// the style's value.
struct TextSegment {
    QString text; // line breaks as '\n'
    std::optional<QColor> primary;
    std::optional<QColor> outline;
    std::optional<QColor> back;
    std::optional<QString> fontName;
    std::optional<double> fontSize;
    std::optional<double> border;
    std::optional<double> shadow;
    std::optional<bool> bold;
    std::optional<bool> italic;

    bool operator==(const TextSegment&) const = default;
};

// Splits a line's text into styled runs, understanding only colors, outline,
// shadow, font name and size, bold, italic and reset; every other tag is ignored.
class AssInlineParser {
public:
    static QList<TextSegment> parse(const QString& text);
    // Applies the tags of one override block (its content between the braces) to overrides.
    static void _applyTags(const QString& content, TextSegment& overrides);
};

} // namespace lirenna
