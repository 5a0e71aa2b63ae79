/*
 * Turns rendered subtitle frames into images and paints them in a widget that lets pointer input
 * through. The picture is placed at its box, scaled from frame coordinates to the widget's size;
 * each setter records the old target rectangle, changes its value and repaints just the union of
 * old and new areas. An optional backdrop fills the widget, with antialiased rounded corners
 * painted only where a repaint touches them.
 */
#include "features/preview/subtitle_image.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace lirenna {

QImage subtitleFrameImage(const SubtitleFrame& frame)
{
    // The buffer must hold at least four bytes per pixel: a 1920×1080 frame needs 8,294,400 bytes.
    if (frame.width <= 0 || frame.height <= 0 || frame.pixels.size() < qsizetype(frame.width) * frame.height * 4) {
        return {};
    }
    // The heap QByteArray is owned by the image: the cleanup function deletes it when the image
    // releases its buffer, so the pixels stay valid as long as the image or any copy of it lives.
    auto* bytes = new QByteArray(frame.pixels); // shares the buffer, no copy
    return QImage(
        reinterpret_cast<const uchar*>(bytes->constData()), frame.width, frame.height, frame.width * 4,
        QImage::Format_RGBA8888_Premultiplied, [](void* p) { delete static_cast<QByteArray*>(p); }, bytes);
}

SubtitleImage::SubtitleImage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void SubtitleImage::setBackdrop(const QColor& color, qreal radius, const QColor& outside)
{
    _backdrop = color;
    _radius = radius;
    _outside = outside;
    // The widget counts as opaque only while a backdrop is set, letting Qt skip painting whatever
    // lies beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent, color.isValid());
    update();
}

void SubtitleImage::setImage(const QImage& image)
{
    // Pictures are compared by cache key, the identity of their data, not by pixel contents.
    if (image.cacheKey() == _image.cacheKey() && image.isNull() == _image.isNull()) {
        return;
    }
    // Taken before the change so the area the old picture covered gets cleared too.
    const QRectF before = targetRect(size());
    _image = image;
    _repaint(before);
}

void SubtitleImage::setBox(const QRect& box)
{
    if (box == _box) {
        return;
    }
    const QRectF before = targetRect(size());
    _box = box;
    _repaint(before);
}

void SubtitleImage::setFrame(const QSize& frame)
{
    if (frame == _frame) {
        return;
    }
    const QRectF before = targetRect(size());
    _frame = frame;
    _repaint(before);
}

void SubtitleImage::_repaint(const QRectF& before)
{
    // Only where the old and the new picture lie (a pixel more for the filtering):
    // the rest of the control, and what lies beneath it, is not painted again.
    const QRect dirty = before.toAlignedRect().united(targetRect(size()).toAlignedRect());
    if (!dirty.isEmpty()) {
        update(dirty.adjusted(-1, -1, 1, 1));
    }
}

QRectF SubtitleImage::targetRect(const QSizeF& control) const
{
    if (_image.isNull() || _frame.width() <= 0 || _frame.height() <= 0) {
        return {};
    }
    // Each axis scales on its own: a 960×540 control over a 1920×1080 frame gives 0.5, so box
    // (100, 900, 400, 80) lands at (50, 450, 200, 40).
    const double sx = control.width() / _frame.width();
    const double sy = control.height() / _frame.height();
    return QRectF(_box.left() * sx, _box.top() * sy, _box.width() * sx, _box.height() * sy);
}

void SubtitleImage::paintEvent(QPaintEvent* event)
{
    const QRectF target = targetRect(size());
    if (target.isEmpty() && !_backdrop.isValid()) {
        return;
    }
    QPainter p(this);
    if (_backdrop.isValid()) {
        const QRect dirty = event->rect();
        const int r = int(std::ceil(_radius));
        // Away from the corners the backdrop is a plain fill.
        if (r <= 0 || rect().adjusted(r, 0, -r, 0).contains(dirty) || rect().adjusted(0, r, 0, -r).contains(dirty)) {
            p.fillRect(dirty, _backdrop);
        } else {
            // Near a corner: the outside colour first, then the antialiased rounded backdrop over
            // it, limited by the paint event to the dirty area.
            p.fillRect(dirty, _outside);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(Qt::NoPen);
            p.setBrush(_backdrop);
            p.drawRoundedRect(QRectF(rect()), _radius, _radius);
            p.setRenderHint(QPainter::Antialiasing, false);
        }
    }
    if (target.isEmpty()) {
        return;
    }
    // Bilinear filtering while the picture is stretched from frame to control size.
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(target, _image);
}

} // namespace lirenna
