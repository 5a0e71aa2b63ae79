/*
 * Maps an AppLocale to a newly built message catalogue. Two regional variants are checked first,
 * by script for Chinese and by country for Spanish. Every other locale is matched by language code
 * alone through a table built once, whose entries each construct a fresh catalogue. A language
 * missing from the table throws UnsupportedLocaleError.
 */
#include "l10n/lookup_app_localizations.h"

#include "l10n/app_localizations_catalogues.h"

#include <functional>
#include <map>

namespace lirenna {

std::shared_ptr<const AppLocalizations> lookupAppLocalizations(const AppLocale& locale)
{
    const QString& language = locale.languageCode;
    // Only the Hant script selects Traditional Chinese; zh with any other script or none falls
    // through to the plain zh catalogue.
    if (language == QLatin1String("zh") && locale.scriptCode == QLatin1String("Hant")) {
        return std::make_shared<AppLocalizationsZhHant>();
    }
    // Only region 419 selects Latin-American Spanish; for example es with country MX falls through
    // to plain Spanish.
    if (language == QLatin1String("es") && locale.countryCode == QLatin1String("419")) {
        return std::make_shared<AppLocalizationsEs419>();
    }
    using Make = std::function<std::shared_ptr<const AppLocalizations>()>;
    // A function-local static, built once on the first call; the language code is its only key.
    static const std::map<QString, Make> byLanguage{
        {QStringLiteral("ar"), [] { return std::make_shared<AppLocalizationsAr>(); }},
        {QStringLiteral("de"), [] { return std::make_shared<AppLocalizationsDe>(); }},
        {QStringLiteral("en"), [] { return std::make_shared<AppLocalizationsEn>(); }},
        {QStringLiteral("es"), [] { return std::make_shared<AppLocalizationsEs>(); }},
        {QStringLiteral("fr"), [] { return std::make_shared<AppLocalizationsFr>(); }},
        {QStringLiteral("hi"), [] { return std::make_shared<AppLocalizationsHi>(); }},
        {QStringLiteral("id"), [] { return std::make_shared<AppLocalizationsId>(); }},
        {QStringLiteral("it"), [] { return std::make_shared<AppLocalizationsIt>(); }},
        {QStringLiteral("ja"), [] { return std::make_shared<AppLocalizationsJa>(); }},
        {QStringLiteral("ko"), [] { return std::make_shared<AppLocalizationsKo>(); }},
        {QStringLiteral("nl"), [] { return std::make_shared<AppLocalizationsNl>(); }},
        {QStringLiteral("pl"), [] { return std::make_shared<AppLocalizationsPl>(); }},
        {QStringLiteral("pt"), [] { return std::make_shared<AppLocalizationsPt>(); }},
        {QStringLiteral("ru"), [] { return std::make_shared<AppLocalizationsRu>(); }},
        {QStringLiteral("th"), [] { return std::make_shared<AppLocalizationsTh>(); }},
        {QStringLiteral("tr"), [] { return std::make_shared<AppLocalizationsTr>(); }},
        {QStringLiteral("uk"), [] { return std::make_shared<AppLocalizationsUk>(); }},
        {QStringLiteral("vi"), [] { return std::make_shared<AppLocalizationsVi>(); }},
        {QStringLiteral("zh"), [] { return std::make_shared<AppLocalizationsZh>(); }},
    };
    // Script and country are ignored here, so pt with country BR gets the pt catalogue.
    const auto it = byLanguage.find(language);
    if (it == byLanguage.end()) {
        // The message carries the full language tag, not just the language code.
        throw UnsupportedLocaleError("no message catalogue for locale \"" + locale.toLanguageTag().toStdString()
                                     + "\"");
    }
    // Each call runs the factory, so every caller gets its own new catalogue object.
    return it->second();
}

} // namespace lirenna
