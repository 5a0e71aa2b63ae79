/*
 * A row of label, slider and number field that edits one real value clamped to a range. The
 * QSlider holds integer step positions, and valueAt and positionOf convert between positions and
 * real values. _value keeps the exact value, which may sit between steps. Handle moves by the user
 * and committed typing emit valueChosen, while setValue and commitTyped move the handle under
 * _syncing so the slider's own signal is not turned into a second emit. The field keeps text being
 * typed until it is committed.
 */
#include "features/style_editor/style_slider.h"

#include "features/style_editor/panel_controls.h"

#include "features/style_editor/style_sheet_model.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace lirenna {

StyleSlider::StyleSlider(const QString& name, double minimum, double maximum, int divisions, QWidget* parent)
    : QWidget(parent)
    , _name(name)
    , _minimum(minimum)
    , _maximum(maximum)
    , _step(divisions > 0 ? (maximum - minimum) / divisions : 0.1)
    , _label(new QLabel(this))
    , _field(new QLineEdit(this))
    , _slider(new PanelSlider(Qt::Horizontal, this))
    , _value(minimum)
{
    setObjectName(QStringLiteral("slider-") + name + QStringLiteral("-row"));
    _slider->setObjectName(QStringLiteral("slider-") + name);
    // The range counts steps. From -180 to 180 without divisions the step is 0.1, giving 3600
    // positions and a page step of 360; 0 to 100 with 4 divisions gives a step of 25 and positions
    // 0 to 4.
    _slider->setRange(0, static_cast<int>(std::lround((maximum - minimum) / _step)));
    _slider->setSingleStep(1);
    _slider->setPageStep(std::max(1, _slider->maximum() / 10));
    _slider->setMinimumWidth(80);
    _label->setWordWrap(true);
    _field->setObjectName(QStringLiteral("slider-") + name + QStringLiteral("-value"));
    _field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // One width for every slider's field, room for the widest value ("-180.0"), so the sliders line up.
    _field->setFixedWidth(_field->fontMetrics().horizontalAdvance(QStringLiteral("-000.0")) + 24);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(2);
    layout->addWidget(_label, 0, 0, 1, 2);
    layout->addWidget(_slider, 1, 0);
    layout->addWidget(_field, 1, 1);
    layout->setColumnStretch(0, 1);

    connect(_slider, &QSlider::sliderPressed, this, &StyleSlider::dragStarted);
    connect(_slider, &QSlider::sliderReleased, this, &StyleSlider::dragFinished);
    connect(_slider, &QSlider::valueChanged, this, [this](int position) {
        // _syncing is set while the code itself moves the handle, so only the user's own moves
        // become valueChosen here.
        if (!_syncing) {
            _value = valueAt(position);
            updateValueText();
            Q_EMIT valueChosen(_value);
        }
    });
    connect(_field, &QLineEdit::returnPressed, this, &StyleSlider::commitTyped);
    // Leaving the field commits a changed value too; it is not lost.
    connect(_field, &QLineEdit::editingFinished, this, [this] {
        // After Enter the field still has focus and commitTyped has already cleared the modified
        // flag. This handler therefore commits only when focus leaves with edits not yet sent.
        if (!_field->hasFocus() && _field->isModified()) {
            commitTyped();
        }
    });
    updateValueText();
}

void StyleSlider::setLabel(const QString& text)
{
    _label->setText(text);
    _slider->setAccessibleName(text);
    _field->setAccessibleName(text);
}

double StyleSlider::valueAt(int position) const
{
    // Whole steps keep the value exact to two decimals, as the tags are written.
    const double v = _minimum + position * _step;
    return std::clamp(std::round(v * 100.0) / 100.0, _minimum, _maximum);
}

int StyleSlider::positionOf(double value) const
{
    // A non-finite value counts as the minimum; the result is the nearest step.
    const double v = std::clamp(std::isfinite(value) ? value : _minimum, _minimum, _maximum);
    return static_cast<int>(std::lround((v - _minimum) / _step));
}

void StyleSlider::setValue(double value)
{
    // While the handle is held, outside updates are dropped so the handle does not jump under the
    // pointer.
    if (_slider->isSliderDown()) {
        return;
    }
    // The text shows the value itself (clamped), the handle the nearest step.
    _value = std::clamp(std::isfinite(value) ? value : _minimum, _minimum, _maximum);
    _syncing = true;
    _slider->setValue(positionOf(_value));
    _syncing = false;
    updateValueText();
}

double StyleSlider::value() const
{
    return _value;
}

bool StyleSlider::isDragging() const
{
    return _slider->isSliderDown();
}

void StyleSlider::updateValueText()
{
    const QString text = StyleSheetText::oneDecimal(_value);
    // What the user is typing stays until it is committed.
    if (!(_field->hasFocus() && _field->isModified())) {
        _field->setText(text);
        _field->setModified(false);
    }
    // The accessible description follows the value even while typed text is kept.
    _slider->setAccessibleDescription(text);
}

void StyleSlider::commitTyped()
{
    // A disabled slider ignores Enter and focus loss.
    if (!isEnabled()) {
        return;
    }
    QString typed = _field->text().trimmed();
    typed.replace(QLatin1Char(','), QLatin1Char('.')); // a decimal comma, as many keyboards give it
    bool ok = false;
    const double number = typed.toDouble(&ok);
    // Cleared before checking the result, so either outcome lets updateValueText rewrite the
    // field.
    _field->setModified(false);
    if (!ok || !std::isfinite(number)) {
        updateValueText(); // back to the value that applies
        return;
    }
    // Typed numbers are kept to two decimals rather than snapped to a step: 12.346 becomes 12.35,
    // and 500 in a 0..100 range becomes 100. The handle then goes to the nearest step.
    _value = std::clamp(std::round(number * 100.0) / 100.0, _minimum, _maximum);
    _syncing = true;
    _slider->setValue(positionOf(_value));
    _syncing = false;
    updateValueText();
    Q_EMIT valueChosen(_value);
}

void StyleSlider::changeEvent(QEvent* event)
{
    // Being disabled in mid-drag would leave the slider down and setValue ignored. Releasing it
    // makes QSlider emit sliderReleased, and so dragFinished.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && _slider->isSliderDown()) {
        _slider->setSliderDown(false);
    }
    QWidget::changeEvent(event);
}

} // namespace lirenna
