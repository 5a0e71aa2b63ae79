#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// Turns fuzz bytes into text: mostly UTF-8, but with a leading 0x01 the rest is
// taken as raw UTF-16 code units, so lone surrogates and NULs reach the reader.
inline QString fuzzText(const std::uint8_t* data, std::size_t size)
{
    if (size > 0 && data[0] == 0x01) {
        return QString(reinterpret_cast<const QChar*>(data + 1), static_cast<qsizetype>((size - 1) / 2));
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}
