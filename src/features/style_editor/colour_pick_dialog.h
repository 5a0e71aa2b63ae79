#pragma once

#include "ass/ass_color.h"

#include <optional>

class QWidget;

namespace lirenna {

class AppLocalizations;

// The dialog "Pick a color": a colour picker with alpha starting at `start`;
// "Select" gives the picked colour, "Cancel" none.
std::optional<Colour> pickColourInDialog(QWidget* parent, Colour start, const AppLocalizations& l10n);

} // namespace lirenna
