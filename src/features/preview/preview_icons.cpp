/*
 * Paints the preview's control glyphs as filled vector shapes placed by fractions of a rectangle,
 * and wraps them in a QIcon engine so Qt can draw them at any size. GlyphEngine keeps one glyph
 * and colour, paints through paintPreviewGlyph, dims disabled icons and builds pixmaps by painting
 * onto a transparent one.
 */
#include "features/preview/preview_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace lirenna {

void paintPreviewGlyph(QPainter& p, const QRectF& r, PreviewGlyph glyph, QColor colour)
{
    // The pen, brush and antialiasing changed below are undone by the restore at the end, so the
    // caller's painter state is left as it was.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const double w = r.width();
    const double h = r.height();
    // Maps fractions of the rectangle to points: at(0.5, 0.5) is its centre, so a glyph scales
    // with the rectangle and stretches when it is not square.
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
        // Mirrors horizontally for the back glyphs: x(0.2) is 0.8, so one set of coordinates draws
        // both directions.
        const auto x = [&](double v) { return back ? 1.0 - v : v; };
        // Two chevrons: the first spans 0.2 to 0.5, the second 0.5 to 0.8, so the first one's tip
        // meets the second one's base.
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
        // The bar lies just past the triangle's tip: forward tip at 0.60 and bar from 0.64 to
        // 0.76; back is the mirror, tip at 0.40 and bar from 0.24 to 0.36.
        const double barLeft = back ? 1.0 - 0.76 : 0.64;
        p.drawRoundedRect(QRectF(at(barLeft, 0.25), at(barLeft + 0.12, 0.75)), 1, 1);
        break;
    }
    case PreviewGlyph::film: {
        // The outline is 7% of the width thick, but never thinner than one pixel.
        p.setPen(QPen(colour, std::max(1.0, w * 0.07)));
        p.setBrush(Qt::NoBrush);
        const QRectF body(at(0.12, 0.2), at(0.88, 0.8));
        p.drawRoundedRect(body, w * 0.06, w * 0.06);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (int i = 0; i < 4; ++i) {
            // Four holes centred at 0.22, 0.405, 0.59 and 0.775, each 0.08 wide, in a top and a
            // bottom row inside the outline.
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

class GlyphEngine final : public QIconEngine {
public:
    GlyphEngine(PreviewGlyph glyph, QColor colour) : _glyph(glyph), _colour(colour) { }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor c = _colour;
        if (mode == QIcon::Disabled) {
            // Only the local copy is dimmed to 40% opacity; the stored colour stays as it is for
            // the other modes.
            c.setAlphaF(0.4f);
        }
        paintPreviewGlyph(*painter, rect, _glyph, c);
    }
    QIconEngine* clone() const override { return new GlyphEngine(_glyph, _colour); }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // Filled transparent first, as a new pixmap's contents are undefined; only the glyph's
        // shapes are then opaque.
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

private:
    PreviewGlyph _glyph;
    QColor _colour;
};

} // namespace

QIcon previewIcon(PreviewGlyph glyph, QColor colour)
{
    return QIcon(new GlyphEngine(glyph, colour));
}

} // namespace lirenna
