#pragma once

#include "preview/subtitle_engine.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace lirenna {

// Wraps a changed frame's pixels as a premultiplied RGBA picture without copying
// them (the picture keeps the shared bytes alive). A null picture when the frame
// holds no pixels or fewer bytes than its size needs.
QImage subtitleFrameImage(const SubtitleFrame& frame);

// Paints a rendered subtitle picture: the picture covers box within a frame of
// frame pixels, and the frame is stretched over the whole control with bilinear
// filtering. Lets pointer input through.
class SubtitleImage : public QWidget {
    Q_OBJECT
public:
    explicit SubtitleImage(QWidget* parent = nullptr);

    // Each setter repaints only when the value differs (pictures by identity), and
    // only the area the picture covered and now covers.
    void setImage(const QImage& image);
    void setBox(const QRect& box);
    void setFrame(const QSize& frame);
    const QImage& image() const { return _image; }
    QRect box() const { return _box; }
    QSize frame() const { return _frame; }

    // Paints a backdrop beneath the picture: the control filled with color, its
    // corners rounded by radius over outside. The control is then opaque, so a new
    // picture repaints nothing beneath it.
    void setBackdrop(const QColor& color, qreal radius, const QColor& outside);

    // Where the picture lands inside a control of the given size; empty when nothing is painted.
    QRectF targetRect(const QSizeF& control) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Repaints the picture's area before a change and after it.
    void _repaint(const QRectF& before);

    QImage _image;
    QColor _backdrop;
    QColor _outside;
    qreal _radius = 0;
    QRect _box;
    QSize _frame{0, 0};
};

} // namespace lirenna
