#pragma once

#include "ass/ass_document.h"
#include "ass/line_overrides.h"

#include <QList>
#include <QString>

#include <optional>

namespace lirenna {

// A ready-made look, applied to a style or to selected lines.
struct StylePreset {
    QString id;
    Color primaryColour;
    Color outlineColour;
    Color backColour;
    double outline = 0;
    double shadow = 0;
    bool bold = false;
    bool box = false; // opaque box (border style 3)
    std::optional<QString> fontName;

    // primaryColour, outlineColour, backColour, outline, shadow, bold, then fontName when set.
    LineValues values() const;
    // Border style 3 with a box, else 1; then every entry of values().
    AssStylePtr applyTo(const AssStyle& style) const;

    // The ten presets, in display order.
    static const QList<StylePreset>& all();
    static const StylePreset* byId(const QString& id);

    bool operator==(const StylePreset&) const = default;
};

} // namespace lirenna
