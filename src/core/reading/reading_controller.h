#pragma once

#include "ass/ass_document.h"
#include "reading/reading_rules.h"
#include "state/scope.h"

#include <QHash>
#include <QObject>

#include <memory>
#include <optional>

namespace lirenna {

class AppLocalizations;

// The reading rules in force and each line's result under them. A result is kept
// by line id with the line and the next line's start it was computed for, so a
// view asking again after an edit recomputes only the lines that changed.
// The settings are stored in the preferences under "reading.settings".
class ReadingController : public QObject {
    Q_OBJECT
public:
    static inline const QString preferenceKey = QStringLiteral("reading.settings");

    // Reads the stored settings (the defaults when none or unreadable).
    explicit ReadingController(QObject* parent = nullptr);

    const ReadingSettings& settings() const { return _settings; }
    // Replaces and stores the settings; every result is computed anew.
    void setSettings(const ReadingSettings& settings);
    // Puts the profile with that id in force; an unknown id changes nothing.
    void setProfile(const QString& id);

    // The result of events[i], from the cache when neither it nor its next line changed.
    ReadingResult resultAt(const AssEventList& events, qsizetype i) const;

    // The first line after from (direction > 0) or before it (direction < 0) in list
    // order that breaks a rule; from -1 with direction > 0 starts at the top, from
    // events.size() with direction < 0 at the bottom.
    std::optional<qsizetype> findProblem(const AssEventList& events, qsizetype from, int direction) const;

    // How many results were computed rather than taken from the cache (for tests).
    quint64 computations() const { return _computations; }

Q_SIGNALS:
    void changed();

private:
    struct Entry {
        AssEventPtr event;
        std::optional<Duration> nextStart;
        ReadingResult result;
    };
    ReadingSettings _settings;
    mutable QHash<QString, Entry> _cache;
    mutable quint64 _computations = 0;
};

// The reasons a result gives, one sentence per rule out of bounds, joined by new
// lines; empty when every rule is met.
QString readingReasons(const AppLocalizations& l10n, const ReadingResult& result, const ReadingProfile& profile);
// The live counts under a line's text: "Characters: 31 · CPS: 12.4 · Longest line: 24".
QString readingCounts(const AppLocalizations& l10n, const ReadingCount& count);
// The catalogue name of a profile ("Relaxed"), or its id for one the user added.
QString readingProfileName(const AppLocalizations& l10n, const QString& id);

extern const Provider<std::shared_ptr<ReadingController>> readingProvider;

} // namespace lirenna
