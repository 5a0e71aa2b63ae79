#pragma once

#include <QLocale>
#include <QString>

#include <array>

namespace lirenna {

// A UI language the program offers: language code with an optional script or region.
struct SupportedLocale {
    const char* languageCode;
    const char* scriptCode; // empty when none
    const char* countryCode; // empty when none
};

// The 21 supported locales, in this order.
inline constexpr std::array<SupportedLocale, 21> kSupportedLocales{{
    {"ar", "", ""}, {"de", "", ""}, {"en", "", ""}, {"es", "", ""}, {"es", "", "419"}, {"fr", "", ""}, {"hi", "", ""},
    {"id", "", ""}, {"it", "", ""}, {"ja", "", ""}, {"ko", "", ""}, {"nl", "", ""}, {"pl", "", ""}, {"pt", "", ""},
    {"ru", "", ""}, {"th", "", ""}, {"tr", "", ""}, {"uk", "", ""}, {"vi", "", ""}, {"zh", "", ""}, {"zh", "Hant", ""},
}};

} // namespace lirenna
