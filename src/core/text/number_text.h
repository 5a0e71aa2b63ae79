#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace lirenna {

// Reads a decimal integer with an optional sign, surrounding white space allowed.
// Anything else (or a value out of range) gives no value.
std::optional<std::int64_t> parseDecimalInt(QStringView text);

// Reads a decimal real ("12", "-1.5", ".5", "1e3"); surrounding white space allowed.
// Infinite and NaN spellings are not accepted.
std::optional<double> parseDecimalReal(QStringView text);

// The shortest decimal form that reads back to the same double, always with a
// fractional part: 48.0, 52.5, 0.1; exponent form from 1e21 up and below 1e-6
// (1e+21, 1e-7).
QString formatShortestReal(double value);

// Rounds half away from zero to the nearest integer.
std::int64_t roundHalfAway(double value);

} // namespace lirenna
