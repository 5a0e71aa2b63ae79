/*
 * Asks for a colour through the standard Qt colour dialog, with the alpha channel shown and the
 * given colour preselected, and converts the answer back to a Colour. A cancelled dialog returns
 * an invalid QColor, which becomes no value.
 */
#include "features/style_editor/colour_pick_dialog.h"

#include "l10n/app_localizations.h"

#include <QColorDialog>

namespace lirenna {

std::optional<Colour> pickColourInDialog(QWidget* parent, Colour start, const AppLocalizations& l10n)
{
    const QColor picked = QColorDialog::getColor(QColor(start.red(), start.green(), start.blue(), start.alpha()), parent,
                                                 l10n.pickColor(), QColorDialog::ShowAlphaChannel);
    if (!picked.isValid()) {
        return std::nullopt;
    }
    return Colour::fromArgb(picked.alpha(), picked.red(), picked.green(), picked.blue());
}

} // namespace lirenna
