#pragma once

#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>

namespace lirenna {

// Signed microsecond count; the program produces whole milliseconds and ASS text
// carries centiseconds.
using Duration = std::chrono::microseconds;

// Reads "h:mm:ss.cc" (also "m:ss" or plain seconds) into whole milliseconds. A part
// that does not parse makes the result zero. A leading "-" negates the whole time,
// so what formatAssTime writes for a negative time reads back unchanged.
Duration parseAssTime(QStringView text);
// The same reading, with nothing for a text that does not parse (or a total
// beyond what a Duration holds), so a caller can tell it from a real zero.
std::optional<Duration> readAssTime(QStringView text);

// Writes [-]h:mm:ss.cc, truncated toward zero to centiseconds.
QString formatAssTime(Duration duration);

// Appends formatAssTime(duration) to out, for writers that build long texts.
void appendAssTime(QString& out, Duration duration);

} // namespace lirenna
