#pragma once

#include "l10n/app_locale.h"

#include <QString>

namespace lirenna {

class Scope;

// Puts a UI locale into effect for the whole application: the toolkit's own
// translations of its standard dialogs (qtbase), the layout direction (right to left for Arabic) and the font fallback
// order for the language's script. Every widget then receives a LanguageChange event and takes its texts from the
// catalogue again.
void applyUiLocale(const AppLocale& locale);

// Applies the current UI locale now and again each time it changes.
void bindUiLocale(Scope& scope);

// Registers the delivered script fonts (Arabic, Devanagari, Thai, Japanese,
// Korean, Simplified and Traditional Chinese) so that every language's texts have
// glyphs whatever the system has installed. False when none was found.
bool loadUiScriptFonts(const QString& assetsDir);

// The same fonts for start-up: only those the UI language's script needs are
// registered before the first frame (by applyUiLocale), the others once the window
// has shown its first frame.
void loadUiScriptFontsAfterFirstFrame(const QString& assetsDir);

// The toolkit translation file for a UI locale ("qtbase_zh_TW"), or empty when the
// toolkit ships none (its texts then stay English).
QString qtTranslationName(const AppLocale& locale);

} // namespace lirenna
