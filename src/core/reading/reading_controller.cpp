/*
 * Holds the reading settings, loaded from and saved to the preferences, and computes each subtitle
 * line's reading result with checkReading, keeping results by line id. resultAt is the single path
 * to a result: findProblem walks lines through it, and setSettings empties the cache because the
 * key does not include the settings. The free functions turn results, counts and profile ids into
 * catalogue text through AppLocalizations.
 */
#include "reading/reading_controller.h"

#include "l10n/app_localizations.h"
#include "storage/preferences.h"

namespace lirenna {

const Provider<std::shared_ptr<ReadingController>> readingProvider{"readingProvider",
                                                                   [](Ref& ref) {
    auto controller = std::make_shared<ReadingController>();
    ref.notifyOn(controller.get(), &ReadingController::changed);
    return controller;
                                                                   }};

ReadingController::ReadingController(QObject* parent) : QObject(parent)
{
    const auto stored = Preferences::getString(preferenceKey);
    _settings = stored ? ReadingSettings::fromJson(*stored) : ReadingSettings::defaults();
}

void ReadingController::setSettings(const ReadingSettings& settings)
{
    // Equal settings cause no write, no cache clear and no signal.
    if (settings == _settings) {
        return;
    }
    _settings = settings;
    _cache.clear();
    Preferences::setString(preferenceKey, _settings.toJson());
    Q_EMIT changed();
}

void ReadingController::setProfile(const QString& id)
{
    // Going through setSettings stores the choice and emits changed(); choosing the profile
    // already in force is a no-op by the equality check.
    for (const ReadingProfile& p : std::as_const(_settings.profiles)) {
        if (p.id == id) {
            ReadingSettings s = _settings;
            s.current = id;
            setSettings(s);
            return;
        }
    }
}

ReadingResult ReadingController::resultAt(const AssEventList& events, qsizetype i) const
{
    // The index must be in range.
    const AssEventPtr& event = events.at(i);
    const AssEvent* next = nextForGap(events, i);
    const std::optional<Duration> nextStart = next ? std::optional(next->start) : std::nullopt;
    auto it = _cache.find(event->id);
    // A hit needs the very same event pointer and the same next start, so a line whose object was
    // replaced, or whose following line moved, is recomputed.
    if (it != _cache.end() && it->event == event && it->nextStart == nextStart) {
        return it->result;
    }
    ++_computations;
    const ReadingResult result = checkReading(*event, next, _settings);
    // A stale entry is overwritten in place, keeping one entry per id.
    if (it != _cache.end()) {
        *it = {event, nextStart, result};
    } else {
        _cache.insert(event->id, {event, nextStart, result});
    }
    return result;
}

std::optional<qsizetype> ReadingController::findProblem(const AssEventList& events, qsizetype from, int direction) const
{
    // Any negative direction steps backwards; zero or positive steps forwards.
    const qsizetype step = direction < 0 ? -1 : 1;
    for (qsizetype i = from + step; i >= 0 && i < events.size(); i += step) {
        // Only lines over a limit are found; lines that are merely near one are passed over.
        if (resultAt(events, i).worst() == ReadingLevel::over) {
            return i;
        }
    }
    return std::nullopt;
}

namespace {

QString decimal(double value)
{
    // Fixed at one decimal place with no grouping, so 12.44 becomes "12.4".
    return QString::number(value, 'f', 1);
}

QString milliseconds(Duration d)
{
    return QString::number(d.count() / 1000);
}

} // namespace

QString readingReasons(const AppLocalizations& l10n, const ReadingResult& r, const ReadingProfile& profile)
{
    QStringList out;
    auto add = [&](ReadingLevel level, const char* overKey, const char* nearKey, const QHash<QString, QVariant>& v) {
        // A rule that is met adds nothing; an "over" level takes the over key and any other level
        // the near one.
        if (level != ReadingLevel::ok) {
            out << l10n.message(QString::fromLatin1(level == ReadingLevel::over ? overKey : nearKey), v);
        }
    };
    // A count without a cps value is shown as "∞".
    const QString cps = r.count.cps ? decimal(displayedCps(*r.count.cps)) : QStringLiteral("∞");
    add(r.cps, "readingCpsOver", "readingCpsNear",
        {{QStringLiteral("cps"), cps}, {QStringLiteral("limit"), decimal(profile.maxCps)}});
    add(r.lineLength, "readingLineOver", "readingLineNear",
        {{QStringLiteral("length"), QString::number(r.count.longestLine)},
         {QStringLiteral("limit"), QString::number(profile.maxLineLength)}});
    add(r.duration, "readingDurationOver", "readingDurationNear",
        {{QStringLiteral("duration"), milliseconds(r.length)},
         {QStringLiteral("limit"), milliseconds(profile.minDuration)}});
    // The gap sentence is considered only when the result carries a gap.
    if (r.gap) {
        add(r.gapLevel, "readingGapOver", "readingGapNear",
            {{QStringLiteral("gap"), milliseconds(*r.gap)}, {QStringLiteral("limit"), milliseconds(profile.minGap)}});
    }
    return out.join(QLatin1Char('\n'));
}

QString readingCounts(const AppLocalizations& l10n, const ReadingCount& count)
{
    return l10n.message(QStringLiteral("readingCounts"),
                        {{QStringLiteral("count"), QString::number(count.characters)},
                         {QStringLiteral("cps"), count.cps ? decimal(displayedCps(*count.cps)) : QStringLiteral("∞")},
                         {QStringLiteral("longest"), QString::number(count.longestLine)}});
}

QString readingProfileName(const AppLocalizations& l10n, const QString& id)
{
    // Only the two built-in ids have catalogue names; any other id is shown as it stands.
    if (id == u"relaxed") {
        return l10n.message(QStringLiteral("readingProfileRelaxed"));
    }
    if (id == u"strict") {
        return l10n.message(QStringLiteral("readingProfileStrict"));
    }
    return id;
}

} // namespace lirenna
