#pragma once

#include "ass/ass_document.h"
#include "reading/reading_count.h"

#include <QList>
#include <QString>

#include <optional>

namespace lirenna {

// A named set of limits. The values are the user's to change; the names of the
// delivered profiles come from the catalogue by id.
struct ReadingProfile {
    QString id; // "relaxed", "strict"
    double maxCps = 17.0;
    int maxLineLength = 42;
    Duration minDuration{1'000'000};
    Duration minGap{80'000};

    friend bool operator==(const ReadingProfile&, const ReadingProfile&) = default;
};

// The profiles, the one in force and how characters are counted.
struct ReadingSettings {
    QList<ReadingProfile> profiles;
    QString current;
    CountOptions counting;

    // Relaxed (17 CPS, 42 characters a line, 1 s, 80 ms) and Strict (15 CPS, 37, 1.5 s, 120 ms).
    static ReadingSettings defaults();
    // The profile in force: the current one, else the first.
    const ReadingProfile& profile() const;

    // As stored in the preferences: JSON; unknown or broken values fall back to the defaults.
    QString toJson() const;
    static ReadingSettings fromJson(const QString& json);

    friend bool operator==(const ReadingSettings&, const ReadingSettings&) = default;
};

// Within a rule's limit, close to it (the last tenth of the way), or past it.
enum class ReadingLevel { ok, warning, over };

struct ReadingResult {
    ReadingCount count;
    Duration length{0}; // how long the line is shown
    // Time from this line's end to the start of the line after it; none when no line
    // follows (or the next one in the list starts earlier than this one).
    std::optional<Duration> gap;
    ReadingLevel cps = ReadingLevel::ok;
    ReadingLevel lineLength = ReadingLevel::ok;
    ReadingLevel duration = ReadingLevel::ok;
    ReadingLevel gapLevel = ReadingLevel::ok;

    ReadingLevel worst() const;
    friend bool operator==(const ReadingResult&, const ReadingResult&) = default;
};

// The line after event in the list, when it starts at or after event, is the one
// the gap is measured to. A line without visible characters breaks no rule.
ReadingResult checkReading(const AssEvent& event, const AssEvent* next, const ReadingSettings& settings);

// The line the gap of events[i] is measured to, or null.
const AssEvent* nextForGap(const AssEventList& events, qsizetype i);

} // namespace lirenna
