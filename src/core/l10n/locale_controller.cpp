/*
 * Implements the UI-language controller and the providers that turn its state into a catalogue.
 * Construction queues a zero-delay timer that reads the stored tag, unless set() has already run,
 * so an early choice is not overwritten by the stored one. set() applies the state first and
 * stores it second, and _setState emits changed only on a real change. uiLocaleProvider uses the
 * chosen locale, else resolves one from the system locales, and appLocalizationsProvider builds
 * the catalogue for it.
 */
#include "l10n/locale_controller.h"

#include "l10n/lookup_app_localizations.h"
#include "state/diagnostic_log.h"
#include "storage/preferences.h"

#include <QTimer>

namespace lirenna {

// Linear scan with exact string equality, so "de-DE" or "DE" match nothing and give nullopt.
std::optional<AppLocale> _supportedByTag(const QString& tag)
{
    for (const AppLocale& l : supportedAppLocales()) {
        if (l.toLanguageTag() == tag) {
            return l;
        }
    }
    return std::nullopt;
}

LocaleController::LocaleController()
{
    // Delay zero runs the load on the next event-loop pass; with this as the context object, Qt
    // drops the call if the controller is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (!_chosen) {
            _load();
        }
    });
}

void LocaleController::_load()
{
    try {
        const std::optional<QString> tag = Preferences::getString(QString::fromLatin1(kPreferenceKey));
        if (tag) {
            if (auto locale = _supportedByTag(*tag)) {
                // An unsupported or missing tag leaves the state absent, meaning follow the
                // system.
                _setState(locale);
            }
        }
    } catch (...) {
        // An unreadable preference leaves the interface following the system.
        logCaughtException(QStringLiteral("LocaleController::_load"));
    }
}

void LocaleController::set(const std::optional<AppLocale>& locale)
{
    // Raised before anything else so a still-pending start-up load skips and cannot replace this
    // choice.
    _chosen = true;
    _setState(locale);
    try {
        const QString key = QString::fromLatin1(kPreferenceKey);
        if (locale) {
            Preferences::setString(key, locale->toLanguageTag());
        } else {
            Preferences::remove(key);
        }
    } catch (...) {
        // The choice still holds for this run.
        logCaughtException(QStringLiteral("LocaleController::set"));
    }
}

void LocaleController::_setState(const std::optional<AppLocale>& locale)
{
    // Equal values return early, so set() with the current locale emits no changed signal.
    if (_state == locale) {
        return;
    }
    _state = locale;
    Q_EMIT changed();
}

const Provider<std::shared_ptr<LocaleController>> localeControllerProvider{"localeControllerProvider",
                                                                           [](Ref& ref) {
    auto controller = std::make_shared<LocaleController>();
    // Connects the controller's changed signal through ref, so each state change reaches this
    // provider's watchers.
    ref.notifyOn(controller.get(), &LocaleController::changed);
    return controller;
                                                                           }};

const Provider<QList<AppLocale>> systemLocalesProvider{"systemLocalesProvider",
                                                       [](Ref&) { return systemPreferredLocales(); }};

const Provider<AppLocale> uiLocaleProvider{"uiLocaleProvider", [](Ref& ref) {
                                               const auto& controller = ref.watch(localeControllerProvider);
                                               if (controller->state()) {
                                                   return *controller->state();
                                               }
                                               // No chosen locale: the system's preferred list
                                               // decides.
                                               return resolveAppLocale(ref.watch(systemLocalesProvider));
                                           }};

const Provider<std::shared_ptr<const AppLocalizations>> appLocalizationsProvider{
    "appLocalizationsProvider", [](Ref& ref) { return lookupAppLocalizations(ref.watch(uiLocaleProvider)); }};

} // namespace lirenna
