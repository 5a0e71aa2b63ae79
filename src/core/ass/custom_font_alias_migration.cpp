/*
 * Builds new styles and events with font aliases applied, leaving the document itself unchanged. A
 * style whose font name is exactly an alias key is copied with the mapped name. In event text,
 * each "\fn" tag naming a "Custom_" font found in the map is rewritten. count adds one per style
 * changed and one per tag replaced.
 */
#include "ass/custom_font_alias_migration.h"

#include <QRegularExpression>

namespace lirenna::CustomFontAliasMigration {

Result run(const AssDocument& document, const QMap<QString, QString>& aliases)
{
    Result result{document.styles, document.events, 0};
    // With no aliases, the document's own styles and events come back with count 0.
    if (aliases.isEmpty()) {
        return result;
    }

    AssStyleMap styles;
    for (const auto& [name, style] : document.styles) {
        const auto it = aliases.constFind(style->fontName);
        if (it == aliases.cend()) {
            styles.insert(name, style);
            continue;
        }
        AssStyle::Changes changes;
        changes.fontName = *it;
        styles.insert(name, style->copyWith(changes));
        ++result.count;
    }
    result.styles = std::move(styles);

    // The capture runs up to the next backslash or closing brace, so "\fnCustom_A\b1" captures
    // "Custom_A".
    static const QRegularExpression fnTag(QStringLiteral("\\\\fn(Custom_[^\\\\}]*)"));
    for (AssEventPtr& event : result.events) {
        // A plain substring test skips the regular expression for most lines.
        if (!event->text.contains(QStringLiteral("\\fnCustom_"))) {
            continue;
        }
        QString text;
        qsizetype from = 0;
        int replaced = 0;
        for (auto it = fnTag.globalMatch(event->text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const auto alias = aliases.constFind(m.captured(1));
            // An unknown name is not cut out. Its text is copied along with the next stretch.
            if (alias == aliases.cend()) {
                continue;
            }
            text += QStringView(event->text).mid(from, m.capturedStart() - from);
            text += QStringLiteral("\\fn") + *alias;
            from = m.capturedEnd();
            ++replaced;
        }
        if (replaced == 0) {
            continue;
        }
        // The text after the last replaced tag.
        text += QStringView(event->text).mid(from);
        AssEvent::Changes changes;
        changes.text = text;
        event = event->copyWith(changes);
        result.count += replaced;
    }
    return result;
}

} // namespace lirenna::CustomFontAliasMigration
