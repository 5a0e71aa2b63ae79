#pragma once

#include "ass/ass_color.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace lirenna {

class AppLocalizations;

// A round colour swatch; the custom one shows a hue ring around a dot of the
// current colour (when selected) or a pipette.
class SwatchButton : public QAbstractButton {
    Q_OBJECT
public:
    SwatchButton(Colour colour, bool custom, QWidget* parent = nullptr);

    Colour colour() const { return _colour; }
    void setColour(Colour colour);
    void setSelected(bool selected);
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Colour _colour;
    bool _custom;
    bool _selected = false;
};

// A colour property: a header with the label and the colour in human form, ten
// swatches that keep the current alpha, and a custom swatch opening a picker.
class ColourStrip : public QWidget {
    Q_OBJECT
public:
    // Asks the user for a colour starting at the given one; calls back only when one is picked.
    using Picker = std::function<void(QWidget* parent, Colour start, const AppLocalizations& l10n,
                                      std::function<void(Colour)> onPicked)>;

    static const QList<Colour>& swatchColours();

    ColourStrip(const QString& name, const AppLocalizations* l10n, QWidget* parent = nullptr);

    void setLocalizations(const AppLocalizations* l10n, const QString& label);
    void setColour(Colour colour);
    Colour colour() const { return _colour; }

Q_SIGNALS:
    void colourChosen(Colour colour);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QString _name;
    const AppLocalizations* _l10n;
    Colour _colour;
    QLabel* _label;
    QLabel* _human;
    QList<SwatchButton*> _swatches;
    SwatchButton* _custom;
    Picker _picker;
};

} // namespace lirenna
