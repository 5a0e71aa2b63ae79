#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace lirenna {

// 128-bit integers for exact intermediate results (GCC and Clang). Multiply in the
// unsigned type: a signed 128-bit product needs a runtime helper under the
// undefined-behaviour sanitizer.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// Reads a decimal integer with an optional sign, surrounding white space allowed,
// by its value however many digits it has ("0000…01" is 1). Anything else (or a
// value outside the 64-bit range) gives no value.
std::optional<std::int64_t> parseDecimalInt(QStringView text);

// Reads a decimal real ("12", "-1.5", ".5", "1e3") of any length; surrounding white
// space allowed. A value too small for a double reads as zero; one too large, and
// infinite and NaN spellings, give no value.
std::optional<double> parseDecimalReal(QStringView text);

// The shortest decimal form that reads back to the same double, always with a
// fractional part: 48.0, 52.5, 0.1; exponent form from 1e21 up and below 1e-6
// (1e+21, 1e-7).
QString formatShortestReal(double value);

// hours × 3 600 000 + minutes × 60 000 + seconds × 1000 rounded half away from zero:
// a time in whole milliseconds, computed exactly, with the sign of the whole total
// turned when `negate`. Nothing when the seconds are not finite or the total is
// beyond what a signed 64-bit count of microseconds holds (about 9.2e15 ms).
std::optional<std::int64_t> timeMilliseconds(std::int64_t hours, std::int64_t minutes, double seconds,
                                             bool negate = false);

// Rounds half away from zero to the nearest integer.
std::int64_t roundHalfAway(double value);

} // namespace lirenna
