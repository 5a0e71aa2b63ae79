#pragma once

#include "ass/ass_color.h"

#include <QIcon>
#include <QImage>
#include <QWidget>

#include <functional>

namespace lirenna {

// Picks a color from what the window shows, the video frame above all. The window
// is captured when picking starts, so a playing video holds still under the
// pointer; a click takes the color under it, Escape or a right click ends without
// one. The overlay covers the window and removes itself when done.
class Eyedropper : public QWidget {
    Q_OBJECT
public:
    // Starts picking over from's window; onPicked is called with an opaque color
    // only when the user picks one.
    static Eyedropper* start(QWidget* from, std::function<void(Color)> onPicked);

    // A crosshair over a drop, for the button that starts picking.
    static QIcon icon(QColor color, int size = 18);

    // The color the capture shows at a point of the window, opaque.
    Color colorAt(QPoint point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Eyedropper(QWidget* window, std::function<void(Color)> onPicked);
    void finish(std::optional<Color> picked);

    QImage _capture;
    std::function<void(Color)> _onPicked;
    QPoint _pointer{-1, -1};
    bool _done = false;
};

} // namespace lirenna
