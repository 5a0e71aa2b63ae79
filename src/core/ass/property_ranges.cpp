/*
 * Holds the slider table for styleable properties and answers range queries from it. propertyRange
 * picks the outline or box-padding row by border style and fixed ranges for alignment and margins.
 * Any other property takes the first slider row with that property. clampedValue uses that range
 * to keep a number inside it, in its own type.
 */
#include "ass/property_ranges.h"

#include <algorithm>
#include <array>
#include <limits>

namespace lirenna {

namespace {

// The third number is the division count: spacing covers -10 to 30 in 80 steps of 0.5, scale 10 to
// 300 in steps of 1, angle -180 to 180 in whole degrees. The boxPadding row also sets the outline
// property.
constexpr std::array sliders{
    PropertySlider{QLatin1StringView("fontSize"), LineProperty::fontSize, {12, 120, 0}},
    PropertySlider{QLatin1StringView("outline"), LineProperty::outline, {0, 10, 0}},
    PropertySlider{QLatin1StringView("shadow"), LineProperty::shadow, {0, 10, 0}},
    PropertySlider{QLatin1StringView("boxPadding"), LineProperty::outline, {0, 20, 0}},
    PropertySlider{QLatin1StringView("spacing"), LineProperty::spacing, {-10, 30, 80}},
    PropertySlider{QLatin1StringView("scaleX"), LineProperty::scaleX, {10, 300, 290}},
    PropertySlider{QLatin1StringView("scaleY"), LineProperty::scaleY, {10, 300, 290}},
    PropertySlider{QLatin1StringView("angle"), LineProperty::angle, {-180, 180, 360}},
};

// Eight divisions from 1 to 9 make whole steps, one for each alignment.
constexpr PropertyRange alignmentRange{1, 9, 8};
// The margin maximum is int's largest value, so clamping an int in double and casting back always
// fits.
constexpr PropertyRange marginRange{0, static_cast<double>(std::numeric_limits<int>::max()), 0};

} // namespace

double PropertyRange::clamp(double value) const
{
    return std::clamp(value, minimum, maximum);
}

int PropertyRange::clamp(int value) const
{
    // The int is clamped as a double and cast back; bounds here are whole, so alignment 12 becomes
    // exactly 9.
    return static_cast<int>(std::clamp(static_cast<double>(value), minimum, maximum));
}

std::span<const PropertySlider> propertySliders()
{
    return sliders;
}

const PropertySlider& propertySlider(QLatin1StringView name)
{
    for (const PropertySlider& s : sliders) {
        if (s.name == name) {
            return s;
        }
    }
    // An unknown name yields the first row (fontSize), never a failure.
    return sliders.front();
}

std::optional<PropertyRange> propertyRange(LineProperty property, BorderStyle border)
{
    switch (property) {
    // Outline is chosen by border here; the property search below would always find the "outline"
    // row before "boxPadding".
    case LineProperty::outline:
        return propertySlider(border == BorderStyle::opaqueBox ? QLatin1StringView("boxPadding")
                                                               : QLatin1StringView("outline"))
            .range;
    case LineProperty::alignment:
        return alignmentRange;
    case LineProperty::marginL:
    case LineProperty::marginR:
    case LineProperty::marginV:
        return marginRange;
    default:
        break;
    }
    // The first row with the property wins, so row order decides.
    for (const PropertySlider& s : sliders) {
        if (s.property == property) {
            return s.range;
        }
    }
    return std::nullopt;
}

LineValue clampedValue(LineProperty property, const LineValue& value, BorderStyle border)
{
    const std::optional<PropertyRange> range = propertyRange(property, border);
    if (!range) {
        return value;
    }
    // Only double and int values are clamped; any other alternative is returned as given.
    if (const double* d = std::get_if<double>(&value)) {
        return range->clamp(*d);
    }
    if (const int* n = std::get_if<int>(&value)) {
        return range->clamp(*n);
    }
    return value;
}

} // namespace lirenna
