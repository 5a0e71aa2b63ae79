#include "ass/ass_color.h"

namespace lirenna {

namespace {

int hexDigit(char16_t c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads two hex digits at pos; -1 when either is not a hex digit.
int hexByte(const QString& s, qsizetype pos)
{
    const int hi = hexDigit(s[pos].unicode());
    const int lo = hexDigit(s[pos + 1].unicode());
    return (hi < 0 || lo < 0) ? -1 : hi * 16 + lo;
}

constexpr Color kOpaqueWhite(0xFFFFFFFFu);

} // namespace

Color AssColor::fromAss(QStringView text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text.trimmed()) {
        if (c != u'&' && c != u'H' && c != u'h') {
            digits.append(c);
        }
    }
    const qsizetype n = digits.size();
    if (n == 0 || n > 8) {
        return kOpaqueWhite;
    }
    if (n == 8) {
        const int a = hexByte(digits, 0);
        const int b = hexByte(digits, 2);
        const int g = hexByte(digits, 4);
        const int r = hexByte(digits, 6);
        if (a < 0 || b < 0 || g < 0 || r < 0) {
            return kOpaqueWhite;
        }
        return Color::fromArgb(255 - a, r, g, b);
    }
    // 1..7 characters: pad to six on the left and read the last six as BBGGRR. The
    // first of seven is not read at all, so it need not be a hex digit.
    if (n < 6) {
        digits = QString(6 - n, u'0') + digits;
    }
    const qsizetype off = digits.size() - 6;
    const int b = hexByte(digits, off);
    const int g = hexByte(digits, off + 2);
    const int r = hexByte(digits, off + 4);
    if (b < 0 || g < 0 || r < 0) {
        return kOpaqueWhite;
    }
    return Color::fromArgb(255, r, g, b);
}

QString AssColor::toAss(Color color)
{
    static const char hex[] = "0123456789ABCDEF";
    const int bytes[4] = {255 - color.alpha(), color.blue(), color.green(), color.red()};
    QString out;
    out.reserve(10);
    out.append(u'&');
    out.append(u'H');
    for (int v : bytes) {
        out.append(QLatin1Char(hex[(v >> 4) & 0xF]));
        out.append(QLatin1Char(hex[v & 0xF]));
    }
    return out;
}

} // namespace lirenna
