/*
 * Runs a one-shot colour pick over a window. start creates an overlay as a child of the top-level
 * window, grabs that window's image, covers it and takes the keyboard. Mouse moves store the
 * pointer and repaint a preview ring using the colour colorAt reads from the frozen image. A left
 * click, any other button, or Escape all lead to finish. finish runs once, passes a colour only
 * for a left click, and closes the overlay, which then deletes itself.
 */
#include "features/style_editor/eyedropper.h"

#include "common/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace lirenna {

Eyedropper* Eyedropper::start(QWidget* from, std::function<void(Color)> onPicked)
{
    // The parent is the top-level window, not from, so the overlay's geometry (the window's rect)
    // covers the whole window whichever widget started the pick.
    QWidget* window = from->window();
    auto* dropper = new Eyedropper(window, std::move(onPicked));
    dropper->show();
    dropper->raise();
    dropper->setFocus(Qt::OtherFocusReason);
    // Until finish releases it, every key goes to the overlay, so Escape ends the pick even if
    // another widget had the focus.
    dropper->grabKeyboard();
    return dropper;
}

Eyedropper::Eyedropper(QWidget* window, std::function<void(Color)> onPicked)
    : QWidget(window)
    , _capture(window->grab().toImage())
    , _onPicked(std::move(onPicked))
{
    setObjectName(QStringLiteral("eyedropper-overlay"));
    // This makes the close() in finish delete the overlay, so the pointer start returned must not
    // be used after a pick ends.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setGeometry(window->rect());
}

QIcon Eyedropper::icon(QColor color, int size)
{
    // The pixmap is drawn at twice the requested size and marked with a device pixel ratio of 2,
    // so it stays sharp on dense screens; size 18 gives a 36×36 pixmap laid out as 18×18.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = size * 2;
        p.setPen(QPen(color, s / 10.0, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(QPointF(s / 2, s / 2), s * 0.28, s * 0.28);
        p.drawLine(QPointF(s / 2, s * 0.06), QPointF(s / 2, s * 0.3));
        p.drawLine(QPointF(s / 2, s * 0.7), QPointF(s / 2, s * 0.94));
        p.drawLine(QPointF(s * 0.06, s / 2), QPointF(s * 0.3, s / 2));
        p.drawLine(QPointF(s * 0.7, s / 2), QPointF(s * 0.94, s / 2));
        p.setBrush(color);
        p.drawEllipse(QPointF(s / 2, s / 2), s * 0.06, s * 0.06);
    }
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

Color Eyedropper::colorAt(QPoint point) const
{
    // The capture is in device pixels: with a ratio of 2, the window point (10, 5) reads pixel
    // (20, 10).
    const QPoint pixel = (QPointF(point) * _capture.devicePixelRatio()).toPoint();
    if (!_capture.valid(pixel)) {
        // A point outside the capture falls back to opaque black rather than reading out of range.
        return Color(0xFF000000);
    }
    const QRgb rgb = _capture.pixel(pixel);
    // The capture's alpha is dropped and 255 is used, so a picked colour is always opaque.
    return Color::fromArgb(255, qRed(rgb), qGreen(rgb), qBlue(rgb));
}

void Eyedropper::paintEvent(QPaintEvent*)
{
    // _pointer starts at (-1, -1), outside the rect, so no ring is drawn until the mouse has moved
    // over the overlay.
    if (!rect().contains(_pointer)) {
        return;
    }
    // The color that a click would take, in a ring beside the pointer.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Color c = colorAt(_pointer);
    p.setPen(QPen(AppTheme::inkAt(230), 2));
    p.setBrush(QColor(c.red(), c.green(), c.blue()));
    // In right-to-left layouts the ring is mirrored to the pointer's left, below it.
    const QPoint offset = layoutDirection() == Qt::RightToLeft ? QPoint(-28, 28) : QPoint(28, 28);
    p.drawEllipse(QPointF(_pointer + offset), 14, 14);
}

void Eyedropper::mouseMoveEvent(QMouseEvent* event)
{
    _pointer = event->position().toPoint();
    update();
}

void Eyedropper::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        finish(colorAt(event->position().toPoint()));
    } else {
        finish(std::nullopt);
    }
}

void Eyedropper::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
        return;
    }
    event->accept(); // nothing else reaches the window while picking
}

void Eyedropper::finish(std::optional<Color> picked)
{
    // Guards against a second call, so onPicked runs at most once and the keyboard is released
    // once.
    if (_done) {
        return;
    }
    _done = true;
    releaseKeyboard();
    // The overlay is hidden and releases the keyboard before onPicked runs; it is closed, and so
    // deleted, only after the callback returns.
    hide();
    if (picked && _onPicked) {
        _onPicked(*picked);
    }
    close();
}

} // namespace lirenna
