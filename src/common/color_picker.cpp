/*
 * Implements an HSV picker with alpha whose square and two sliders read and write the owner's four
 * double fields directly, then call _emit to repaint all three and signal the new color.
 * ColorPickerDialog adds swatch buttons and Cancel/Select, storing the chosen color before
 * accepting. showColorPicker opens that dialog without blocking and hands the result to a
 * callback.
 */
#include "common/color_picker.h"

#include "common/theme.h"
#include "l10n/app_localizations.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lirenna {

namespace {

// Used as the fixed width of the hue slider and the fixed height of the alpha slider.
constexpr int sliderThickness = 18;

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// A checkerboard behind translucent colors.
void paintChecker(QPainter& p, const QRectF& rect)
{
    p.save();
    p.setClipRect(rect);
    p.fillRect(rect, QColor::fromRgba(AppTheme::checkerLight));
    const int cell = 6;
    for (int y = 0; y * cell < rect.height(); ++y) {
        // Each row starts one cell later than the previous one (y % 2) and steps two cells, so the
        // dark cells alternate over the light fill. The clip set above trims partial cells at the
        // right and bottom edges.
        for (int x = (y % 2); x * cell < rect.width(); x += 2) {
            p.fillRect(QRectF(rect.left() + x * cell, rect.top() + y * cell, cell, cell),
                       QColor::fromRgba(AppTheme::checkerDark));
        }
    }
    p.restore();
}

} // namespace

// The saturation (across) and value (down) area for the current hue.
class ColorPicker::Area : public QWidget {
public:
    // Holds only a pointer to its owner. The four color fields live in ColorPicker and are shared
    // with both sliders.
    explicit Area(ColorPicker* owner) : QWidget(owner), _owner(owner)
    {
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(160, 120);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setCursor(Qt::CrossCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect().adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(r, 6, 6);
        p.setClipPath(clip);
        // Two passes build the HSV square. The first fills white to the full-strength hue across,
        // setting saturation. The second fills transparent to black downward, darkening by value.
        // The top-right corner is the pure hue and the whole bottom edge is black.
        QLinearGradient across(r.topLeft(), r.topRight());
        across.setColorAt(0, Qt::white);
        across.setColorAt(1, QColor::fromHsvF(static_cast<float>(_owner->_hue), 1, 1));
        p.fillRect(r, across);
        QLinearGradient down(r.topLeft(), r.bottomLeft());
        down.setColorAt(0, QColor(0, 0, 0, 0));
        down.setColorAt(1, Qt::black);
        p.fillRect(r, down);
        p.setClipping(false);
        // Clipping is off so the marker ring may overhang the rounded edge. Saturation maps to x
        // and 1 - value to y, so saturation 0.5 and value 0.25 in a rectangle 200 wide and 100
        // high puts it 100 across and 75 down.
        const QPointF at(r.left() + _owner->_sat * r.width(), r.top() + (1 - _owner->_value) * r.height());
        // A wide black ring under a thin white one keeps the marker visible over both light and
        // dark parts of the square.
        p.setPen(QPen(Qt::black, 3));
        p.drawEllipse(at, 7, 7);
        p.setPen(QPen(Qt::white, 1.5));
        p.drawEllipse(at, 7, 7);
        if (hasFocus()) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r, 6, 6);
        }
    }
    void mousePressEvent(QMouseEvent* e) override { _pick(e->position()); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & Qt::LeftButton) {
            _pick(e->position());
        }
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        const double step = (e->modifiers() & Qt::ShiftModifier) ? 0.1 : 0.01;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        switch (e->key()) {
        case Qt::Key_Left:
            _owner->_sat = clamp01(_owner->_sat + (rtl ? step : -step));
            break;
        case Qt::Key_Right:
            _owner->_sat = clamp01(_owner->_sat + (rtl ? -step : step));
            break;
        case Qt::Key_Up:
            _owner->_value = clamp01(_owner->_value + step);
            break;
        case Qt::Key_Down:
            _owner->_value = clamp01(_owner->_value - step);
            break;
        default:
            // Unhandled keys go to the base class so focus moves and shortcuts still work, and the
            // return skips _emit.
            QWidget::keyPressEvent(e);
            return;
        }
        _owner->_emit();
    }

private:
    void _pick(QPointF pos)
    {
        // Dividing by width - 1 makes the last pixel column give exactly 1, e.g. x 159 in a
        // 160-wide area. The max with 1 avoids dividing by zero or a negative in a collapsed
        // widget, and clamping keeps drags beyond the edges in range.
        _owner->_sat = clamp01(pos.x() / std::max(1, width() - 1));
        _owner->_value = clamp01(1 - pos.y() / std::max(1, height() - 1));
        _owner->_emit();
    }

    ColorPicker* _owner;
};

// A slider painted as a gradient: the hue (vertical) or the alpha (horizontal).
class ColorPicker::Slider : public QWidget {
public:
    enum Kind { hue, alpha };

    Slider(ColorPicker* owner, Kind kind) : QWidget(owner), _owner(owner), _kind(kind)
    {
        setFocusPolicy(Qt::StrongFocus);
        if (kind == hue) {
            setFixedWidth(sliderThickness);
            setMinimumHeight(120);
        } else {
            setFixedHeight(sliderThickness);
            setMinimumWidth(120);
        }
    }

protected:
    // Returns a reference into the owner, so one class edits either the hue or the alpha field
    // depending on _kind.
    double& _v() const { return _kind == hue ? _owner->_hue : _owner->_alpha; }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath shape;
        shape.addRoundedRect(r, 5, 5);
        p.setClipPath(shape);
        if (_kind == hue) {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            for (int i = 0; i <= 6; ++i) {
                // Seven stops at sixths sweep the whole hue circle from top to bottom. The last
                // stop is capped at 0.9999 so it stays just below a full turn, the same cap
                // color() applies.
                g.setColorAt(i / 6.0, QColor::fromHsvF(static_cast<float>(std::min(i / 6.0, 0.9999)), 1, 1));
            }
            p.fillRect(r, g);
        } else {
            paintChecker(p, r);
            QColor c = _owner->color();
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            // The track fades the current color from transparent to opaque over the checkerboard.
            // In right-to-left layouts the gradient, the knob position and _pick all mirror, so
            // full opacity stays at the trailing end.
            QLinearGradient g(rtl ? r.topRight() : r.topLeft(), rtl ? r.topLeft() : r.topRight());
            c.setAlphaF(0);
            g.setColorAt(0, c);
            c.setAlphaF(1);
            g.setColorAt(1, c);
            p.fillRect(r, g);
        }
        p.setClipping(false);
        const double v = _v();
        QRectF knob;
        if (_kind == hue) {
            // The hue knob is a 6-px bar centred at v times the track height, e.g. hue 0.5 on a
            // 200-px track sits 100 px below its top.
            const double y = r.top() + v * r.height();
            knob = QRectF(r.left() - 1, y - 3, r.width() + 2, 6);
        } else {
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            const double x = rtl ? r.right() - v * r.width() : r.left() + v * r.width();
            knob = QRectF(x - 3, r.top() - 1, 6, r.height() + 2);
        }
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(knob, 2, 2);
        if (hasFocus()) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r, 5, 5);
        }
    }
    void mousePressEvent(QMouseEvent* e) override { _pick(e->position()); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & Qt::LeftButton) {
            _pick(e->position());
        }
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        const double step = (e->modifiers() & Qt::ShiftModifier) ? 0.1 : 0.01;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        double delta = 0;
        switch (e->key()) {
        case Qt::Key_Up:
            delta = -step;
            break;
        case Qt::Key_Down:
            delta = step;
            break;
        case Qt::Key_Left:
            delta = rtl ? step : -step;
            break;
        case Qt::Key_Right:
            delta = rtl ? -step : step;
            break;
        default:
            QWidget::keyPressEvent(e);
            return;
        }
        // Up lowers and Down raises the value, matching the hue track where 0 is at the top. For
        // alpha the sign is flipped so Up makes the color more opaque.
        if (_kind == alpha && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
            delta = -delta;
        }
        _v() = clamp01(_v() + delta);
        _owner->_emit();
    }

private:
    void _pick(QPointF pos)
    {
        if (_kind == hue) {
            // Top maps to hue 0 and bottom to 1, the same way the track is painted.
            _v() = clamp01(pos.y() / std::max(1, height() - 1));
        } else {
            const double f = clamp01(pos.x() / std::max(1, width() - 1));
            _v() = layoutDirection() == Qt::RightToLeft ? 1 - f : f;
        }
        _owner->_emit();
    }

    ColorPicker* _owner;
    Kind _kind;
};

// The children exist before the body runs because setColor at its end calls _emit, which repaints
// all three.
ColorPicker::ColorPicker(QWidget* parent)
    : QWidget(parent)
    , _area(new Area(this))
    , _hueSlider(new Slider(this, Slider::hue))
    , _alphaSlider(new Slider(this, Slider::alpha))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(_area, 1);
    top->addWidget(_hueSlider);
    column->addLayout(top, 1);
    column->addWidget(_alphaSlider);
    _area->setObjectName(QStringLiteral("color-picker-area"));
    _hueSlider->setObjectName(QStringLiteral("color-picker-hue"));
    _alphaSlider->setObjectName(QStringLiteral("color-picker-alpha"));
    setColor(QColor::fromRgba(ColorPickerDialog::defaultColor));
}

QColor ColorPicker::color() const
{
    // _hue can reach exactly 1 from the hue slider's bottom edge or from keys, so it is capped
    // just below 1 as on the hue track.
    return QColor::fromHsvF(static_cast<float>(std::min(_hue, 0.9999)), static_cast<float>(_sat),
                            static_cast<float>(_value), static_cast<float>(_alpha));
}

void ColorPicker::setColor(const QColor& color)
{
    const QColor hsv = color.toHsv();
    float h = 0, s = 0, v = 0, a = 1;
    hsv.getHsvF(&h, &s, &v, &a);
    // getHsvF gives hue -1 for greys, white and black. For example, setting white after hue 0.6
    // leaves the square tinted at 0.6, and raising saturation brings that hue back.
    if (h >= 0) { // achromatic colors keep the hue shown
        _hue = h;
    }
    _sat = s;
    _value = v;
    _alpha = a;
    // Emits even when the color did not change, so every setColor call signals colorChanged.
    _emit();
}

QSize ColorPicker::sizeHint() const
{
    return {300, 230};
}

QSize ColorPicker::minimumSizeHint() const
{
    return {200, 160};
}

void ColorPicker::_emit()
{
    // All three parts repaint on any change: hue, saturation and value tint the square, and all
    // four fields feed the alpha track's color.
    _area->update();
    _hueSlider->update();
    _alphaSlider->update();
    Q_EMIT colorChanged(color());
}

namespace {

// One round swatch; pressing it picks its color.
class Swatch : public QPushButton {
public:
    // The tooltip and accessible name use the full ARGB hex in capitals. The object name uses the
    // RGB hex without its leading character.
    Swatch(QRgb rgba, QWidget* parent) : QPushButton(parent), _color(QColor::fromRgba(rgba))
    {
        setFixedSize(30, 30);
        setCursor(Qt::PointingHandCursor);
        const QString name = _color.name(QColor::HexArgb).toUpper();
        setAccessibleName(name);
        setToolTip(name);
        setObjectName(QStringLiteral("color-swatch-") + _color.name(QColor::HexRgb).mid(1).toUpper());
    }
    QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(QPen(AppTheme::inkAt(hasFocus() ? 230 : 90), hasFocus() ? 2.5 : 1));
        p.setBrush(_color);
        p.drawEllipse(r);
    }

private:
    QColor _color;
};

} // namespace

const QList<QRgb>& ColorPickerDialog::swatches()
{
    // A function-local static, built once on first call and returned by reference.
    static const QList<QRgb> list{0xFFF44336, 0xFFFFEB3B, 0xFF4CAF50, 0xFF00BCD4, 0xFF2196F3,
                                  0xFF9C27B0, 0xFFFF9800, 0xFFFFFFFF, 0xFF000000, 0xFF6C5CE7};
    return list;
}

ColorPickerDialog::ColorPickerDialog(const AppLocalizations& l10n, const QColor& initial, QWidget* parent)
    : QDialog(parent)
    , _picker(new ColorPicker(this))
{
    setObjectName(QStringLiteral("color-picker-dialog"));
    setWindowTitle(l10n.pickColor());
    setAccessibleName(l10n.pickColor());
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    _picker->setColor(initial.isValid() ? initial : QColor::fromRgba(defaultColor));
    _picker->setAccessibleName(l10n.pickColor());
    // findChildren reaches the square and both sliders, which all take the picker's accessible
    // name. This runs after the picker has built them.
    for (QWidget* part : _picker->findChildren<QWidget*>()) {
        part->setAccessibleName(l10n.pickColor());
    }
    column->addWidget(_picker, 1);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    for (QRgb rgba : swatches()) {
        auto* swatch = new Swatch(rgba, this);
        connect(swatch, &QPushButton::clicked, this, [this, swatch] { _choose(swatch->color()); });
        row->addWidget(swatch);
    }
    row->addStretch(1);
    column->addLayout(row);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(l10n.cancel(), QDialogButtonBox::RejectRole);
    QPushButton* select = buttons->addButton(l10n.select(), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("color-cancel"));
    select->setObjectName(QStringLiteral("color-select"));
    select->setDefault(true);
    // Select stores the picker's color through clicked, and nothing is connected to the box's
    // accepted signal. Cancel goes through rejected and leaves _chosen invalid.
    connect(select, &QPushButton::clicked, this, [this] { _choose(_picker->color()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    setMinimumWidth(380);
}

void ColorPickerDialog::_choose(const QColor& color)
{
    // Stored before accept(), which emits accepted at once, so a handler reading chosenColor sees
    // the new value.
    _chosen = color;
    accept();
}

void showColorPicker(QWidget* parent, const AppLocalizations& l10n, const QColor& initial,
                     std::function<void(const QColor&)> onPicked)
{
    auto* dialog = new ColorPickerDialog(l10n, initial, parent);
    // With this attribute the dialog deletes itself once closed, so the caller keeps no pointer to
    // it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is the connection's context, so the handler goes with it. onPicked is moved into
    // the lambda and skipped when empty or when no valid color was stored.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, onPicked = std::move(onPicked)] {
        if (onPicked && dialog->chosenColor().isValid()) {
            onPicked(dialog->chosenColor());
        }
    });
    // open() rather than exec(): this function returns before the user answers, and the color
    // arrives only through the handler.
    dialog->open();
}

} // namespace lirenna
