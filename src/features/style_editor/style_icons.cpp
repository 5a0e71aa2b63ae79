/*
 * Paints the style editor's small icons in code with QPainter instead of loading image files. Both
 * public functions hand a drawing lambda to painted, which runs it at 1x and at 2x into
 * transparent pixmaps and gathers them in one QIcon. Each shape is therefore written once, in
 * logical units of a size-by-size square. icon picks a shape by Kind in the given colour, and
 * alignmentArrow turns a keypad-style alignment number into an arrow direction.
 */
#include "features/style_editor/style_icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>

namespace lirenna::StyleIcons {

namespace {

// Runs paint at scale 1 and 2. The painter is scaled so paint always draws in 0..size logical
// units, and the device pixel ratio lets QIcon use the 2x pixmap on high-density screens. Nothing
// is cached, so every call paints anew.
QIcon painted(int size, const std::function<void(QPainter&, double)>& paint)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        paint(p, size);
        // Painting must be finished before the pixmap is tagged with its ratio and handed to the
        // icon.
        p.end();
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Centres one glyph in the s-by-s square at 72% of its height, truncated: at the default 18 that
// is 12.96, so 12 pixels. Setting the pen from a colour replaces the wide round pen with a plain
// one-pixel pen, so lines drawn after the letter in the same icon are thin.
void letter(QPainter& p, double s, const QString& text, bool bold, bool italic, QColor colour)
{
    QFont f = p.font();
    f.setPixelSize(static_cast<int>(s * 0.72));
    f.setBold(bold);
    f.setItalic(italic);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, text);
}

} // namespace

QIcon icon(Kind kind, QColor c, int size)
{
    return painted(size, [kind, c](QPainter& p, double s) {
        // Stroke width scales with the icon: 1.8 pixels at the default size of 18.
        QPen pen(c, s / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QPointF mid(s / 2, s / 2);
        switch (kind) {
        case Kind::info:
            p.drawEllipse(mid, s * 0.42, s * 0.42);
            p.drawLine(QPointF(s / 2, s * 0.44), QPointF(s / 2, s * 0.72));
            p.setBrush(c);
            p.drawEllipse(QPointF(s / 2, s * 0.3), s * 0.04, s * 0.04);
            break;
        case Kind::warning: {
            QPainterPath tri;
            tri.moveTo(s / 2, s * 0.08);
            tri.lineTo(s * 0.94, s * 0.88);
            tri.lineTo(s * 0.06, s * 0.88);
            tri.closeSubpath();
            // The triangle is filled with no outline. The exclamation mark is then stroked in
            // near-opaque black, so it shows on whatever colour c is, and the round cap turns
            // drawPoint into a dot as wide as the pen.
            p.setBrush(c);
            p.setPen(Qt::NoPen);
            p.drawPath(tri);
            p.setPen(QPen(QColor(0, 0, 0, 230), s / 9.0, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(s / 2, s * 0.36), QPointF(s / 2, s * 0.6));
            p.drawPoint(QPointF(s / 2, s * 0.75));
            break;
        }
        case Kind::plus:
            p.drawLine(QPointF(s / 2, s * 0.2), QPointF(s / 2, s * 0.8));
            p.drawLine(QPointF(s * 0.2, s / 2), QPointF(s * 0.8, s / 2));
            break;
        case Kind::sparkle: {
            QPainterPath star;
            // Four quadratic curves run between the top, right, bottom and left tips with their
            // control points near the centre, so the sides bend inward into a four-pointed star;
            // the small circle at upper right is a second sparkle.
            star.moveTo(s * 0.45, s * 0.08);
            star.quadTo(s * 0.5, s * 0.5, s * 0.82, s * 0.5);
            star.quadTo(s * 0.5, s * 0.5, s * 0.45, s * 0.92);
            star.quadTo(s * 0.4, s * 0.5, s * 0.08, s * 0.5);
            star.quadTo(s * 0.4, s * 0.5, s * 0.45, s * 0.08);
            p.setBrush(c);
            p.drawPath(star);
            p.drawEllipse(QPointF(s * 0.8, s * 0.2), s * 0.06, s * 0.06);
            break;
        }
        case Kind::pipette:
            // A shaft from lower left, a filled bulb at upper right and a crossbar across the
            // shaft just below the bulb.
            p.drawLine(QPointF(s * 0.22, s * 0.78), QPointF(s * 0.62, s * 0.38));
            p.setBrush(c);
            p.drawEllipse(QPointF(s * 0.7, s * 0.3), s * 0.13, s * 0.13);
            p.drawLine(QPointF(s * 0.5, s * 0.28), QPointF(s * 0.72, s * 0.5));
            break;
        case Kind::bold:
            letter(p, s, QStringLiteral("B"), true, false, c);
            break;
        case Kind::italic:
            letter(p, s, QStringLiteral("I"), false, true, c);
            break;
        case Kind::underline:
            letter(p, s, QStringLiteral("U"), false, false, c);
            // Drawn with the thin pen that letter left behind, just under the glyph.
            p.drawLine(QPointF(s * 0.25, s * 0.92), QPointF(s * 0.75, s * 0.92));
            break;
        case Kind::strikeOut:
            letter(p, s, QStringLiteral("S"), false, false, c);
            p.drawLine(QPointF(s * 0.18, s * 0.52), QPointF(s * 0.82, s * 0.52));
            break;
        case Kind::importFont:
            // A downward arrow onto a base line.
            p.drawLine(QPointF(s / 2, s * 0.12), QPointF(s / 2, s * 0.62));
            p.drawLine(QPointF(s * 0.3, s * 0.44), QPointF(s / 2, s * 0.64));
            p.drawLine(QPointF(s * 0.7, s * 0.44), QPointF(s / 2, s * 0.64));
            p.drawLine(QPointF(s * 0.16, s * 0.86), QPointF(s * 0.84, s * 0.86));
            break;
        }
    });
}

// Expects the keypad layout, 1 to 9 with 7-8-9 on top and 1-2-3 at the bottom, and y grows
// downward, so the top row gives dy = -1. For example, 9 gives col 2 and row 0, so dx 1 and dy -1;
// hypot normalises that to about (0.71, -0.71), and at size 18 the tip lands near (13.6, 4.4). 5
// gives dx = dy = 0 and is drawn as a dot, which also keeps len from being zero below.
QIcon alignmentArrow(int alignment, QColor c, int size)
{
    return painted(size, [alignment, c](QPainter& p, double s) {
        const int col = (alignment - 1) % 3; // 0 left, 1 centre, 2 right
        const int row = alignment >= 7 ? 0 : alignment >= 4 ? 1 : 2; // 0 top
        const double dx = col - 1;
        const double dy = row - 1;
        const QPointF mid(s / 2, s / 2);
        p.setPen(QPen(c, s / 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (dx == 0 && dy == 0) {
            p.setBrush(c);
            p.drawEllipse(mid, s * 0.14, s * 0.14);
            return;
        }
        const double len = std::hypot(dx, dy);
        const QPointF dir(dx / len, dy / len);
        const QPointF tip = mid + dir * (s * 0.36);
        const QPointF tail = mid - dir * (s * 0.3);
        p.drawLine(tail, tip);
        // The two head strokes go back 0.22 s along the shaft and out 0.18 s to each side along
        // the perpendicular.
        const QPointF normal(-dir.y(), dir.x());
        p.drawLine(tip, tip - dir * (s * 0.22) + normal * (s * 0.18));
        p.drawLine(tip, tip - dir * (s * 0.22) - normal * (s * 0.18));
    });
}

} // namespace lirenna::StyleIcons
