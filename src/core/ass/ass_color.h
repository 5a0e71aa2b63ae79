#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

namespace lirenna {

// A color as packed 8-bit channels 0xAARRGGBB (alpha 0xFF is opaque). Colors read
// from ASS text are exact 8-bit values, so nothing is lost by packing.
struct Color {
    std::uint32_t argb = 0xFFFFFFFFu;

    constexpr Color() = default;
    constexpr explicit Color(std::uint32_t value) : argb(value) { }

    constexpr int alpha() const { return static_cast<int>((argb >> 24) & 0xFF); }
    constexpr int red() const { return static_cast<int>((argb >> 16) & 0xFF); }
    constexpr int green() const { return static_cast<int>((argb >> 8) & 0xFF); }
    constexpr int blue() const { return static_cast<int>(argb & 0xFF); }

    static constexpr Color fromArgb(int a, int r, int g, int b)
    {
        return Color((static_cast<std::uint32_t>(a & 0xFF) << 24) | (static_cast<std::uint32_t>(r & 0xFF) << 16)
                     | (static_cast<std::uint32_t>(g & 0xFF) << 8) | static_cast<std::uint32_t>(b & 0xFF));
    }
    constexpr Color withAlpha(int a) const { return fromArgb(a, red(), green(), blue()); }

    friend constexpr bool operator==(Color, Color) = default;
};

// The ASS color notation: &HAABBGGRR with alpha counting transparency.
namespace AssColor {

// Never fails: anything unreadable is opaque white.
Color fromAss(QStringView text);
// "&H" + (255 - alpha), blue, green, red as upper-case hexadecimal pairs.
QString toAss(Color color);

} // namespace AssColor

} // namespace lirenna
