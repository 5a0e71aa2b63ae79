#pragma once

#include <QColor>
#include <QIcon>

namespace lirenna {

// Small painted icons of the style sheet (the program ships no icon theme).
namespace StyleIcons {

enum class Kind { info, warning, plus, sparkle, pipette, bold, italic, underline, strikeOut, importFont };

QIcon icon(Kind kind, QColor colour = QColor(255, 255, 255, 220), int size = 18);
// An arrow pointing from the centre toward an alignment's corner or edge (5: a dot).
QIcon alignmentArrow(int alignment, QColor colour = QColor(255, 255, 255, 220), int size = 18);

} // namespace StyleIcons

} // namespace lirenna
