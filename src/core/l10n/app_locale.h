#pragma once

#include <QList>
#include <QLocale>
#include <QString>

namespace lirenna {

// A locale as the UI language code sees it: a language code with an optional
// script and an optional region. Codes are kept in canonical form (ICU's
// canonicalisation: "in" becomes "id", "iw" "he", region "BU" "MM", …), so two
// locales compare equal when their canonical codes do.
struct AppLocale {
    QString languageCode;
    QString scriptCode; // empty when none
    QString countryCode; // empty when none

    AppLocale() = default;
    AppLocale(const QString& language, const QString& script = {}, const QString& country = {});

    // Reads "zh-Hant-TW", "zh_TW", "es_419", "in_ID", …; empty for an unreadable tag.
    static AppLocale fromTag(const QString& tag);

    bool isEmpty() const { return languageCode.isEmpty(); }
    // Language, script and region joined by "-": "de", "es-419", "zh-Hant".
    QString toLanguageTag() const;

    friend bool operator==(const AppLocale&, const AppLocale&) = default;
};

QString canonicalLanguageCode(const QString& language);
QString canonicalCountryCode(const QString& country);

// The 21 UI locales, in the order the program lists them.
const QList<AppLocale>& supportedAppLocales();

// The label the language picker shows for a supported locale's tag: its native
// name; an unknown tag is shown as itself.
QString nativeLanguageLabel(const QString& tag);

// Whether the message catalogue speaks the locale's language (any script or
// region of ar, de, en, es, fr, hi, id, it, ja, ko, nl, pl, pt, ru, th, tr, uk,
// vi, zh).
bool catalogueSupports(const AppLocale& locale);

// "Hant" for Traditional Chinese, "419" for Latin-American Spanish, else empty.
QString variantOf(const AppLocale& locale);

// The supported locale for the system's preferred locales (most preferred first);
// English when none of them is supported.
AppLocale resolveAppLocale(const QList<AppLocale>& preferred);

// The system's preferred UI locales, most preferred first.
QList<AppLocale> systemPreferredLocales();

} // namespace lirenna
