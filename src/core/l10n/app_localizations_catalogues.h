/*
 * Declares one catalogue class per supported locale, each handing the AppLocalizations base its
 * locale name and a list of resources. Most classes come from a macro whose resource list is just
 * the locale name. Spanish is written out by hand so that AppLocalizationsEs419 can reuse it with
 * the name "es_419" and the two-entry list "es" then "es_419".
 */
#pragma once

#include "l10n/app_localizations.h"

namespace lirenna {

// One catalogue per supported locale. Each reads its own resource; the
// Latin-American Spanish catalogue is Spanish with its own wording where the two
// differ, and Traditional Chinese has its own text for every message.
#define LIRENNA_CATALOGUE(Name, locale)                                                                                \
    class Name : public AppLocalizations {                                                                             \
    public:                                                                                                            \
        Name() : AppLocalizations(QStringLiteral(locale), {QStringLiteral(locale)}) { }                                \
    };

// Each expansion defines a class with only a default constructor, so none of these can be
// subclassed with a different name or resource list; zh_Hant is named with an underscore, not the
// hyphen of its language tag.
LIRENNA_CATALOGUE(AppLocalizationsAr, "ar")
LIRENNA_CATALOGUE(AppLocalizationsDe, "de")
LIRENNA_CATALOGUE(AppLocalizationsEn, "en")
LIRENNA_CATALOGUE(AppLocalizationsFr, "fr")
LIRENNA_CATALOGUE(AppLocalizationsHi, "hi")
LIRENNA_CATALOGUE(AppLocalizationsId, "id")
LIRENNA_CATALOGUE(AppLocalizationsIt, "it")
LIRENNA_CATALOGUE(AppLocalizationsJa, "ja")
LIRENNA_CATALOGUE(AppLocalizationsKo, "ko")
LIRENNA_CATALOGUE(AppLocalizationsNl, "nl")
LIRENNA_CATALOGUE(AppLocalizationsPl, "pl")
LIRENNA_CATALOGUE(AppLocalizationsPt, "pt")
LIRENNA_CATALOGUE(AppLocalizationsRu, "ru")
LIRENNA_CATALOGUE(AppLocalizationsTh, "th")
LIRENNA_CATALOGUE(AppLocalizationsTr, "tr")
LIRENNA_CATALOGUE(AppLocalizationsUk, "uk")
LIRENNA_CATALOGUE(AppLocalizationsVi, "vi")
LIRENNA_CATALOGUE(AppLocalizationsZh, "zh")
LIRENNA_CATALOGUE(AppLocalizationsZhHant, "zh_Hant")

#undef LIRENNA_CATALOGUE

class AppLocalizationsEs : public AppLocalizations {
public:
    // Plain Spanish reads only the "es" resource.
    AppLocalizationsEs() : AppLocalizations(QStringLiteral("es"), {QStringLiteral("es")}) { }

protected:
    // Protected so that only subclasses can give the Spanish class another locale name and
    // resource list.
    AppLocalizationsEs(const QString& localeName, const QStringList& resources)
        : AppLocalizations(localeName, resources)
    {
    }
};

class AppLocalizationsEs419 : public AppLocalizationsEs {
public:
    // Passes "es" before "es_419", so the Latin-American catalogue gets both resources in that
    // order.
    AppLocalizationsEs419()
        : AppLocalizationsEs(QStringLiteral("es_419"), {QStringLiteral("es"), QStringLiteral("es_419")})
    {
    }
};

} // namespace lirenna
