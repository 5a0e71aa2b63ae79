/*
 * Chooses the layout from the window's logical size: wide, narrow with a side rail, or narrow with
 * timeline and preview together. The widget overloads read the top-level window's size; a null
 * widget gives an empty size, so every rule is false.
 */
#include "common/responsive.h"

#include <QWidget>

namespace lirenna::Responsive {

bool isWideSize(QSizeF size)
{
    return size.width() >= 900 && size.height() >= 560;
}

bool useRailSize(QSizeF size)
{
    return !isWideSize(size) && size.width() > size.height() && size.width() >= 600;
}

bool timelineWithPreviewSize(QSizeF size)
{
    if (isWideSize(size)) {
        return false;
    }
    const double w = size.width();
    const double h = size.height();
    // For example, 700 × 540 passes the first test, and 500 × 650 passes the second by being
    // taller than wide.
    return (w >= 600 && h >= 520) || (w < 600 && h > w && h >= 600);
}

namespace {
QSizeF windowSize(const QWidget* widget)
{
    return widget ? QSizeF(widget->window()->size()) : QSizeF();
}
} // namespace

bool isWide(const QWidget* widget)
{
    return isWideSize(windowSize(widget));
}

bool useRail(const QWidget* widget)
{
    return useRailSize(windowSize(widget));
}

bool timelineWithPreview(const QWidget* widget)
{
    return timelineWithPreviewSize(windowSize(widget));
}

} // namespace lirenna::Responsive
