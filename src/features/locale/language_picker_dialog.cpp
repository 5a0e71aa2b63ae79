#include "features/locale/language_picker_dialog.h"

#include "common/theme.h"
#include "l10n/locale_controller.h"
#include "state/scope.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lirenna {

namespace {

QIcon radioIcon(bool checked)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        const int size = 20 * scale;
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = checked ? QColor::fromRgba(AppTheme::accent) : QColor(255, 255, 255, 150);
        p.setPen(QPen(colour, 2.0 * scale));
        p.setBrush(Qt::NoBrush);
        const qreal r = size / 2.0 - 2.0 * scale;
        p.drawEllipse(QPointF(size / 2.0, size / 2.0), r, r);
        if (checked) {
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawEllipse(QPointF(size / 2.0, size / 2.0), r * 0.5, r * 0.5);
        }
        p.end();
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

QString rowName(const QString& tag)
{
    return tag.isEmpty() ? QStringLiteral("language-row-system") : QStringLiteral("language-row-") + tag;
}

} // namespace

LanguagePickerDialog::LanguagePickerDialog(Scope& scope, QWidget* parent) : QDialog(parent), _scope(scope)
{
    setObjectName(QStringLiteral("language-dialog"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 16, 8, 8);
    layout->setSpacing(8);

    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("language-title"));
    QFont titleFont = _title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setWeight(QFont::DemiBold);
    _title->setFont(titleFont);
    _title->setContentsMargins(16, 0, 16, 4);
    layout->addWidget(_title);

    auto* scroll = _scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("language-list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    _rows = new QVBoxLayout(content);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    addRow(QString(), std::nullopt);
    for (const AppLocale& locale : supportedAppLocales()) {
        addRow(locale.toLanguageTag(), locale);
    }
    _rows->addStretch(1);

    retranslate();
    resize(360, 560);
}

void LanguagePickerDialog::addRow(const QString& tag, const std::optional<AppLocale>& locale)
{
    const auto& state = _scope.read(localeControllerProvider)->state();
    const bool current = state == locale;
    auto* button = new QPushButton(this);
    button->setObjectName(rowName(tag));
    button->setFlat(true);
    button->setCheckable(true);
    button->setChecked(current);
    button->setIcon(radioIcon(current));
    button->setIconSize(QSize(20, 20));
    button->setMinimumHeight(44);
    button->setStyleSheet(QStringLiteral(
        "QPushButton, QPushButton:checked { text-align: left; padding: 0 16px; border: none; border-radius: 8px;"
        " background: transparent; min-height: 44px; }"
        "QPushButton:hover, QPushButton:focus { background: rgba(255, 255, 255, 18); }"));
    button->setCursor(Qt::PointingHandCursor);
    if (!tag.isEmpty()) {
        button->setText(nativeLanguageLabel(tag));
        button->setAccessibleName(nativeLanguageLabel(tag));
    }
    // A screen reader presses a checkable button through its toggle action, which emits toggled but not
    // clicked; a click toggles too, so toggled serves both.
    connect(button, &QPushButton::toggled, this, [this, locale] { choose(locale); });
    _rows->addWidget(button);
    if (current) {
        button->setFocus();
    }
}

QAbstractButton* LanguagePickerDialog::row(const QString& tag) const
{
    return findChild<QAbstractButton*>(rowName(tag));
}

void LanguagePickerDialog::retranslate()
{
    const auto l10n = _scope.read(appLocalizationsProvider);
    setWindowTitle(l10n->language());
    _title->setText(l10n->language());
    if (QAbstractButton* system = row(QString())) {
        system->setText(l10n->languageSystem());
        system->setAccessibleName(l10n->languageSystem());
    }
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        button->setAccessibleDescription(button->isChecked() ? l10n->selectedState() : QString());
    }
}

void LanguagePickerDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QDialog::changeEvent(event);
}

void LanguagePickerDialog::choose(const std::optional<AppLocale>& locale)
{
    // Close first: the choice rebuilds every text, this dialog's included.
    accept();
    _scope.read(localeControllerProvider)->set(locale);
}

void LanguagePickerDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The current choice may stand below the fold: bring it into view.
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (button->isChecked()) {
            _scroll->ensureWidgetVisible(button);
            break;
        }
    }
}

LanguagePickerDialog* LanguagePickerDialog::openOver(Scope& scope, QWidget* parent)
{
    auto* dialog = new LanguagePickerDialog(scope, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace lirenna
