#pragma once

#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"

#include <memory>
#include <stdexcept>

namespace lirenna {

// Asked for a language the program has no catalogue for: a programming error.
class UnsupportedLocaleError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A new catalogue for a locale: Traditional Chinese for zh with script Hant,
// Latin-American Spanish for es with region 419, otherwise by language alone.
// Throws UnsupportedLocaleError for any other language.
std::shared_ptr<const AppLocalizations> lookupAppLocalizations(const AppLocale& locale);

} // namespace lirenna
