#pragma once

#include "ass/ass_document.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace lirenna {

class AppLocalizations;

// What the style sheet shows for a document, a selection and a mode.
struct StyleSheetView {
    AssEventPtr selected; // the first selected line in document order, or none
    AssStylePtr edited; // the style that style-mode changes go to
    AssStylePtr shown; // the values the controls show
    bool styleKnown = false; // the document has the selected line's style

    bool locked() const { return !selected; }
    // The edited style is an opaque box: its outline color and width are the box's.
    bool boxMode() const { return edited && edited->borderStyle == BorderStyle::opaqueBox; }

    // Line mode shows the first selected line's effective values, style mode (or no
    // selection) the edited style.
    static StyleSheetView of(const AssDocument& document, const QStringList& selectedIds, bool styleMode);
    // The style used when a document has none at all.
    static AssStylePtr builtInDefault();
};

namespace StyleSheetText {

// "#RRGGBB", with " · 50% opaque" when not fully opaque.
QString humanColor(Color color, const AppLocalizations& l10n);
// "ASS: &H00FFFFFF".
QString assTooltip(Color color);
// The preset's localised name, or its id when it has none.
QString presetName(const QString& id, const AppLocalizations& l10n);
// A value with one decimal ("3.0", "-45.0").
QString oneDecimal(double value);
// "#RRGGBB" for an opaque color, else "#AARRGGBB" with AA the opacity (FF opaque).
QString hexColor(Color color);
// A typed "#RRGGBB" (keeping the alpha given) or "#AARRGGBB"; the "#" may be left
// out, letters in either case. None for anything else.
std::optional<Color> parseHexColor(QStringView text, int keptAlpha);

} // namespace StyleSheetText

} // namespace lirenna
