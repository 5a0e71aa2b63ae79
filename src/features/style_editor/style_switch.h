#pragma once

#include <QAbstractButton>

namespace lirenna {

// An on/off switch: a rounded track with a knob, checkable, reacting to toggled.
class StyleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit StyleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {44, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

} // namespace lirenna
