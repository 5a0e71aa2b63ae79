/*
 * Draws a checkable button as a rounded track with a round knob. The track colour shows the
 * checked state, an outline shows focus, and the whole switch is dimmed when disabled.
 */
#include "features/style_editor/style_switch.h"

#include "common/theme.h"

#include <QPainter>

namespace lirenna {

StyleSwitch::StyleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StyleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        p.setOpacity(0.4);
    }
    // The track is inset 2 px at the sides and 4 px at the top and bottom. At the 44×26 size hint
    // it is 40×18 with radius 9, which gives a 14 px knob with a 2 px margin inside the track.
    const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
    const double radius = track.height() / 2;
    p.setPen(hasFocus() ? QPen(AppTheme::inkAt(180), 1.5) : Qt::NoPen);
    p.setBrush(isChecked() ? QColor::fromRgba(AppTheme::accent) : AppTheme::inkAt(50));
    p.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 4;
    // The knob sits at the end the switch points to, mirrored for right-to-left.
    const bool atEnd = isChecked() != (layoutDirection() == Qt::RightToLeft);
    const double x = atEnd ? track.right() - 2 - knob : track.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(AppTheme::ink));
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace lirenna
