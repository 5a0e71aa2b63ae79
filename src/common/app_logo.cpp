/*
 * Paints the logo in coordinates derived from the target rectangle and renders it into transparent
 * square images. appIcon bundles several such images into one QIcon, so appIcon builds on
 * appLogoImage, which builds on paintAppLogo.
 */
#include "common/app_logo.h"

#include "common/theme.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace lirenna {

void paintAppLogo(QPainter& p, const QRectF& r)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor::fromRgba(AppTheme::accent));
    g.setColorAt(1, QColor::fromRgba(AppTheme::accentLight));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, r.width() * 0.25, r.width() * 0.25);
    p.setBrush(AppTheme::inkAt(235));
    // Shapes below are placed in tenths of the width. At side 256 one unit is 25.6 px, and the top
    // bar spans x 51.2 to 204.8.
    const qreal u = r.width() / 10.0;
    p.drawRoundedRect(QRectF(r.left() + 2 * u, r.top() + 5.2 * u, 6 * u, 1.3 * u), 0.6 * u, 0.6 * u);
    p.setBrush(AppTheme::inkAt(170));
    p.drawRoundedRect(QRectF(r.left() + 3 * u, r.top() + 7.2 * u, 4 * u, 1.3 * u), 0.6 * u, 0.6 * u);
    QPainterPath play;
    play.moveTo(r.left() + 4.2 * u, r.top() + 1.8 * u);
    play.lineTo(r.left() + 6.6 * u, r.top() + 3.1 * u);
    play.lineTo(r.left() + 4.2 * u, r.top() + 4.4 * u);
    play.closeSubpath();
    p.setBrush(AppTheme::inkAt(235));
    p.drawPath(play);
}

QImage appLogoImage(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so filling with transparent keeps the corners outside
    // the rounded tile clear.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintAppLogo(p, QRectF(0, 0, side, side));
    return image;
}

QIcon appIcon()
{
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(QPixmap::fromImage(appLogoImage(side)));
    }
    return icon;
}

} // namespace lirenna
