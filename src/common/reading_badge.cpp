/*
 * Paints the badge for a line that breaks a reading rule: a triangle with an exclamation mark for
 * a warning, a disc with a cross for an excess, and nothing for ok. paintReadingBadge keeps a
 * static table of rendered images keyed by level, pixel side and device pixel ratio. drawBadge
 * runs only when a key is missing, and the cached image is then drawn centred in the box.
 */
#include "common/reading_badge.h"

#include "common/theme.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace lirenna {

namespace {

void drawBadge(QPainter& painter, const QRectF& box, ReadingLevel level)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The badge fills the largest square centred in box, so a non-square box never distorts it; a
    // 20 × 14 box gives a 14-unit square starting 3 units in.
    const double side = std::min(box.width(), box.height());
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    const QColor dark = QColor::fromRgba(AppTheme::shade);
    // The mark's pen grows with the badge but is never thinner than 1.5; at side 14 it is 14 / 8 =
    // 1.75.
    QPen mark(dark, std::max(1.5, side / 8), Qt::SolidLine, Qt::RoundCap);
    if (level == ReadingLevel::over) {
        painter.setPen(QPen(dark, 1));
        painter.setBrush(QColor::fromRgba(AppTheme::danger));
        painter.drawEllipse(square);
        // A cross in the middle third.
        const QRectF c = square.adjusted(side * 0.32, side * 0.32, -side * 0.32, -side * 0.32);
        mark.setColor(QColor::fromRgba(AppTheme::ink));
        painter.setPen(mark);
        painter.drawLine(c.topLeft(), c.bottomRight());
        painter.drawLine(c.topRight(), c.bottomLeft());
    } else {
        QPainterPath triangle;
        triangle.moveTo(square.center().x(), square.top());
        triangle.lineTo(square.right(), square.bottom());
        triangle.lineTo(square.left(), square.bottom());
        triangle.closeSubpath();
        painter.setPen(QPen(dark, 1));
        painter.setBrush(QColor::fromRgba(AppTheme::warning));
        painter.drawPath(triangle);
        // "!" as a stroke and a dot.
        painter.setPen(mark);
        const double x = square.center().x();
        painter.drawLine(QPointF(x, square.top() + side * 0.38), QPointF(x, square.top() + side * 0.66));
        painter.drawPoint(QPointF(x, square.top() + side * 0.82));
    }
    painter.restore();
}

} // namespace

void paintReadingBadge(QPainter& painter, const QRectF& box, ReadingLevel level)
{
    if (level == ReadingLevel::ok) {
        return;
    }
    // Drawn once per level, size and pixel ratio, then only placed: a list repaint
    // places a dozen of them.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int side = qRound(std::min(box.width(), box.height()));
    if (side <= 0) {
        return;
    }
    // Level sits above bit 48, side from bit 16 and the ratio times 100 in the low bits; side 14
    // at ratio 1.5 stores 14 and 150.
    const quint64 key = (quint64(level) << 48) | (quint64(side) << 16) | quint64(qRound(dpr * 100));
    static QHash<quint64, QImage> pictures;
    auto it = pictures.find(key);
    if (it == pictures.end()) {
        // The image has side × dpr device pixels, but with its ratio set it paints as side logical
        // units and stays sharp.
        QImage picture(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        drawBadge(p, QRectF(0, 0, side, side), level);
        p.end();
        it = pictures.insert(key, picture);
    }
    painter.drawImage(QPointF(box.center().x() - side / 2.0, box.center().y() - side / 2.0), *it);
}

} // namespace lirenna
