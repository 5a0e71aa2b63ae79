#pragma once

// Pointer input for the timeline tests: mouse, wheel and touch events with chosen
// positions and timestamps, sent to the widget the way the window system's are.

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>
#include <memory>

namespace lirenna::test {

inline void sendMouse(QWidget* w, QEvent::Type type, QPointF pos, ulong time, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                  Qt::NoModifier);
    e.setTimestamp(time);
    QApplication::sendEvent(w, &e);
}

// Moves with the button held from one point to another, in steps of at most
// stepPx every stepMs; returns the last timestamp.
inline ulong moveMouse(QWidget* w, QPointF from, QPointF to, ulong time, double stepPx = 5, ulong stepMs = 16)
{
    const QPointF d = to - from;
    const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::abs(d.x()), std::abs(d.y())) / stepPx)));
    for (int i = 1; i <= steps; ++i) {
        time += stepMs;
        sendMouse(w, QEvent::MouseMove, from + d * (static_cast<double>(i) / steps), time);
    }
    return time;
}

// A press at from, moves in steps of at most stepPx every stepMs, and a release at to.
inline ulong drag(QWidget* w, QPointF from, QPointF to, ulong time = 1000, double stepPx = 5, ulong stepMs = 16,
                  bool release = true)
{
    sendMouse(w, QEvent::MouseButtonPress, from, time);
    time = moveMouse(w, from, to, time, stepPx, stepMs);
    if (release) {
        sendMouse(w, QEvent::MouseButtonRelease, to, time);
    }
    return time;
}

inline void click(QWidget* w, QPointF pos, ulong time)
{
    sendMouse(w, QEvent::MouseButtonPress, pos, time);
    sendMouse(w, QEvent::MouseButtonRelease, pos, time + 30);
}

inline void wheel(QWidget* w, QPointF pos, QPoint angleDelta, Qt::KeyboardModifiers mods = Qt::NoModifier,
                  QPoint pixelDelta = {})
{
    QWheelEvent e(pos, w->mapToGlobal(pos), pixelDelta, angleDelta, Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// A touch screen and its events.
class Touch {
public:
    Touch()
        : _device(std::make_unique<QPointingDevice>(
            QStringLiteral("test touch"), 4242, QInputDevice::DeviceType::TouchScreen,
            QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0))
    {
    }
    // Sends one touch event with the given points (id, state, position).
    void send(QWidget* w, QEvent::Type type, const QList<std::tuple<int, QEventPoint::State, QPointF>>& points,
              ulong time)
    {
        QList<QEventPoint> list;
        for (const auto& [id, state, pos] : points) {
            QEventPoint p(id, state, pos, w->mapToGlobal(pos));
            list << p;
        }
        QTouchEvent e(type, _device.get(), Qt::NoModifier, list);
        e.setTimestamp(time);
        // Delivery maps each point's global position into the widget.
        QApplication::sendEvent(w, &e);
    }

private:
    std::unique_ptr<QPointingDevice> _device;
};

} // namespace lirenna::test
