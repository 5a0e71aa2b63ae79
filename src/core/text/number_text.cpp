#include "text/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace lirenna {

namespace {

// Holds an ASCII copy of a number's text: on the stack for the usual short
// numbers, on the heap for longer ones, so that a number of any length reads by
// its value.
class AsciiCopy {
public:
    // False if the trimmed text is empty or holds anything outside ASCII.
    bool assign(QStringView text)
    {
        text = text.trimmed();
        if (text.isEmpty()) {
            return false;
        }
        const auto len = static_cast<std::size_t>(text.size());
        char* out = _small;
        if (len > sizeof _small) {
            _large.resize(len);
            out = _large.data();
        }
        for (std::size_t i = 0; i < len; ++i) {
            const char16_t c = text[static_cast<qsizetype>(i)].unicode();
            if (c > 0x7f) {
                return false;
            }
            out[i] = static_cast<char>(c);
        }
        _first = out;
        _last = out + len;
        return true;
    }
    const char* first() const { return _first; }
    const char* last() const { return _last; }

private:
    char _small[64];
    std::string _large;
    const char* _first = nullptr;
    const char* _last = nullptr;
};

// For a syntactically valid decimal real that from_chars found out of range: true
// when its magnitude is below the smallest double (it then reads as zero), false
// when it is above the largest. Decided by the decimal exponent of its first
// non-zero digit.
bool isUnderflow(const char* first, const char* last)
{
    if (first != last && (*first == '-' || *first == '+')) {
        ++first;
    }
    // Position of the first non-zero digit relative to the decimal point.
    std::int64_t intDigits = 0; // digits before the point, leading zeros excluded
    std::int64_t leadingFractionZeros = 0;
    bool seenNonZero = false;
    bool afterPoint = false;
    const char* p = first;
    for (; p != last && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            afterPoint = true;
        } else if (!seenNonZero && *p == '0') {
            if (afterPoint) {
                ++leadingFractionZeros;
            }
        } else {
            if (!afterPoint) {
                ++intDigits;
            }
            seenNonZero = true;
        }
    }
    if (!seenNonZero) {
        return true;
    }
    std::int64_t exponent = 0;
    if (p != last) {
        ++p;
        bool negative = false;
        if (p != last && (*p == '-' || *p == '+')) {
            negative = *p == '-';
            ++p;
        }
        for (; p != last; ++p) {
            // Saturate: any exponent this large decides the matter on its own.
            exponent = std::min<std::int64_t>(exponent * 10 + (*p - '0'), std::int64_t{1} << 40);
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    const std::int64_t magnitude = exponent + (intDigits > 0 ? intDigits : -leadingFractionZeros);
    return magnitude <= 0;
}

} // namespace

std::optional<std::int64_t> parseDecimalInt(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    // Accumulates the magnitude; leading zeros cost nothing, so a digit run of any
    // length reads by its value.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - u'0');
        if (value > (limit - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
}

std::optional<double> parseDecimalReal(QStringView text)
{
    AsciiCopy copy;
    if (!copy.assign(text)) {
        return std::nullopt;
    }
    const char* first = copy.first();
    const char* last = copy.last();
    if (*first == '+') {
        ++first;
        if (first == last || *first == '-') {
            return std::nullopt;
        }
    }
    // from_chars would take "inf" and "nan"; a number here starts with a digit or a dot.
    const char* digits = (*first == '-') ? first + 1 : first;
    if (digits == last || !(std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.')) {
        return std::nullopt;
    }
    double value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range && ptr == last) {
        // Too small for a double reads as zero (keeping its sign); too large has no value.
        if (isUnderflow(first, last)) {
            return *first == '-' ? -0.0 : 0.0;
        }
        return std::nullopt;
    }
    if (ec != std::errc() || ptr != last || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

QString formatShortestReal(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    }
    if (value == 0) {
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    }
    // Shortest round-trip digits in scientific form: [-]d[.ddd]e[+-]XX
    char sci[64];
    auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    *res.ptr = '\0';
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative) {
        ++p;
    }
    const char* e = std::strchr(p, 'e');
    std::string digits;
    for (const char* q = p; q < e; ++q) {
        if (*q != '.') {
            digits.push_back(*q);
        }
    }
    const int exponent = std::atoi(e + 1);
    const double magnitude = std::fabs(value);
    std::string out;
    if (negative) {
        out.push_back('-');
    }
    if (magnitude >= 1e21 || magnitude < 1e-6) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        out.push_back('e');
        out.push_back(exponent < 0 ? '-' : '+');
        out.append(std::to_string(std::abs(exponent)));
    } else if (exponent < 0) {
        out.append("0.");
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out.append(digits);
    } else {
        const auto intDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            out.append(digits);
            out.append(intDigits - digits.size(), '0');
            out.append(".0");
        } else {
            out.append(digits, 0, intDigits);
            out.push_back('.');
            out.append(digits, intDigits, std::string::npos);
        }
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

std::optional<std::int64_t> timeMilliseconds(std::int64_t hours, std::int64_t minutes, double seconds, bool negate)
{
    if (!std::isfinite(seconds)) {
        return std::nullopt;
    }
    // Halves away from zero. Anything at or above 2^100 ms is far beyond any total
    // that fits, whatever the hours and minutes.
    const double secondsMs = std::round(seconds * 1000.0);
    if (!(std::fabs(secondsMs) < 0x1p100)) {
        return std::nullopt;
    }
    // Exact in 128 bits: the products stay below 2^86. They are formed unsigned and
    // wrap back to the signed value.
    const auto times = [](std::int64_t a, std::uint64_t b) {
        return static_cast<Int128>(static_cast<UInt128>(static_cast<Int128>(a)) * b);
    };
    Int128 total = times(hours, 3600000) + times(minutes, 60000) + static_cast<Int128>(secondsMs);
    if (negate) {
        total = -total;
    }
    constexpr Int128 maxMs = std::numeric_limits<std::int64_t>::max() / 1000;
    if (total > maxMs || total < -maxMs) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(total);
}

std::int64_t roundHalfAway(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    const double r = std::round(value);
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (r >= 9223372036854775808.0) {
        return INT64_MAX;
    }
    if (r < -9223372036854775808.0) {
        return INT64_MIN;
    }
    return static_cast<std::int64_t>(r);
}

} // namespace lirenna
