#pragma once

#include "ass/ass_color.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace lirenna {

class AppLocalizations;

// A round color swatch; the custom one shows a hue ring around a dot of the
// current color (when selected) or a pipette.
class SwatchButton : public QAbstractButton {
    Q_OBJECT
public:
    SwatchButton(Color color, bool custom, QWidget* parent = nullptr);

    Color color() const { return _color; }
    void setColor(Color color);
    void setSelected(bool selected);
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color _color;
    bool _custom;
    bool _selected = false;
};

// A color property: a header with the label and the color in human form, ten
// swatches that keep the current alpha, a custom swatch opening a picker, a field
// for the color's code (#RRGGBB keeps the alpha, #AARRGGBB sets it) and an
// eyedropper taking a color from the picture on screen (keeping the alpha too).
class ColorStrip : public QWidget {
    Q_OBJECT
public:
    // Asks the user for a color starting at the given one; calls back only when one is picked.
    using Picker = std::function<void(QWidget* parent, Color start, const AppLocalizations& l10n,
                                      std::function<void(Color)> onPicked)>;

    static const QList<Color>& swatchColors();

    ColorStrip(const QString& name, const AppLocalizations* l10n, QWidget* parent = nullptr);

    void setLocalizations(const AppLocalizations* l10n, const QString& label);
    void setColor(Color color);
    Color color() const { return _color; }

Q_SIGNALS:
    void colorChosen(Color color);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void commitHex();

    QString _name;
    const AppLocalizations* _l10n;
    Color _color;
    QLabel* _label;
    QLabel* _human;
    QList<SwatchButton*> _swatches;
    SwatchButton* _custom;
    QLineEdit* _hex;
    QToolButton* _eyedropper;
    Picker _picker;
};

} // namespace lirenna
