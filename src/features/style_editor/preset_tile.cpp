/*
 * Paints a preset as a clickable tile: a rounded 64×48 card showing "Aa" in the preset's font,
 * weight and colours, with the preset's name centred under it. sizeHint reserves the card, a 4 px
 * gap and one line of name text, widened when the name is wider than the card. setName keeps the
 * text, tooltip and accessible name together and requests a new layout, because the width follows
 * the name.
 */
#include "features/style_editor/preset_tile.h"

#include "common/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace lirenna {

namespace {

QColor toQColor(Color c)
{
    // The alpha is kept, so translucent preset colours are drawn translucent.
    return QColor(c.red(), c.green(), c.blue(), c.alpha());
}

} // namespace

PresetTile::PresetTile(const StylePreset& preset, QWidget* parent) : QAbstractButton(parent), _preset(preset)
{
    // The preset's id gives each tile its own object name.
    setObjectName(QStringLiteral("preset-") + preset.id);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void PresetTile::setName(const QString& name)
{
    setText(name);
    setToolTip(name);
    setAccessibleName(name);
    // updateGeometry is needed because sizeHint depends on the width of the new name.
    updateGeometry();
    update();
}

QSize PresetTile::sizeHint() const
{
    // Room for a name in any language: fallback fonts (Arabic, CJK) stand taller than the widget's own
    // font, and the strip's height is fixed before the language can change.
    const int nameHeight =
        std::max(fontMetrics().height(), fontMetrics().boundingRect(QStringLiteral("Ag كلاسيكي 日本")).height());
    // As wide as the name, so that a long one ("Dunkler Kasten") is read whole.
    const int nameWidth = fontMetrics().horizontalAdvance(text()) + 4;
    return {std::max(tileWidth, nameWidth), tileHeight + 4 + nameHeight};
}

void PresetTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        p.setOpacity(0.4);
    }
    // The card is centred in the widget's width. The half-pixel offset and the size reduced by one
    // put the 1 px border on whole pixels instead of blurring it across two.
    const QRectF tile((width() - tileWidth) / 2 + 0.5, 0.5, tileWidth - 1, tileHeight - 1);
    // The border is 2 px in the accent colour while the tile has focus, otherwise 1 px of faint
    // ink.
    p.setPen(QPen(hasFocus() ? QColor::fromRgba(AppTheme::accent) : AppTheme::inkAt(30), hasFocus() ? 2 : 1));
    p.setBrush(QColor::fromRgba(AppTheme::raised));
    p.drawRoundedRect(tile, 10, 10);

    QFont f = font();
    f.setPixelSize(22);
    f.setWeight(_preset.bold ? QFont::Black : QFont::Medium);
    if (_preset.fontName) {
        f.setFamily(*_preset.fontName);
    }
    const QString sample = QStringLiteral("Aa");
    const QFontMetricsF fm(f);
    const double textWidth = fm.horizontalAdvance(sample);
    // The baseline is placed so the midpoint between ascent and descent lands on the card's
    // centre, which centres the glyphs vertically whatever the font.
    const QPointF base(tile.center().x() - textWidth / 2, tile.center().y() + (fm.ascent() - fm.descent()) / 2);
    QPainterPath path;
    path.addText(base, f, sample);

    if (_preset.box) {
        // A box preset draws a rounded block in its outline colour, 7 px beyond the glyphs on each
        // side and 5 px above and below, instead of a shadow and outline.
        const QRectF block = path.boundingRect().adjusted(-7, -5, 7, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(_preset.outlineColour));
        p.drawRoundedRect(block, 4, 4);
    } else {
        if (_preset.shadow > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(toQColor(_preset.backColour));
            // The shadow is the glyph path moved right and down by the shadow value, filled with
            // the back colour under everything else.
            p.drawPath(path.translated(_preset.shadow, _preset.shadow));
        }
        if (_preset.outline > 0) {
            // The outline's pen is clamped to 1–4 and then scaled by 1.5: an outline of 0.5 draws
            // 1.5 px, and 10 draws 6 px. The fill drawn afterwards covers the pen's inner half.
            const double width = std::clamp(_preset.outline, 1.0, 4.0) * 1.5;
            p.setPen(QPen(toQColor(_preset.outlineColour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(_preset.primaryColour));
    // The fill is drawn last so it sits on top of the shadow, outline or box.
    p.drawPath(path);

    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    const QRect nameRect(0, tileHeight + 4, width(), height() - tileHeight - 4);
    // A name wider than the widget is cut with an ellipsis at the end.
    p.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop,
               fontMetrics().elidedText(text(), Qt::ElideRight, nameRect.width()));
}

} // namespace lirenna
