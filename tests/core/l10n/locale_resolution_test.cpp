/*
 * Tests the steps from platform locales to a catalogue. AppLocale::fromTag canonicalises language,
 * script and region codes. resolveAppLocale picks one supported locale from a preference list,
 * falling back to English. catalogueSupports judges by canonical language alone.
 * lookupAppLocalizations maps a locale to its catalogue object or throws UnsupportedLocaleError.
 */
#include "l10n/app_locale.h"
#include "l10n/lookup_app_localizations.h"

#include <gtest/gtest.h>

namespace lirenna {
namespace {

// Parses each tag with fromTag and keeps the list order, since order decides which preference
// wins.
QList<AppLocale> tags(std::initializer_list<const char*> list)
{
    QList<AppLocale> out;
    for (const char* t : list) {
        out << AppLocale::fromTag(QString::fromLatin1(t));
    }
    return out;
}

TEST(AppLocale, CodesAreCanonical)
{
    struct Case {
        const char* tag;
        const char* language;
        const char* script;
        const char* country;
    };
    // Retired codes such as "iw" and "in", and three-letter forms, become current two-letter
    // codes. Replaced regions like "DD" and "ZR" become their successors. Both "_" and "-"
    // separate parts, and case is normalised, so "ZH_hant" gives "zh" and "Hant".
    const Case cases[] = {
        {"in_ID", "id", "", "ID"},   {"iw", "he", "", ""},
        {"ji", "yi", "", ""},        {"jw", "jv", "", ""},
        {"mo", "ro", "", ""},        {"ind", "id", "", ""},
        {"ger-DE", "de", "", "DE"},  {"my_BU", "my", "", "MM"},
        {"de-DD", "de", "", "DE"},   {"fr_FX", "fr", "", "FR"},
        {"pt-TP", "pt", "", "TL"},   {"ar_YD", "ar", "", "YE"},
        {"fr-ZR", "fr", "", "CD"},   {"zh-Hant-TW", "zh", "Hant", "TW"},
        {"es_419", "es", "", "419"}, {"ZH_hant", "zh", "Hant", ""},
    };
    for (const Case& c : cases) {
        const AppLocale l = AppLocale::fromTag(QString::fromLatin1(c.tag));
        EXPECT_EQ(l.languageCode, QString::fromLatin1(c.language)) << c.tag;
        EXPECT_EQ(l.scriptCode, QString::fromLatin1(c.script)) << c.tag;
        EXPECT_EQ(l.countryCode, QString::fromLatin1(c.country)) << c.tag;
    }
    // The constructor canonicalises too, so the old and new codes compare equal.
    EXPECT_EQ(AppLocale(QStringLiteral("in"), {}, QStringLiteral("ID")),
              AppLocale(QStringLiteral("id"), {}, QStringLiteral("ID")));
    // A tag with no valid language yields an empty locale.
    EXPECT_TRUE(AppLocale::fromTag(QStringLiteral("??")).isEmpty());
}

TEST(ResolveAppLocale, PicksTheSupportedLocale)
{
    struct Case {
        QList<AppLocale> preferred;
        const char* expected;
    };
    // Chinese with region TW, HK or MO maps to Traditional unless the tag names Hans. Spanish from
    // MX or US maps to es-419, while es_ES stays es. The first supported entry wins, unsupported
    // ones such as sv or iw (canonical he) are skipped, and an empty list or no match gives en.
    const Case cases[] = {
        {tags({"zh_CN"}), "zh"},
        {tags({"zh_TW"}), "zh-Hant"},
        {tags({"zh_HK"}), "zh-Hant"},
        {tags({"zh_MO"}), "zh-Hant"},
        {tags({"zh-Hant"}), "zh-Hant"},
        {tags({"zh-Hans-TW"}), "zh"},
        {tags({"zh_SG"}), "zh"},
        {tags({"zh"}), "zh"},
        {tags({"es_MX"}), "es-419"},
        {tags({"es_US"}), "es-419"},
        {tags({"es_419"}), "es-419"},
        {tags({"es_ES"}), "es"},
        {tags({"es"}), "es"},
        {tags({"pt_PT"}), "pt"},
        {tags({"fr_CA", "en_US"}), "fr"},
        {tags({"sv_SE", "de_AT"}), "de"},
        {tags({"sv_SE"}), "en"},
        {tags({"in_ID"}), "id"},
        {tags({"ja_JP"}), "ja"},
        {{}, "en"},
        {tags({"iw_IL", "uk_UA"}), "uk"},
    };
    for (const Case& c : cases) {
        QStringList given;
        for (const auto& l : c.preferred) {
            given << l.toLanguageTag();
        }
        // The comparison uses the hyphenated language tag, such as "zh-Hant".
        EXPECT_EQ(resolveAppLocale(c.preferred).toLanguageTag(), QString::fromLatin1(c.expected))
            << given.join(QLatin1Char(',')).toStdString();
    }
}

TEST(CatalogueSupports, ByCanonicalLanguageAlone)
{
    // Region never matters here: "in_ID" counts through canonical "id", while "iw_IL" fails as
    // "he".
    for (const char* tag : {"in_ID", "zh_SG", "es_MX", "pt_PT", "ar_MA", "en"}) {
        EXPECT_TRUE(catalogueSupports(AppLocale::fromTag(QString::fromLatin1(tag)))) << tag;
    }
    for (const char* tag : {"sv_SE", "iw_IL", "fa"}) {
        EXPECT_FALSE(catalogueSupports(AppLocale::fromTag(QString::fromLatin1(tag)))) << tag;
    }
}

TEST(LookupAppLocalizations, FollowsTheFourRules)
{
    struct Case {
        const char* tag;
        const char* localeName;
    };
    // Unlike resolveAppLocale, lookup does not infer a script or the Latin-American region.
    // "zh_TW" gives the Simplified catalogue and "es_MX" gives plain Spanish; only an explicit
    // Hant script or the 419 region selects those catalogues.
    const Case cases[] = {
        {"zh-Hant", "zh_Hant"}, {"zh-Hant-HK", "zh_Hant"}, {"zh_TW", "zh"}, {"zh", "zh"},
        {"es_419", "es_419"},   {"es_MX", "es"},           {"es", "es"},    {"in_ID", "id"},
        {"en_GB", "en"},        {"ar_EG", "ar"},           {"pt_BR", "pt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(c.tag)))->localeName(),
                  QString::fromLatin1(c.localeName))
            << c.tag;
    }
    try {
        lookupAppLocalizations(AppLocale::fromTag(QStringLiteral("sv_SE")));
        FAIL() << "sv has no catalogue";
    } catch (const UnsupportedLocaleError& e) {
        // The error text carries the hyphenated tag "sv-SE", naming the locale that failed.
        EXPECT_NE(std::string(e.what()).find("sv-SE"), std::string::npos) << e.what();
    }
}

TEST(LookupAppLocalizations, EveryCatalogueSpeaksItsOwnLanguage)
{
    const auto es = lookupAppLocalizations(AppLocale::fromTag(QStringLiteral("es")));
    const auto es419 = lookupAppLocalizations(AppLocale::fromTag(QStringLiteral("es_419")));
    const auto ru = lookupAppLocalizations(AppLocale::fromTag(QStringLiteral("ru")));
    EXPECT_EQ(es->addSubtitle(), QStringLiteral("Añadir subtítulo"));
    EXPECT_EQ(es419->addSubtitle(), QStringLiteral("Agregar subtítulo"));
    EXPECT_EQ(ru->addSubtitle(), QStringLiteral("Добавить субтитр"));
    EXPECT_EQ(es->clearSelection(), QStringLiteral("Borrar selección"));
    EXPECT_EQ(es419->clearSelection(), QStringLiteral("Quitar selección"));
    EXPECT_EQ(ru->clearSelection(), QStringLiteral("Снять выделение"));
    EXPECT_TRUE(es419->timelineBlockHint().contains(QStringLiteral("mantén presionado")));
    EXPECT_TRUE(es->timelineBlockHint().contains(QStringLiteral("mantén pulsado")));
    // Latin-American Spanish takes what it does not reword from Spanish.
    EXPECT_EQ(es419->subtitlesDeleted(3), es->subtitlesDeleted(3));
    // The Simplified and Traditional Chinese catalogues word this message differently.
    EXPECT_EQ(lookupAppLocalizations(AppLocale::fromTag(QStringLiteral("zh")))->startExport(),
              QStringLiteral("开始渲染"));
    EXPECT_EQ(lookupAppLocalizations(AppLocale::fromTag(QStringLiteral("zh-Hant")))->startExport(),
              QStringLiteral("開始算圖"));
}

} // namespace
} // namespace lirenna
