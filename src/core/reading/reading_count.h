#pragma once

#include "ass/ass_time.h"

#include <QStringView>

#include <optional>

namespace lirenna {

// What counts as a character to read. Override blocks never count; every visible
// character counts once as a grapheme cluster, so "é" written as e + a combining
// accent, an emoji with its modifiers or a CJK ideograph is one.
struct CountOptions {
    bool spaces = true; // spaces and hard spaces (\h)
    bool punctuation = true;
    bool lineBreaks = false; // each \N or \n counts as one character

    friend bool operator==(const CountOptions&, const CountOptions&) = default;
};

struct ReadingCount {
    int characters = 0; // over the whole line, line breaks by the options
    int longestLine = 0; // characters of the longest visual line (breaks never count)
    // Characters per second; none when the line lasts no time at all (zero or
    // negative duration), so nothing is ever divided by zero.
    std::optional<double> cps;

    friend bool operator==(const ReadingCount&, const ReadingCount&) = default;
};

// Counts a line's raw text (override blocks, \N, \n and \h as written in the file)
// shown for duration.
ReadingCount countReading(QStringView text, Duration duration, const CountOptions& options);

// Whether characters shown for duration stay at or under maxCps; exact, no rounding.
// A line without characters is always within; one with characters and no time never.
bool withinCps(int characters, Duration duration, double maxCps);

// The reading speed as the program shows it: to one decimal, rounded up, so a shown
// value at or under a limit is never over it.
double displayedCps(double cps);

} // namespace lirenna
