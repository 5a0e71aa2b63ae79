/*
 * Draws the program's icons with QPainter figures rather than image files. makeIcon covers general
 * 24-unit figures with a faded disabled copy, and symbolIcon and radioIcon draw text symbols and
 * radio marks. Preview glyphs go through an icon engine that repaints at whatever size is asked.
 * Style-sheet icons are drawn in units of their size, and timeline tool figures in a 24-unit grid.
 * Most raster icons are rendered at scale 1 and 2 and tagged with that device pixel ratio so QIcon
 * can pick the sharper one on high-density screens.
 */
#include "common/icons.h"

#include <QFont>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>

namespace lirenna {

// ---- The program's icons ----------------------------------------------------

namespace {

// Draws one icon in a 24 × 24 box.
void drawAppIcon(QPainter& p, IconKind kind, const QColor& color)
{
    // Every figure starts with a 2-unit round-capped pen on the 24-unit grid. Cases that fill set
    // their own brush, and the caller's scale turns units into pixels.
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case IconKind::undo:
    case IconKind::redo: {
        // Redo is undo mirrored: translating by 24 and scaling x by -1 maps x to 24 - x, so the
        // arrow head at x 5 lands at 19. Save and restore keep the flip from leaking into later
        // drawing.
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
        // The brush is set after the frame, so the frame stays hollow and only the triangle is
        // filled.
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
        // With no pen the dots are exactly their 1.8 radius, not enlarged by the stroke.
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
        // With the 2-unit round cap, a single point draws as a dot.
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
    // px is size times scale, and scaling the painter by px / 24 maps the grid onto it. For size
    // 16 at scale 2 that is 32 px and a factor of about 1.333.
    for (int scale : {1, 2}) {
        const int px = size * scale;
        QPixmap pixmap(px, px);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(px / 24.0, px / 24.0);
        drawAppIcon(p, kind, color);
        // Ending the painter before the pixmap is tagged and copied into the icon makes sure all
        // drawing is finished.
        p.end();
        // The ratio lets QIcon treat the 2× pixmap as the same logical size as the 1× one.
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
        // The disabled copy is the same figure at 30% alpha. Because it is registered under
        // QIcon::Disabled, a disabled control shows it instead of a greyed version generated from
        // the normal pixmap.
        QColor disabled = color;
        disabled.setAlphaF(0.3);
        QPixmap off(px, px);
        off.fill(Qt::transparent);
        QPainter q(&off);
        q.setRenderHint(QPainter::Antialiasing);
        q.scale(px / 24.0, px / 24.0);
        drawAppIcon(q, kind, disabled);
        q.end();
        off.setDevicePixelRatio(scale);
        icon.addPixmap(off, QIcon::Disabled);
    }
    return icon;
}

QIcon symbolIcon(const QString& symbol, const QColor& color, bool bold, bool strike)
{
    // A single 36-px pixmap with no 2× copy. Symbols longer than one character use 20 px type
    // instead of 26 so they fit; size() counts UTF-16 units.
    const int size = 36;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f;
    f.setPixelSize(symbol.size() > 1 ? 20 : 26);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, symbol);
    if (strike) {
        p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
        // The stroke runs diagonally from (7, 29) to (29, 7), 7 px in from the corners.
        p.drawLine(QPointF(7, size - 7), QPointF(size - 7, 7));
    }
    p.end();
    return QIcon(pixmap);
}

QIcon radioIcon(bool checked)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        const int size = 20 * scale;
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = checked ? QColor::fromRgba(AppTheme::accent) : AppTheme::inkAt(150);
        p.setPen(QPen(color, 2.0 * scale));
        p.setBrush(Qt::NoBrush);
        // The radius leaves room for the stroke. At scale 1, r = 10 - 2 = 8, so the 2-px pen
        // reaches 9 from the centre and the checked dot has radius 4.
        const qreal r = size / 2.0 - 2.0 * scale;
        p.drawEllipse(QPointF(size / 2.0, size / 2.0), r, r);
        if (checked) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QPointF(size / 2.0, size / 2.0), r * 0.5, r * 0.5);
        }
        p.end();
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

// ---- The preview's controls -------------------------------------------------

void paintPreviewGlyph(QPainter& p, const QRectF& r, PreviewGlyph glyph, QColor color)
{
    // Saving and restoring keeps the pen, brush and hint changes from reaching the caller's
    // painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const double w = r.width();
    const double h = r.height();
    // Maps fractions of r to points, so glyphs follow any rectangle and a non-square one stretches
    // them.
    const auto at = [&](double x, double y) { return QPointF(r.left() + x * w, r.top() + y * h); };
    switch (glyph) {
    case PreviewGlyph::play: {
        QPainterPath path;
        path.moveTo(at(0.3, 0.2));
        path.lineTo(at(0.8, 0.5));
        path.lineTo(at(0.3, 0.8));
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case PreviewGlyph::pause:
        p.drawRoundedRect(QRectF(at(0.27, 0.2), at(0.43, 0.8)), 1, 1);
        p.drawRoundedRect(QRectF(at(0.57, 0.2), at(0.73, 0.8)), 1, 1);
        break;
    case PreviewGlyph::back:
    case PreviewGlyph::forward: {
        const bool back = glyph == PreviewGlyph::back;
        // Back mirrors every x as 1 - v, so one set of forward coordinates draws both directions.
        // The two triangles are offset by 0.3, so the second starts at 0.5 where the first one's
        // tip is.
        const auto x = [&](double v) { return back ? 1.0 - v : v; };
        for (double offset : {0.0, 0.3}) {
            QPainterPath path;
            path.moveTo(at(x(0.2 + offset), 0.25));
            path.lineTo(at(x(0.5 + offset), 0.5));
            path.lineTo(at(x(0.2 + offset), 0.75));
            path.closeSubpath();
            p.drawPath(path);
        }
        break;
    }
    case PreviewGlyph::frameBack:
    case PreviewGlyph::frameForward: {
        // One step: a triangle against a bar.
        const bool back = glyph == PreviewGlyph::frameBack;
        const auto x = [&](double v) { return back ? 1.0 - v : v; };
        QPainterPath path;
        path.moveTo(at(x(0.24), 0.25));
        path.lineTo(at(x(0.60), 0.5));
        path.lineTo(at(x(0.24), 0.75));
        path.closeSubpath();
        p.drawPath(path);
        // The bar is computed directly because a rectangle needs its left edge first. Forward puts
        // it at 0.64 to 0.76, and back at the mirrored 0.24 to 0.36.
        const double barLeft = back ? 1.0 - 0.76 : 0.64;
        p.drawRoundedRect(QRectF(at(barLeft, 0.25), at(barLeft + 0.12, 0.75)), 1, 1);
        break;
    }
    case PreviewGlyph::film: {
        // The outline pen is 7% of the width but at least 1 px, e.g. 1.68 at width 24.
        p.setPen(QPen(color, std::max(1.0, w * 0.07)));
        p.setBrush(Qt::NoBrush);
        const QRectF body(at(0.12, 0.2), at(0.88, 0.8));
        p.drawRoundedRect(body, w * 0.06, w * 0.06);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (int i = 0; i < 4; ++i) {
            // Four holes along each edge, centred at 0.22, 0.405, 0.59 and 0.775, each 0.08 wide.
            const double cx = 0.22 + i * 0.185;
            p.drawRect(QRectF(at(cx - 0.04, 0.26), at(cx + 0.04, 0.34)));
            p.drawRect(QRectF(at(cx - 0.04, 0.66), at(cx + 0.04, 0.74)));
        }
        break;
    }
    }
    p.restore();
}

namespace {

// QIcon asks this engine to paint at the exact requested size, so preview glyphs need no prebuilt
// pixmaps. The disabled mode lowers alpha to 0.4.
class GlyphEngine final : public QIconEngine {
public:
    GlyphEngine(PreviewGlyph glyph, QColor color) : _glyph(glyph), _color(color) { }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor c = _color;
        if (mode == QIcon::Disabled) {
            c.setAlphaF(0.4f);
        }
        paintPreviewGlyph(*painter, rect, _glyph, c);
    }
    // A clone must carry all state, and the glyph and color are the only fields.
    QIconEngine* clone() const override { return new GlyphEngine(_glyph, _color); }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // Renders into a transparent pixmap of exactly the requested size by reusing paint.
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

private:
    PreviewGlyph _glyph;
    QColor _color;
};

} // namespace

QIcon previewIcon(PreviewGlyph glyph, QColor color)
{
    // QIcon takes ownership of the engine passed here.
    return QIcon(new GlyphEngine(glyph, color));
}

// ---- The style sheet's icons ------------------------------------------------

namespace StyleIcons {

namespace {

// The callback draws in logical units from 0 to size. Scaling the painter by 1 or 2 yields the 2×
// pixmap, which is then tagged with its ratio.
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
        p.end();
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

void letter(QPainter& p, double s, const QString& text, bool bold, bool italic, QColor color)
{
    QFont f = p.font();
    // The letter is 72% of the icon size, truncated to whole pixels, e.g. 11 px at size 16.
    f.setPixelSize(static_cast<int>(s * 0.72));
    f.setBold(bold);
    f.setItalic(italic);
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, text);
}

} // namespace

QIcon icon(Kind kind, QColor c, int size)
{
    return painted(size, [kind, c](QPainter& p, double s) {
        // The stroke is a tenth of the size, e.g. 1.6 at size 16.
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
            p.setBrush(c);
            p.setPen(Qt::NoPen);
            p.drawPath(tri);
            // The triangle is filled with the pen off, then the exclamation mark is stroked in a
            // second color so it shows against the fill.
            p.setPen(QPen(AppTheme::shadeAt(230), s / 9.0, Qt::SolidLine, Qt::RoundCap));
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
            p.drawLine(QPointF(s * 0.25, s * 0.92), QPointF(s * 0.75, s * 0.92));
            break;
        case Kind::strikeOut:
            letter(p, s, QStringLiteral("S"), false, false, c);
            p.drawLine(QPointF(s * 0.18, s * 0.52), QPointF(s * 0.82, s * 0.52));
            break;
        case Kind::importFont:
            p.drawLine(QPointF(s / 2, s * 0.12), QPointF(s / 2, s * 0.62));
            p.drawLine(QPointF(s * 0.3, s * 0.44), QPointF(s / 2, s * 0.64));
            p.drawLine(QPointF(s * 0.7, s * 0.44), QPointF(s / 2, s * 0.64));
            p.drawLine(QPointF(s * 0.16, s * 0.86), QPointF(s * 0.84, s * 0.86));
            break;
        }
    });
}

QIcon alignmentArrow(int alignment, QColor c, int size)
{
    return painted(size, [alignment, c](QPainter& p, double s) {
        // Alignment follows keypad order: 1 to 3 is the bottom row, 4 to 6 the middle and 7 to 9
        // the top, with the column from (alignment - 1) % 3. For example, 9 gives column 2 and row
        // 0, an arrow to the top right, while 5 gives the centre dot.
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
        // Normalising makes diagonal arrows as long as straight ones. For 9, dx is 1 and dy is -1,
        // len is about 1.414 and dir is about (0.707, -0.707).
        const double len = std::hypot(dx, dy);
        const QPointF dir(dx / len, dy / len);
        // The shaft runs from 0.3 s behind the centre to 0.36 s ahead, so the arrow sits slightly
        // toward the edge it points at.
        const QPointF tip = mid + dir * (s * 0.36);
        const QPointF tail = mid - dir * (s * 0.3);
        p.drawLine(tail, tip);
        // Each head stroke goes back 0.22 s along dir and 0.18 s to one side along the
        // perpendicular normal.
        const QPointF normal(-dir.y(), dir.x());
        p.drawLine(tip, tip - dir * (s * 0.22) + normal * (s * 0.18));
        p.drawLine(tip, tip - dir * (s * 0.22) - normal * (s * 0.18));
    });
}

} // namespace StyleIcons

// ---- The timeline's tool row -------------------------------------------------

namespace {

// Draws the figure on a 24 x 24 grid.
void drawFigure(QPainter& p, TimelineIcon kind)
{
    // Draws with the caller's pen and brush: renderTimelineIcon sets a 2-unit round pen and no
    // brush, so every figure, even the small palette dots, is an outline. The path is declared
    // before the switch so cases without braces can use it; palette, edit, magnet and remove each
    // build and draw it within their own case.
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
        // The back sheet is an open polyline whose ends stop short of the front square, so the two
        // outlines never cross.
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
        // Each pair is an x position and a half height about y 12, e.g. the bar at x 12 spans y
        // 3.5 to 20.5.
        for (const auto& [x, half] : {std::pair{4.0, 2.0}, {8.0, 6.0}, {12.0, 8.5}, {16.0, 4.5}, {20.0, 2.5}}) {
            p.drawLine(QPointF(x, 12 - half), QPointF(x, 12 + half));
        }
        break;
    case TimelineIcon::magnet:
        path.moveTo(6, 4);
        path.lineTo(6, 12);
        // The arc sweeps 180 degrees from the left side, joining the left leg at (6, 12) to the
        // right one at (18, 12) through the bottom point (12, 18).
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

QPixmap renderTimelineIcon(TimelineIcon kind, const QColor& color, int size, qreal dpr)
{
    // The pixmap is size × dpr device pixels tagged with dpr, so the painter works in logical
    // units and only size / 24 is needed to map the grid. At size 20 and dpr 2 that is 40 px and a
    // factor of about 0.833.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(size / 24.0, size / 24.0);
    // The pen width is in grid units, so the stroke is 2 × size / 24 logical pixels, exactly 2 at
    // size 24.
    p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    drawFigure(p, kind);
    return pixmap;
}

} // namespace

QIcon timelineIcon(TimelineIcon kind, QColor color, int size)
{
    QIcon icon;
    // Each ratio gets a normal pixmap and a separately rendered copy at 35% alpha for
    // QIcon::Disabled.
    for (qreal dpr : {1.0, 2.0}) {
        icon.addPixmap(renderTimelineIcon(kind, color, size, dpr), QIcon::Normal);
        QColor faded = color;
        faded.setAlphaF(0.35);
        icon.addPixmap(renderTimelineIcon(kind, faded, size, dpr), QIcon::Disabled);
    }
    return icon;
}

} // namespace lirenna
