/*
 * Holds the reading profiles and settings, their JSON form for the preferences, and the per-line
 * check that grades reading speed, line length, duration and gap. checkReading takes the active
 * profile from ReadingSettings::profile and counts the text with countReading. It turns each
 * figure into a ReadingLevel through upperLevel or lowerLevel, and worst folds the four levels
 * into one. nextForGap supplies the line each gap is measured to, and the reading fixes use it
 * too.
 */
#include "reading/reading_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace lirenna {

namespace {

// Over past limit; a warning once value passes nine tenths of it (upper limits)
// or falls under eleven tenths (lower limits).
ReadingLevel upperLevel(double value, double limit, bool over)
{
    if (over) {
        return ReadingLevel::over;
    }
    // With maxCps 17 the warning starts above 15.3; with maxLineLength 42 it starts at 38
    // characters.
    return value > 0.9 * limit ? ReadingLevel::warning : ReadingLevel::ok;
}

ReadingLevel lowerLevel(Duration value, Duration limit)
{
    if (value < limit) {
        return ReadingLevel::over;
    }
    // Integer form of value < 1.1 × limit. With a 1,000,000 µs minimum, 1,050,000 warns and
    // 1,100,000 is ok.
    return value.count() * 10 < limit.count() * 11 ? ReadingLevel::warning : ReadingLevel::ok;
}

} // namespace

ReadingSettings ReadingSettings::defaults()
{
    ReadingSettings s;
    // Durations are microseconds: 1'000'000 is 1 s and 80'000 is 80 ms.
    s.profiles = {
        {QStringLiteral("relaxed"), 17.0, 42, Duration{1'000'000}, Duration{80'000}},
        {QStringLiteral("strict"), 15.0, 37, Duration{1'500'000}, Duration{120'000}},
    };
    s.current = QStringLiteral("relaxed");
    return s;
}

const ReadingProfile& ReadingSettings::profile() const
{
    // The result refers into profiles, so it stays valid only while that list is unchanged.
    for (const ReadingProfile& p : profiles) {
        if (p.id == current) {
            return p;
        }
    }
    if (!profiles.isEmpty()) {
        return profiles.first();
    }
    // With no profiles at all, returns a copy of the first default, built once, that lives for the
    // rest of the program.
    static const ReadingProfile fallback = defaults().profiles.first();
    return fallback;
}

QString ReadingSettings::toJson() const
{
    QJsonArray list;
    for (const ReadingProfile& p : profiles) {
        // Durations are written as whole milliseconds. Integer division drops any remainder, so
        // 80,500 µs is stored as 80.
        list.append(QJsonObject{{QStringLiteral("id"), p.id},
                                {QStringLiteral("maxCps"), p.maxCps},
                                {QStringLiteral("maxLineLength"), p.maxLineLength},
                                {QStringLiteral("minDurationMs"), double(p.minDuration.count() / 1000)},
                                {QStringLiteral("minGapMs"), double(p.minGap.count() / 1000)}});
    }
    const QJsonObject root{{QStringLiteral("profiles"), list},
                           {QStringLiteral("current"), current},
                           {QStringLiteral("countSpaces"), counting.spaces},
                           {QStringLiteral("countPunctuation"), counting.punctuation},
                           {QStringLiteral("countLineBreaks"), counting.lineBreaks}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

ReadingSettings ReadingSettings::fromJson(const QString& json)
{
    // Starts from the defaults, so unparsable JSON or missing keys keep their default values.
    ReadingSettings s = defaults();
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isObject()) {
        return s;
    }
    const QJsonObject root = doc.object();
    QList<ReadingProfile> profiles;
    for (const QJsonValue& v : root.value(QStringLiteral("profiles")).toArray()) {
        const QJsonObject o = v.toObject();
        ReadingProfile p;
        p.id = o.value(QStringLiteral("id")).toString();
        // A missing or non-numeric value reads as -1 and fails the check below.
        const double cps = o.value(QStringLiteral("maxCps")).toDouble(-1);
        const int length = o.value(QStringLiteral("maxLineLength")).toInt(-1);
        const double minMs = o.value(QStringLiteral("minDurationMs")).toDouble(-1);
        const double gapMs = o.value(QStringLiteral("minGapMs")).toDouble(-1);
        // A profile with an empty id, no positive speed or length, or a negative duration is
        // skipped, not repaired.
        if (p.id.isEmpty() || cps <= 0 || length <= 0 || minMs < 0 || gapMs < 0) {
            continue;
        }
        p.maxCps = cps;
        p.maxLineLength = length;
        // Fractional milliseconds are truncated before scaling to microseconds.
        p.minDuration = Duration{qint64(minMs) * 1000};
        p.minGap = Duration{qint64(gapMs) * 1000};
        profiles.append(p);
    }
    // If no stored profile survives, the default profiles stay.
    if (!profiles.isEmpty()) {
        s.profiles = profiles;
    }
    // A current id naming no kept profile is stored as is; profile() then falls back to the first
    // profile.
    s.current = root.value(QStringLiteral("current")).toString(s.current);
    s.counting.spaces = root.value(QStringLiteral("countSpaces")).toBool(s.counting.spaces);
    s.counting.punctuation = root.value(QStringLiteral("countPunctuation")).toBool(s.counting.punctuation);
    s.counting.lineBreaks = root.value(QStringLiteral("countLineBreaks")).toBool(s.counting.lineBreaks);
    return s;
}

ReadingLevel ReadingResult::worst() const
{
    // Relies on the enumerators' order ok < warning < over.
    return std::max({cps, lineLength, duration, gapLevel});
}

const AssEvent* nextForGap(const AssEventList& events, qsizetype i)
{
    if (i < 0 || i + 1 >= events.size()) {
        return nullptr;
    }
    const AssEvent* next = events.at(i + 1).get();
    // A following line that starts earlier than this one, as in an unsorted list, gives no gap.
    return next->start >= events.at(i)->start ? next : nullptr;
}

ReadingResult checkReading(const AssEvent& event, const AssEvent* next, const ReadingSettings& settings)
{
    const ReadingProfile& profile = settings.profile();
    ReadingResult r;
    r.count = countReading(event.text, event.duration(), settings.counting);
    r.length = event.duration();
    // Applies the same rule as nextForGap, so a caller passing any line gets no gap from one that
    // starts earlier.
    if (next && next->start >= event.start) {
        r.gap = next->start - event.end;
    }
    // A line with no counted characters keeps every level ok, though its length and gap are still
    // filled in.
    if (r.count.characters == 0) {
        return r;
    }
    // Whether the line is over is decided exactly by withinCps; the rounded cps value only chooses
    // between ok and warning. With zero duration, cps is empty and reads as 0, and the line is
    // over.
    const bool cpsOver = !withinCps(r.count.characters, event.duration(), profile.maxCps);
    r.cps = upperLevel(r.count.cps.value_or(0), profile.maxCps, cpsOver);
    r.lineLength = upperLevel(r.count.longestLine, profile.maxLineLength, r.count.longestLine > profile.maxLineLength);
    r.duration = lowerLevel(event.duration(), profile.minDuration);
    if (r.gap) {
        r.gapLevel = lowerLevel(*r.gap, profile.minGap);
    }
    return r;
}

} // namespace lirenna
