#pragma once

#include <QColor>
#include <QDialog>
#include <QList>
#include <QWidget>

#include <functional>

class QPushButton;

namespace lirenna {

class AppLocalizations;

// An HSV color picker with alpha and no value labels: a saturation/value area
// with a hue slider beside it and an alpha slider below. Keyboard: arrows move the
// focused part (Shift for larger steps). Holds the color as hue, saturation,
// value and alpha so that a grey keeps its hue while the user drags.
class ColorPicker : public QWidget {
    Q_OBJECT
public:
    explicit ColorPicker(QWidget* parent = nullptr);

    QColor color() const;
    void setColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void colorChanged(const QColor& color);

private:
    class Area;
    class Slider;

    void _emit();

    double _hue = 0; // 0..1
    double _sat = 0; // 0..1
    double _value = 1; // 0..1
    double _alpha = 1; // 0..1
    Area* _area;
    Slider* _hueSlider;
    Slider* _alphaSlider;
};

// "Pick a color": the picker over a row of circular swatches, with "Cancel" and
// "Select". A swatch closes the dialog with its color at once; "Select" with the
// picker's color; "Cancel" (or Escape) with nothing.
class ColorPickerDialog : public QDialog {
    Q_OBJECT
public:
    // The ten swatches, in order.
    static const QList<QRgb>& swatches();
    // The color the picker starts at when none is given (opaque yellow).
    static constexpr QRgb defaultColor = 0xFFFFEB3B;

    ColorPickerDialog(const AppLocalizations& l10n, const QColor& initial, QWidget* parent = nullptr);

    // The color chosen; valid only after the dialog was accepted.
    QColor chosenColor() const { return _chosen; }
    ColorPicker* picker() const { return _picker; }

private:
    void _choose(const QColor& color);

    ColorPicker* _picker;
    QColor _chosen;
};

// Opens the color dialog over parent (modal, returns at once) starting at
// initial; onPicked runs only when a color comes back. The catalogue is the
// current one of the program's scope.
void showColorPicker(QWidget* parent, const AppLocalizations& l10n, const QColor& initial,
                     std::function<void(const QColor&)> onPicked);

} // namespace lirenna
