#pragma once

#include <QSizeF>

class QWidget;

namespace lirenna {

// Layout rules over the window's logical size.
namespace Responsive {

// Wide (landscape layout): at least 900 × 560.
bool isWideSize(QSizeF size);
// Narrow layout with its tab bar at the side: not wide, wider than tall, at least 600 wide.
bool useRailSize(QSizeF size);
// Narrow layout showing the timeline together with the video preview.
bool timelineWithPreviewSize(QSizeF size);

// The same rules applied to the size of the widget's window.
bool isWide(const QWidget* widget);
bool useRail(const QWidget* widget);
bool timelineWithPreview(const QWidget* widget);

} // namespace Responsive

} // namespace lirenna
