#include "common/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace lirenna {

namespace {

// Draws one icon in a 24 × 24 box.
void draw(QPainter& p, IconKind kind, const QColor& color)
{
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case IconKind::undo:
    case IconKind::redo: {
        p.save();
        if (kind == IconKind::redo) {
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        QPainterPath path;
        path.moveTo(5, 10);
        path.lineTo(15, 10);
        path.cubicTo(22, 10, 22, 19, 15, 19);
        path.lineTo(9, 19);
        p.drawPath(path);
        p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(5, 10), QPointF(9, 14)}));
        p.restore();
        break;
    }
    case IconKind::add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case IconKind::movie:
        p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        p.setBrush(color);
        p.drawPolygon(QPolygonF({QPointF(10, 9), QPointF(15, 12), QPointF(10, 15)}));
        break;
    case IconKind::video:
        p.drawRoundedRect(QRectF(3, 7, 12, 10), 2, 2);
        p.drawPolygon(QPolygonF({QPointF(15, 11), QPointF(21, 7.5), QPointF(21, 16.5), QPointF(15, 13)}));
        break;
    case IconKind::upload:
    case IconKind::download:
        p.drawLine(QPointF(5, 19), QPointF(19, 19));
        p.drawLine(QPointF(12, 4), QPointF(12, 15));
        if (kind == IconKind::upload) {
            p.drawPolyline(QPolygonF({QPointF(7, 9), QPointF(12, 4), QPointF(17, 9)}));
        } else {
            p.drawPolyline(QPolygonF({QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)}));
        }
        break;
    case IconKind::save:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
        p.drawRect(QRectF(8, 4, 8, 5));
        p.drawRect(QRectF(8, 13, 8, 7));
        break;
    case IconKind::more:
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        for (int y : {6, 12, 18}) {
            p.drawEllipse(QPointF(12, y), 1.8, 1.8);
        }
        break;
    case IconKind::play:
        p.setBrush(color);
        p.drawPolygon(QPolygonF({QPointF(8, 5), QPointF(19, 12), QPointF(8, 19)}));
        break;
    case IconKind::pause:
        p.setBrush(color);
        p.drawRect(QRectF(7, 5, 3, 14));
        p.drawRect(QRectF(14, 5, 3, 14));
        break;
    case IconKind::warning:
        p.drawPolygon(QPolygonF({QPointF(12, 3.5), QPointF(21.5, 20), QPointF(2.5, 20)}));
        p.drawLine(QPointF(12, 10), QPointF(12, 14));
        p.drawPoint(QPointF(12, 17));
        break;
    case IconKind::edit:
        p.drawPolygon(QPolygonF({QPointF(5, 19), QPointF(6, 15), QPointF(16, 5), QPointF(19, 8), QPointF(9, 18)}));
        break;
    case IconKind::dragHandle:
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        for (int y : {7, 12, 17}) {
            p.drawEllipse(QPointF(9, y), 1.5, 1.5);
            p.drawEllipse(QPointF(15, y), 1.5, 1.5);
        }
        break;
    case IconKind::selectAll:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 3, 3);
        p.drawPolyline(QPolygonF({QPointF(8, 12), QPointF(11, 15), QPointF(16, 9)}));
        break;
    case IconKind::trash:
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        p.drawLine(QPointF(10, 4), QPointF(14, 4));
        p.drawPolygon(QPolygonF({QPointF(6, 7), QPointF(7, 20), QPointF(17, 20), QPointF(18, 7)}));
        break;
    case IconKind::close:
        p.drawLine(QPointF(7, 7), QPointF(17, 17));
        p.drawLine(QPointF(17, 7), QPointF(7, 17));
        break;
    case IconKind::sparkle: {
        QPainterPath star;
        star.moveTo(12, 3);
        star.quadTo(13, 11, 21, 12);
        star.quadTo(13, 13, 12, 21);
        star.quadTo(11, 13, 3, 12);
        star.quadTo(11, 11, 12, 3);
        p.setBrush(color);
        p.drawPath(star);
        break;
    }
    case IconKind::subtitles:
        p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        p.drawLine(QPointF(7, 12), QPointF(12, 12));
        p.drawLine(QPointF(14, 12), QPointF(17, 12));
        p.drawLine(QPointF(7, 15.5), QPointF(17, 15.5));
        break;
    case IconKind::timeline:
        p.drawLine(QPointF(3, 19), QPointF(21, 19));
        p.drawRoundedRect(QRectF(4, 6, 8, 4), 1, 1);
        p.drawRoundedRect(QRectF(10, 12, 10, 4), 1, 1);
        break;
    case IconKind::palette:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.setBrush(color);
        p.drawEllipse(QPointF(8, 10), 1.3, 1.3);
        p.drawEllipse(QPointF(12, 7), 1.3, 1.3);
        p.drawEllipse(QPointF(16, 10), 1.3, 1.3);
        break;
    case IconKind::preview:
        p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        p.drawLine(QPointF(7, 16), QPointF(17, 16));
        break;
    case IconKind::clock:
        p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
        p.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(12, 12), QPointF(15.5, 14)}));
        break;
    }
}

} // namespace

QIcon makeIcon(IconKind kind, QColor color, int size)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        const int px = size * scale;
        QPixmap pixmap(px, px);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(px / 24.0, px / 24.0);
        draw(p, kind, color);
        p.end();
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
        QColor disabled = color;
        disabled.setAlphaF(0.3);
        QPixmap off(px, px);
        off.fill(Qt::transparent);
        QPainter q(&off);
        q.setRenderHint(QPainter::Antialiasing);
        q.scale(px / 24.0, px / 24.0);
        draw(q, kind, disabled);
        q.end();
        off.setDevicePixelRatio(scale);
        icon.addPixmap(off, QIcon::Disabled);
    }
    return icon;
}

} // namespace lirenna
