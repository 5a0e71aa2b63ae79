#pragma once

#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"
#include "state/scope.h"

#include <QObject>

#include <memory>
#include <optional>

namespace lirenna {

// Holds the UI language the user chose, or none to follow the system, and keeps
// it under the "appLocale" preference (the locale's language tag).
class LocaleController : public QObject {
    Q_OBJECT
public:
    // The state starts absent; the stored choice is loaded right after start-up.
    LocaleController();

    const std::optional<AppLocale>& state() const { return _state; }

    // Takes the locale at once (none: follow the system), then stores the choice.
    void set(const std::optional<AppLocale>& locale);

    // Reads "appLocale" now; a tag that is not exactly a supported one is ignored.
    void _load();

    static constexpr const char* kPreferenceKey = "appLocale";

Q_SIGNALS:
    void changed();

private:
    void _setState(const std::optional<AppLocale>& locale);

    std::optional<AppLocale> _state;
    bool _chosen = false; // set() ran before the stored choice was read
};

// The supported locale whose tag is exactly tag ("de", "es-419", "zh-Hant").
std::optional<AppLocale> _supportedByTag(const QString& tag);

extern const Provider<std::shared_ptr<LocaleController>> localeControllerProvider;
// The system's preferred locales, most preferred first (tests override it).
extern const Provider<QList<AppLocale>> systemLocalesProvider;
// The UI locale in effect: the chosen one, else resolveAppLocale of the system's.
extern const Provider<AppLocale> uiLocaleProvider;
// The message catalogue of the UI locale.
extern const Provider<std::shared_ptr<const AppLocalizations>> appLocalizationsProvider;

} // namespace lirenna
