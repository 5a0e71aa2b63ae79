#pragma once

#include "reading/reading_rules.h"

#include <QRectF>

class QPainter;

namespace lirenna {

// The mark of a line that breaks a reading rule: never colour alone. A warning is
// an amber triangle with "!", an excess a red disc with a cross.
namespace readingBadge {
inline constexpr double size = 14.0;
} // namespace readingBadge

// Paints the badge for level inside box (a square of readingBadge::size works best);
// nothing for ok.
void paintReadingBadge(QPainter& painter, const QRectF& box, ReadingLevel level);

} // namespace lirenna
