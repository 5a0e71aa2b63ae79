#pragma once

#include <QIcon>
#include <QRectF>

class QPainter;

namespace lirenna {

// The program's logo (an accent tile with a play mark over two subtitle bars),
// drawn into r. The desktop's scalable icon is the same drawing in SVG.
void paintAppLogo(QPainter& p, const QRectF& r);

// The logo at the sizes a desktop asks for, for the windows' icon.
QIcon appIcon();

// The logo as a square image of the given side, transparent around the tile.
QImage appLogoImage(int side);

} // namespace lirenna
