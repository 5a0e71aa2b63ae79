/*
 * Draws the timeline's line icons as vector figures and packs them into a QIcon. drawFigure only
 * issues strokes on a 24 × 24 grid. render sets up the pixmap, scale, pen and empty brush that
 * drawFigure relies on. timelineIcon renders each figure at device pixel ratios 1 and 2, once in
 * the given colour for the normal state and once faded for the disabled state.
 */
#include "features/timeline/timeline_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace lirenna {

namespace {

// Draws the figure on a 24 x 24 grid.
void drawFigure(QPainter& p, TimelineIcon kind)
{
    // Used by the kinds that need curves or closed shapes; kinds drawn from lines alone leave it
    // empty.
    QPainterPath path;
    switch (kind) {
    case TimelineIcon::split:
        p.drawEllipse(QPointF(6, 18), 3, 3);
        p.drawEllipse(QPointF(18, 18), 3, 3);
        p.drawLine(QPointF(8, 16), QPointF(17, 3));
        p.drawLine(QPointF(16, 16), QPointF(7, 3));
        break;
    case TimelineIcon::palette:
        path.moveTo(12, 3);
        path.cubicTo(4, 3, 2, 10, 3, 14);
        path.cubicTo(4, 19, 9, 21, 12, 21);
        path.cubicTo(14, 21, 14, 18, 13, 17);
        path.cubicTo(12, 15, 14, 14, 16, 14);
        path.cubicTo(20, 14, 21, 12, 21, 10);
        path.cubicTo(21, 6, 17, 3, 12, 3);
        p.drawPath(path);
        p.drawEllipse(QPointF(8, 10), 1.2, 1.2);
        p.drawEllipse(QPointF(12, 7), 1.2, 1.2);
        p.drawEllipse(QPointF(16, 9), 1.2, 1.2);
        break;
    case TimelineIcon::edit:
        path.moveTo(4, 20);
        path.lineTo(5, 15);
        path.lineTo(16, 4);
        path.lineTo(20, 8);
        path.lineTo(9, 19);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(14, 6), QPointF(18, 10));
        break;
    case TimelineIcon::duplicate:
        p.drawRoundedRect(QRectF(8, 8, 12, 12), 2, 2);
        // The back sheet is an open polyline that ends at x 5 and y 5, before the front rectangle
        // begins at 8, so the two outlines never cross.
        p.drawPolyline(QPolygonF({QPointF(16, 5), QPointF(16, 4), QPointF(4, 4), QPointF(4, 16), QPointF(5, 16)}));
        break;
    case TimelineIcon::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case TimelineIcon::setStart:
        p.drawLine(QPointF(6, 4), QPointF(6, 20));
        p.drawLine(QPointF(20, 12), QPointF(9, 12));
        p.drawPolyline(QPolygonF({QPointF(13, 8), QPointF(9, 12), QPointF(13, 16)}));
        break;
    case TimelineIcon::setEnd:
        p.drawLine(QPointF(18, 4), QPointF(18, 20));
        p.drawLine(QPointF(4, 12), QPointF(15, 12));
        p.drawPolyline(QPolygonF({QPointF(11, 8), QPointF(15, 12), QPointF(11, 16)}));
        break;
    case TimelineIcon::back:
        p.drawPolyline(QPolygonF({QPointF(15, 5), QPointF(8, 12), QPointF(15, 19)}));
        break;
    case TimelineIcon::forward:
        p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
        break;
    case TimelineIcon::zoomIn:
    // Both zoom kinds share the lens and the minus bar; only zoomIn adds the vertical bar that
    // makes a plus.
    case TimelineIcon::zoomOut:
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        p.drawLine(QPointF(7, 10), QPointF(13, 10));
        if (kind == TimelineIcon::zoomIn) {
            p.drawLine(QPointF(10, 7), QPointF(10, 13));
        }
        break;
    case TimelineIcon::fit:
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(3, 4), QPointF(7, 4)}));
        p.drawPolyline(QPolygonF({QPointF(17, 4), QPointF(21, 4), QPointF(21, 8)}));
        p.drawPolyline(QPolygonF({QPointF(21, 16), QPointF(21, 20), QPointF(17, 20)}));
        p.drawPolyline(QPolygonF({QPointF(7, 20), QPointF(3, 20), QPointF(3, 16)}));
        p.drawRect(QRectF(7, 9, 10, 6));
        break;
    case TimelineIcon::multiSelect:
        p.drawRoundedRect(QRectF(3, 3, 8, 8), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13, 13, 8, 8), 1.5, 1.5);
        p.drawPolyline(QPolygonF({QPointF(14.5, 7), QPointF(16.5, 9), QPointF(20.5, 4.5)}));
        p.drawPolyline(QPolygonF({QPointF(4.5, 17), QPointF(6.5, 19), QPointF(10.5, 14.5)}));
        break;
    case TimelineIcon::waveform:
        // Five vertical bars centred on y 12, each pair giving x and half height: the pair 12, 8.5
        // draws from y 3.5 to 20.5.
        for (const auto& [x, half] : {std::pair{4.0, 2.0}, {8.0, 6.0}, {12.0, 8.5}, {16.0, 4.5}, {20.0, 2.5}}) {
            p.drawLine(QPointF(x, 12 - half), QPointF(x, 12 + half));
        }
        break;
    case TimelineIcon::magnet:
        path.moveTo(6, 4);
        path.lineTo(6, 12);
        // The path already stands at (6, 12), where the arc starts at 180 degrees. The arc sweeps
        // through the bottom of the box to (18, 12) with no extra joining line.
        path.arcTo(QRectF(6, 6, 12, 12), 180, 180);
        path.lineTo(18, 4);
        p.drawPath(path);
        p.drawLine(QPointF(3.5, 8), QPointF(8.5, 8));
        p.drawLine(QPointF(15.5, 8), QPointF(20.5, 8));
        break;
    case TimelineIcon::add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case TimelineIcon::remove:
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(9, 3.5), QPointF(15, 3.5), QPointF(15, 6)}));
        path.moveTo(6, 6);
        path.lineTo(7, 20);
        path.lineTo(17, 20);
        path.lineTo(18, 6);
        p.drawPath(path);
        p.drawLine(QPointF(10, 10), QPointF(10, 16));
        p.drawLine(QPointF(14, 10), QPointF(14, 16));
        break;
    }
}

QPixmap render(TimelineIcon kind, const QColor& colour, int size, qreal dpr)
{
    // The pixmap holds size × dpr device pixels while painting stays in logical units. Its
    // contents start undefined, hence the transparent fill.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Maps the 24-unit grid onto the logical size: for 18 px the factor is 0.75, and the 2-unit
    // pen strokes 1.5 px.
    p.scale(size / 24.0, size / 24.0);
    p.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    drawFigure(p, kind);
    return pixmap;
}

} // namespace

QIcon timelineIcon(TimelineIcon kind, QColor colour, int size)
{
    QIcon icon;
    // The two ratios let QIcon pick a sharp pixmap on both ordinary and double-density screens.
    for (qreal dpr : {1.0, 2.0}) {
        icon.addPixmap(render(kind, colour, size, dpr), QIcon::Normal);
        QColor faded = colour;
        // setAlphaF replaces the colour's alpha rather than scaling it, so disabled icons draw at
        // 35 % opacity whatever alpha was passed in.
        faded.setAlphaF(0.35);
        icon.addPixmap(render(kind, faded, size, dpr), QIcon::Disabled);
    }
    return icon;
}

} // namespace lirenna
