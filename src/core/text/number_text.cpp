#include "text/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace lirenna {

namespace {

// Copies a Latin-1 view of the trimmed text into buf; false if the text holds
// anything outside ASCII or is too long to be a number.
bool toAscii(QStringView text, char* buf, std::size_t cap, std::size_t& len)
{
    text = text.trimmed();
    if (text.isEmpty() || static_cast<std::size_t>(text.size()) >= cap) {
        return false;
    }
    len = static_cast<std::size_t>(text.size());
    for (std::size_t i = 0; i < len; ++i) {
        const char16_t c = text[static_cast<qsizetype>(i)].unicode();
        if (c > 0x7f) {
            return false;
        }
        buf[i] = static_cast<char>(c);
    }
    buf[len] = '\0';
    return true;
}

} // namespace

std::optional<std::int64_t> parseDecimalInt(QStringView text)
{
    char buf[64];
    std::size_t len = 0;
    if (!toAscii(text, buf, sizeof buf, len)) {
        return std::nullopt;
    }
    const char* first = buf;
    const char* last = buf + len;
    if (*first == '+') {
        ++first;
        if (first == last || *first == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value, 10);
    if (ec != std::errc() || ptr != last) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseDecimalReal(QStringView text)
{
    char buf[512];
    std::size_t len = 0;
    if (!toAscii(text, buf, sizeof buf, len)) {
        return std::nullopt;
    }
    const char* first = buf;
    const char* last = buf + len;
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
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero, overflow as no value.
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
