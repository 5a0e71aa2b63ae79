/*
 * Provides a color chooser: a header with a label and a readable color name, ten fixed swatches
 * plus a custom swatch, a hex code field and an eyedropper. None of these inputs changes the
 * strip's color itself; each only emits colorChosen. The shown color changes when setColor is
 * called, which runs refresh. refresh selects the swatch with the same RGB, or the custom swatch
 * when none matches, and updates texts only while localizations are set. Swatch and eyedropper
 * picks keep the current alpha, while a picker result carries its own.
 */
#include "features/style_editor/color_strip.h"

#include "common/color_picker.h"
#include "common/icons.h"
#include "common/theme.h"
#include "features/style_editor/eyedropper.h"
#include "features/style_editor/flow_layout.h"
#include "features/style_editor/style_sheet_model.h"
#include "l10n/app_localizations.h"

#include <QConicalGradient>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace lirenna {

namespace {

QColor toQColor(Color c)
{
    return QColor(c.red(), c.green(), c.blue(), c.alpha());
}

// Compares the low 24 bits only, so 0x80FFFFFF matches 0xFFFFFFFF.
bool sameRgb(Color a, Color b)
{
    return (a.argb & 0xFFFFFFu) == (b.argb & 0xFFFFFFu);
}

} // namespace

SwatchButton::SwatchButton(Color color, bool custom, QWidget* parent)
    : QAbstractButton(parent)
    , _color(color)
    , _custom(custom)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(30, 30);
}

void SwatchButton::setColor(Color color)
{
    if (_color != color) {
        _color = color;
        update();
    }
}

void SwatchButton::setSelected(bool selected)
{
    if (_selected != selected) {
        _selected = selected;
        update();
    }
}

void SwatchButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        p.setOpacity(0.4);
    }
    const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
    // The custom swatch is a hue ring starting at 90°, with stop 1 back at hue 0 to close it. When
    // selected it holds an opaque dot of the color; otherwise it shows a pipette.
    if (_custom) {
        QConicalGradient ring(r.center(), 90);
        for (int i = 0; i <= 6; ++i) {
            ring.setColorAt(i / 6.0, QColor::fromHsvF((i % 6) / 6.0, 0.85, 1.0));
        }
        p.setPen(QPen(QBrush(ring), 3.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r.adjusted(1.5, 1.5, -1.5, -1.5));
        if (_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(toQColor(_color.withAlpha(255)));
            p.drawEllipse(r.center(), r.width() * 0.22, r.width() * 0.22);
        } else {
            StyleIcons::icon(StyleIcons::Kind::pipette, AppTheme::inkAt(200), 14)
                .paint(&p, QRect(QPoint(0, 0), QSize(14, 14)).translated(rect().center() - QPoint(6, 6)));
        }
    } else {
        p.setPen(QPen(AppTheme::inkAt(60), 1));
        p.setBrush(toQColor(_color));
        p.drawEllipse(r.adjusted(2, 2, -2, -2));
    }
    // The accent ring marks selection and the dotted ring marks focus. Both can show at once.
    if (_selected) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgba(AppTheme::accent), 2.5));
        p.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
    if (hasFocus()) {
        p.setPen(QPen(AppTheme::inkAt(160), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

const QList<Color>& ColorStrip::swatchColors()
{
    // The order of this list is fixed; swatch object names and click handlers refer to entries by
    // index.
    static const QList<Color> colors = {Color(0xFFFFFFFF), Color(0xFF000000), Color(0xFFFFE000), Color(0xFFFF9800),
                                        Color(0xFFE53935), Color(0xFFEC407A), Color(0xFF6C5CE7), Color(0xFF1E88E5),
                                        Color(0xFF00E5FF), Color(0xFF43A047)};
    return colors;
}

ColorStrip::ColorStrip(const QString& name, const AppLocalizations* l10n, QWidget* parent)
    : QWidget(parent)
    , _name(name)
    , _l10n(l10n)
    , _label(new QLabel(this))
    , _human(new QLabel(this))
    , _custom(new SwatchButton(Color(), true, this))
    , _hex(new QLineEdit(this))
    , _eyedropper(new QToolButton(this))
    , _picker([](QWidget* parent, Color start, const AppLocalizations& l10n, std::function<void(Color)> onPicked) {
        showColorPicker(parent, l10n, toQColor(start), [onPicked = std::move(onPicked)](const QColor& c) {
            onPicked(Color::fromArgb(c.alpha(), c.red(), c.green(), c.blue()));
        });
    })
{
    setObjectName(QStringLiteral("color-strip-") + name);
    _human->setObjectName(QStringLiteral("color-") + name + QStringLiteral("-human"));
    _human->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _human->setWordWrap(true);
    _label->setWordWrap(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->addWidget(_label, 1);
    header->addWidget(_human);
    column->addLayout(header);

    // Rows of up to six swatches, fewer in a column too narrow for six.
    auto* rows = new FlowLayout;
    rows->setMaxColumns(6);
    rows->setSpacings(2, 2);
    const auto& colors = swatchColors();
    for (int i = 0; i < colors.size(); ++i) {
        auto* swatch = new SwatchButton(colors[i], false, this);
        swatch->setObjectName(QStringLiteral("swatch-%1-%2").arg(name).arg(i));
        connect(swatch, &QAbstractButton::clicked, this,
                [this, i] { Q_EMIT colorChosen(swatchColors()[i].withAlpha(_color.alpha())); });
        _swatches << swatch;
        rows->addWidget(swatch);
    }
    _custom->setObjectName(QStringLiteral("swatch-") + name + QStringLiteral("-custom"));
    connect(_custom, &QAbstractButton::clicked, this, [this] {
        if (!_picker || !_l10n) {
            return;
        }
        // The QPointer drops the result if the strip was destroyed before the picker answered, and
        // a disabled strip emits nothing.
        _picker(this, _color, *_l10n, [self = QPointer<ColorStrip>(this)](Color picked) {
            if (self && self->isEnabled()) {
                Q_EMIT self->colorChosen(picked);
            }
        });
    });
    rows->addWidget(_custom);
    column->addLayout(rows);

    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(4);
    _hex->setObjectName(QStringLiteral("color-") + name + QStringLiteral("-hex"));
    // Twelve characters leave room for the longest code with its '#'.
    _hex->setMaxLength(12);
    // Codes are written left to right in every language.
    _hex->setLayoutDirection(Qt::LeftToRight);
    // Sized to an eight-digit code plus 20 for padding.
    _hex->setFixedWidth(_hex->fontMetrics().horizontalAdvance(QStringLiteral("#DDDDDDDD")) + 20);
    connect(_hex, &QLineEdit::returnPressed, this, &ColorStrip::commitHex);
    connect(_hex, &QLineEdit::editingFinished, this, [this] {
        // On Enter the field keeps focus, so returnPressed alone commits. This path commits edits
        // only when focus has left the field.
        if (!_hex->hasFocus() && _hex->isModified()) {
            commitHex();
        }
    });
    codeRow->addWidget(_hex);
    _eyedropper->setObjectName(QStringLiteral("color-") + name + QStringLiteral("-eyedropper"));
    _eyedropper->setIcon(Eyedropper::icon(AppTheme::inkAt(220)));
    _eyedropper->setIconSize(QSize(18, 18));
    _eyedropper->setFixedSize(30, 30);
    _eyedropper->setCursor(Qt::PointingHandCursor);
    connect(_eyedropper, &QToolButton::clicked, this, [this] {
        Eyedropper::start(this, [self = QPointer<ColorStrip>(this)](Color picked) {
            if (self && self->isEnabled()) {
                Q_EMIT self->colorChosen(picked.withAlpha(self->_color.alpha()));
            }
        });
    });
    codeRow->addWidget(_eyedropper);
    codeRow->addStretch(1);
    column->addLayout(codeRow);
    refresh();
}

void ColorStrip::setLocalizations(const AppLocalizations* l10n, const QString& label)
{
    _l10n = l10n;
    _label->setText(label);
    refresh();
}

void ColorStrip::setColor(Color color)
{
    if (_color != color) {
        _color = color;
        refresh();
    }
}

void ColorStrip::refresh()
{
    bool any = false;
    // Each swatch is selected when its RGB matches the color, alpha ignored.
    for (SwatchButton* s : std::as_const(_swatches)) {
        const bool selected = sameRgb(s->color(), _color);
        any = any || selected;
        s->setSelected(selected);
        if (_l10n) {
            const QString human = StyleSheetText::humanColor(s->color(), *_l10n);
            s->setToolTip(human);
            s->setAccessibleName(human);
        }
    }
    // The custom swatch is selected when no fixed swatch matches, and it always shows the current
    // color.
    _custom->setSelected(!any);
    _custom->setColor(_color);
    if (_l10n) {
        _human->setText(StyleSheetText::humanColor(_color, *_l10n));
        _custom->setToolTip(_l10n->pickColor());
        _custom->setAccessibleName(_l10n->pickColor());
    }
    // Text the user is still typing is not overwritten.
    if (!(_hex->hasFocus() && _hex->isModified())) {
        _hex->setText(StyleSheetText::hexColor(_color));
        _hex->setModified(false);
    }
    if (_l10n) {
        _hex->setAccessibleName(_l10n->colorCode());
        _hex->setToolTip(_l10n->colorCode());
        _eyedropper->setAccessibleName(_l10n->colorFromPicture());
        _eyedropper->setToolTip(_l10n->colorFromPicture());
    }
    _human->setToolTip(StyleSheetText::assTooltip(_color));
    _label->setToolTip(StyleSheetText::assTooltip(_color));
}

void ColorStrip::commitHex()
{
    // Clearing the modified flag first keeps the editingFinished handler from committing the same
    // text again.
    _hex->setModified(false);
    const std::optional<Color> typed = StyleSheetText::parseHexColor(_hex->text(), _color.alpha());
    // Text that is not a code, or a disabled strip, emits nothing. A code without alpha takes the
    // current alpha.
    if (typed && isEnabled()) {
        Q_EMIT colorChosen(*typed);
    }
    // The field shows the color that applies, also when the text was not a code.
    _hex->setText(StyleSheetText::hexColor(_color));
}

void ColorStrip::changeEvent(QEvent* event)
{
    // Repaints when the strip is enabled or disabled.
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace lirenna
