#pragma once

#include <QComboBox>
#include <QSlider>
#include <QWheelEvent>

namespace lirenna {

// Controls of the scrolling style sheet. The mouse wheel over one scrolls the sheet unless the control
// has the keyboard: turning the wheel to read further down must never rotate a line or switch its
// transition.
class PanelSlider final : public QSlider {
public:
    explicit PanelSlider(Qt::Orientation orientation, QWidget* parent = nullptr) : QSlider(orientation, parent)
    {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        if (!hasFocus()) {
            event->ignore();
            return;
        }
        QSlider::wheelEvent(event);
    }
};

class PanelComboBox final : public QComboBox {
public:
    explicit PanelComboBox(QWidget* parent = nullptr) : QComboBox(parent) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        if (!hasFocus()) {
            event->ignore();
            return;
        }
        QComboBox::wheelEvent(event);
    }
};

} // namespace lirenna
