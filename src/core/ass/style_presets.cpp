/*
 * Keeps a fixed list of presets, built once on first use, and applies one to a style. values()
 * turns a preset into a property map. applyTo sets the border style from box and then passes every
 * entry of that map through LineOverrides::styleWith, each call starting from the previous result.
 * byId searches the list and returns a pointer into it, which stays valid because the list is
 * never changed after it is built.
 */
#include "ass/style_presets.h"

namespace lirenna {

LineValues StylePreset::values() const
{
    LineValues v;
    v.insert(LineProperty::primaryColour, primaryColour);
    v.insert(LineProperty::outlineColour, outlineColour);
    v.insert(LineProperty::backColour, backColour);
    v.insert(LineProperty::outline, outline);
    v.insert(LineProperty::shadow, shadow);
    v.insert(LineProperty::bold, bold);
    // A preset without a font leaves the property out, so applying it keeps the style's own font.
    if (fontName) {
        v.insert(LineProperty::fontName, *fontName);
    }
    return v;
}

AssStylePtr StylePreset::applyTo(const AssStyle& style) const
{
    AssStyle::Changes border;
    // The border style is set first, so every later styleWith call starts from a style that
    // already carries the preset's border style.
    border.borderStyle = box ? BorderStyle::opaqueBox : BorderStyle::outline;
    AssStylePtr result = style.copyWith(border);
    // Each styleWith call returns a new style pointer, and the next call builds on it.
    for (const auto& [property, value] : values()) {
        result = LineOverrides::styleWith(*result, property, value);
    }
    return result;
}

const QList<StylePreset>& StylePreset::all()
{
    // A function-local static is built once, on first call, and the language makes that first
    // build thread-safe.
    static const QList<StylePreset> presets = [] {
        auto make = [](const char* id, std::uint32_t primary, std::uint32_t outlineColour, std::uint32_t back,
                       double outline, double shadow, bool bold, bool box, const char* font) {
            StylePreset p;
            p.id = QString::fromLatin1(id);
            p.primaryColour = Color(primary);
            p.outlineColour = Color(outlineColour);
            p.backColour = Color(back);
            p.outline = outline;
            p.shadow = shadow;
            p.bold = bold;
            p.box = box;
            // A null font name leaves fontName unset.
            if (font) {
                p.fontName = QString::fromLatin1(font);
            }
            return p;
        };
        return QList<StylePreset>{
            make("classic", 0xFFFFFFFF, 0xFF000000, 0x80000000, 3, 0, false, false, nullptr),
            make("yellow", 0xFFFFE000, 0xFF000000, 0x80000000, 3, 0, true, false, nullptr),
            make("darkBox", 0xFFFFFFFF, 0xB3000000, 0x80000000, 8, 0, false, true, nullptr),
            make("lightBox", 0xFF000000, 0xFFFFFFFF, 0x80000000, 8, 0, false, true, nullptr),
            make("neon", 0xFFE0FFFF, 0xFF00B8D4, 0x8000E5FF, 4, 2, false, false, nullptr),
            make("boldRed", 0xFFE53935, 0xFFFFFFFF, 0x80000000, 2, 0, true, false, nullptr),
            make("softShadow", 0xFFFFFFFF, 0xFF000000, 0x99000000, 0, 3, false, false, nullptr),
            make("cinema", 0xFFFFF8E1, 0xFF000000, 0x80000000, 1, 1, false, false, "Tinos"),
            make("comic", 0xFFFFE000, 0xFF000000, 0x80000000, 4, 0, false, false, "Bangers"),
            make("pop", 0xFFFFFFFF, 0xFF6C5CE7, 0x80000000, 4, 2, false, false, "Luckiest Guy"),
        };
    }();
    return presets;
}

const StylePreset* StylePreset::byId(const QString& id)
{
    for (const auto& p : all()) {
        if (p.id == id) {
            // The returned pointer points into the static list; nullptr means no preset has that
            // id.
            return &p;
        }
    }
    return nullptr;
}

} // namespace lirenna
