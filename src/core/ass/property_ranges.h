#pragma once

// The ranges of the style and line properties a user can set: the sliders of the
// style sheet are built from this table, and the editor keeps every value it is
// given for one of these properties inside its range.

#include "ass/ass_document.h"
#include "ass/line_overrides.h"

#include <QLatin1StringView>

#include <optional>
#include <span>

namespace lirenna {

struct PropertyRange {
    double minimum = 0;
    double maximum = 0;
    // The number of steps between minimum and maximum; 0 for a continuous range.
    int divisions = 0;

    // (maximum - minimum) / divisions; 0 for a continuous range.
    double step() const { return divisions > 0 ? (maximum - minimum) / divisions : 0.0; }
    double clamp(double value) const;
    int clamp(int value) const;
};

// One slider of the style sheet: its name (control key and label), the property it
// sets and the range it covers.
struct PropertySlider {
    QLatin1StringView name;
    LineProperty property;
    PropertyRange range;
};

// Every slider, text tab first, then stroke, shadow, background, then those under the tabs.
std::span<const PropertySlider> propertySliders();
// The slider of that name; the first one for a name the table does not have.
const PropertySlider& propertySlider(QLatin1StringView name);

// The range a value of property must lie in on a line whose style draws with
// border: the outline width is the box padding when the style draws a box. None for
// properties without one (colors, font name, the switches).
std::optional<PropertyRange> propertyRange(LineProperty property, BorderStyle border = BorderStyle::outline);

// value kept inside the property's range, in its own type; values of properties
// without a range, and values that are not numbers, as given.
LineValue clampedValue(LineProperty property, const LineValue& value, BorderStyle border = BorderStyle::outline);

} // namespace lirenna
