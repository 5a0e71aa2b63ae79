#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QSlider;

namespace lirenna {

// A labelled slider over a real range with a number field beside it that shows the
// value with one decimal. With divisions the handle moves in (maximum - minimum) /
// divisions steps, without them in tenths (finer than the eye can place a handle);
// a typed number is taken as it is, to two decimals, on Enter or when the field
// loses the keyboard. Every value the user gives is inside the range.
class StyleSlider : public QWidget {
    Q_OBJECT
public:
    StyleSlider(const QString& name, double minimum, double maximum, int divisions, QWidget* parent = nullptr);

    const QString& name() const { return _name; }
    QSlider* slider() const { return _slider; }
    QLineEdit* field() const { return _field; }
    void setLabel(const QString& text);
    // Shows a value (clamped into the range); ignored while the user drags.
    void setValue(double value);
    double value() const;
    bool isDragging() const;

Q_SIGNALS:
    void dragStarted();
    // A value chosen by the user, while dragging, by keyboard, by a click on the groove or typed.
    void valueChosen(double value);
    void dragFinished();

protected:
    void changeEvent(QEvent* event) override;

private:
    double valueAt(int position) const;
    int positionOf(double value) const;
    void updateValueText();
    void commitTyped();

    QString _name;
    double _minimum;
    double _maximum;
    double _step;
    QLabel* _label;
    QLineEdit* _field;
    QSlider* _slider;
    double _value;
    bool _syncing = false;
};

} // namespace lirenna
