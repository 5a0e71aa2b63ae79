/*
 * Normalises locale codes through ICU canonicalisation and matches the user's preferred locales
 * against a fixed list of UI locales. Tags must be plain ASCII before ICU sees them, and AppLocale
 * keeps the canonical pieces. resolveAppLocale walks the preferences in order and uses variantOf
 * to choose between the Simplified and Traditional Chinese entries and between the Spain and
 * Latin-American Spanish entries.
 */
#include "l10n/app_locale.h"

#include <unicode/locid.h>

#include <QHash>

namespace lirenna {

namespace {

// The tag goes to ICU as Latin-1 bytes, which is why every caller first checks it with isAsciiTag.
icu::Locale canonicalIcu(const QString& tag)
{
    return icu::Locale::createCanonical(tag.toLatin1().constData());
}

QString fromLatin1(const char* s)
{
    return s ? QString::fromLatin1(s) : QString();
}

bool isAsciiTag(const QString& tag)
{
    for (const QChar c : tag) {
        // Only ASCII letters, digits, '-' and '_' pass; QChar::isLetterOrNumber alone would accept
        // letters of any script.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_') {
            return false;
        }
    }
    return true;
}

} // namespace

QString canonicalLanguageCode(const QString& language)
{
    if (language.isEmpty() || !isAsciiTag(language)) {
        return {};
    }
    return fromLatin1(canonicalIcu(language).getLanguage());
}

QString canonicalCountryCode(const QString& country)
{
    if (country.isEmpty() || !isAsciiTag(country)) {
        return {};
    }
    // The "und_" prefix places the code where a tag with an undetermined language keeps its
    // region, so ICU reads it as a region: "419" is parsed from "und_419".
    return fromLatin1(canonicalIcu(QStringLiteral("und_") + country).getCountry());
}

AppLocale::AppLocale(const QString& language, const QString& script, const QString& country)
    : languageCode(canonicalLanguageCode(language))
    , countryCode(canonicalCountryCode(country))
{
    if (!script.isEmpty()) {
        // The script is only title-cased and never passed through ICU: "hANT" and "hant" both
        // become "Hant".
        scriptCode = script.left(1).toUpper() + script.mid(1).toLower();
    }
}

AppLocale AppLocale::fromTag(const QString& tag)
{
    if (tag.isEmpty() || !isAsciiTag(tag)) {
        return {};
    }
    const icu::Locale l = canonicalIcu(tag);
    // A bogus locale means ICU could not use the tag. It yields an empty AppLocale, the same as an
    // empty or non-ASCII tag.
    if (l.isBogus()) {
        return {};
    }
    AppLocale out;
    out.languageCode = fromLatin1(l.getLanguage());
    out.scriptCode = fromLatin1(l.getScript());
    out.countryCode = fromLatin1(l.getCountry());
    return out;
}

QString AppLocale::toLanguageTag() const
{
    // The language always comes first, even when it is empty. A locale of "zh", "Hant", "TW" gives
    // "zh-Hant-TW".
    QStringList pieces{languageCode};
    if (!scriptCode.isEmpty()) {
        pieces << scriptCode;
    }
    if (!countryCode.isEmpty()) {
        pieces << countryCode;
    }
    return pieces.join(QLatin1Char('-'));
}

const QList<AppLocale>& supportedAppLocales()
{
    // Built once, on first use. The order matters to resolveAppLocale, whose passes take the
    // earliest fitting candidate: "es" comes before "es-419", and "zh" before "zh-Hant".
    static const QList<AppLocale> locales{
        AppLocale(QStringLiteral("ar")),
        AppLocale(QStringLiteral("de")),
        AppLocale(QStringLiteral("en")),
        AppLocale(QStringLiteral("es")),
        AppLocale(QStringLiteral("es"), {}, QStringLiteral("419")),
        AppLocale(QStringLiteral("fr")),
        AppLocale(QStringLiteral("hi")),
        AppLocale(QStringLiteral("id")),
        AppLocale(QStringLiteral("it")),
        AppLocale(QStringLiteral("ja")),
        AppLocale(QStringLiteral("ko")),
        AppLocale(QStringLiteral("nl")),
        AppLocale(QStringLiteral("pl")),
        AppLocale(QStringLiteral("pt")),
        AppLocale(QStringLiteral("ru")),
        AppLocale(QStringLiteral("th")),
        AppLocale(QStringLiteral("tr")),
        AppLocale(QStringLiteral("uk")),
        AppLocale(QStringLiteral("vi")),
        AppLocale(QStringLiteral("zh")),
        AppLocale(QStringLiteral("zh"), QStringLiteral("Hant")),
    };
    return locales;
}

QString nativeLanguageLabel(const QString& tag)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("ar"), QStringLiteral("العربية")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("es"), QStringLiteral("Español (España)")},
        {QStringLiteral("es-419"), QStringLiteral("Español (Latinoamérica)")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("hi"), QStringLiteral("हिन्दी")},
        {QStringLiteral("id"), QStringLiteral("Bahasa Indonesia")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("ko"), QStringLiteral("한국어")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands")},
        {QStringLiteral("pl"), QStringLiteral("Polski")},
        {QStringLiteral("pt"), QStringLiteral("Português (Brasil)")},
        {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("th"), QStringLiteral("ไทย")},
        {QStringLiteral("tr"), QStringLiteral("Türkçe")},
        {QStringLiteral("uk"), QStringLiteral("Українська")},
        {QStringLiteral("vi"), QStringLiteral("Tiếng Việt")},
        {QStringLiteral("zh"), QStringLiteral("简体中文")},
        {QStringLiteral("zh-Hant"), QStringLiteral("繁體中文")},
    };
    // Keys are the toLanguageTag forms of the supported locales; any other tag is returned
    // unchanged.
    return labels.value(tag, tag);
}

bool catalogueSupports(const AppLocale& locale)
{
    for (const AppLocale& supported : supportedAppLocales()) {
        // Only the language is compared, so "pt-PT" or "zh-Hans-SG" also counts as supported.
        if (supported.languageCode == locale.languageCode) {
            return true;
        }
    }
    return false;
}

QString variantOf(const AppLocale& locale)
{
    if (locale.languageCode == QLatin1String("zh")) {
        if (locale.scriptCode == QLatin1String("Hant")) {
            return QStringLiteral("Hant");
        }
        static const QStringList traditionalRegions{QStringLiteral("TW"), QStringLiteral("HK"), QStringLiteral("MO")};
        // A region means Traditional only when no script is given: "zh-TW" is Hant, but
        // "zh-Hans-TW" is not.
        if (locale.scriptCode.isEmpty() && traditionalRegions.contains(locale.countryCode)) {
            return QStringLiteral("Hant");
        }
        return {};
    }
    if (locale.languageCode == QLatin1String("es")) {
        // Any region other than ES counts as Latin American, for example "es-MX" or "es-US". Plain
        // "es" with no region has no variant.
        if (!locale.countryCode.isEmpty() && locale.countryCode != QLatin1String("ES")) {
            return QStringLiteral("419");
        }
    }
    return {};
}

AppLocale resolveAppLocale(const QList<AppLocale>& preferred)
{
    // The first preferred locale whose language is supported decides the result, even if a later
    // one would match a variant exactly.
    for (const AppLocale& wanted : preferred) {
        QList<AppLocale> candidates;
        for (const AppLocale& supported : supportedAppLocales()) {
            if (supported.languageCode == wanted.languageCode) {
                candidates << supported;
            }
        }
        if (candidates.isEmpty()) {
            continue;
        }
        // "zh-HK" has variant "Hant" and picks zh-Hant; "fr-CA" has none and picks fr. If no
        // candidate has the wanted variant, the variantless candidate wins, and failing that the
        // first candidate.
        const QString variant = variantOf(wanted);
        for (const AppLocale& c : candidates) {
            if (variantOf(c) == variant) {
                return c;
            }
        }
        for (const AppLocale& c : candidates) {
            if (variantOf(c).isEmpty()) {
                return c;
            }
        }
        return candidates.first();
    }
    // Reached when preferred is empty or when none of its languages is in the list.
    return AppLocale(QStringLiteral("en"));
}

QList<AppLocale> systemPreferredLocales()
{
    QList<AppLocale> out;
    for (const QString& tag : QLocale::system().uiLanguages()) {
        const AppLocale l = AppLocale::fromTag(tag);
        // Tags that fromTag cannot read are skipped, so the result can be shorter than
        // uiLanguages.
        if (!l.isEmpty()) {
            out << l;
        }
    }
    return out;
}

} // namespace lirenna
