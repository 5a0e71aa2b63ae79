/*
 * Builds a modal, scrollable column of checkable row buttons: a system row (empty tag, no locale)
 * and one row per supported locale. Each row's toggled signal calls choose, which accepts the
 * dialog and then hands the locale to the locale controller. Rows are found again by object name
 * through row(). retranslate sets the texts that depend on the UI language, and showEvent scrolls
 * the checked row into view.
 */
#include "features/locale/language_picker_dialog.h"

#include "common/dialog_frame.h"
#include "common/icons.h"
#include "l10n/locale_controller.h"
#include "state/scope.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lirenna {

namespace {

QString rowName(const QString& tag)
{
    // The empty tag maps to the system row; any other tag becomes "language-row-<tag>", for
    // example "language-row-de".
    return tag.isEmpty() ? QStringLiteral("language-row-system") : QStringLiteral("language-row-") + tag;
}

} // namespace

LanguagePickerDialog::LanguagePickerDialog(Scope& scope, QWidget* parent) : QDialog(parent), _scope(scope)
{
    setObjectName(QStringLiteral("language-dialog"));
    setModal(true);
    auto* layout = DialogFrame::column(this, QMargins(8, 16, 8, 8), 8);
    _title = DialogFrame::title(QString(), this);
    _title->setObjectName(QStringLiteral("language-title"));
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

    // The system row gets no text here; retranslate supplies it because its label is translated.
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
    // Compares the optional state with the row's locale, so the system row is checked exactly when
    // no locale is chosen.
    const bool current = state == locale;
    auto* button = new QPushButton(this);
    button->setObjectName(rowName(tag));
    button->setFlat(true);
    button->setCheckable(true);
    button->setChecked(current);
    button->setIcon(radioIcon(current));
    button->setIconSize(QSize(20, 20));
    button->setMinimumHeight(44);
    button->setProperty("role", "option-row");
    button->setCursor(Qt::PointingHandCursor);
    // Language rows are labelled in their own language, so retranslate leaves them alone.
    if (!tag.isEmpty()) {
        button->setText(nativeLanguageLabel(tag));
        button->setAccessibleName(nativeLanguageLabel(tag));
    }
    // A screen reader presses a checkable button through its toggle action, which emits toggled but not
    // clicked; a click toggles too, so toggled serves both.
    connect(button, &QPushButton::toggled, this, [this, locale] { choose(locale); });
    // Pressing the already checked row unchecks it, which still emits toggled and chooses the same
    // locale, so the dialog just closes.
    _rows->addWidget(button);
    // Starting with focus on the current choice lets the keyboard move from there.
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
    // Every checkable child is covered, so only checked rows are announced as selected.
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
    // WA_DeleteOnClose defers deletion to the event loop, so _scope is still usable after
    // accept().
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
