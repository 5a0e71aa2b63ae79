/*
 * Asks for the name of a new style, starting from a proposed name. validate runs on every edit: it
 * shows the comma warning and enables Add only for an acceptable name. The accept handler checks
 * the name again, so a rejected name never closes the dialog with Accepted. name gives the trimmed
 * name, or an empty string when the text is not acceptable.
 */
#include "features/style_editor/new_style_dialog.h"

#include "common/dialog_frame.h"
#include "l10n/app_localizations.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirenna {

std::optional<QString> NewStyleDialog::acceptableName(const QString& text)
{
    // Surrounding spaces are dropped: "  Title " is accepted as "Title", while a blank text
    // becomes empty and is refused.
    const QString name = text.trimmed();
    if (name.isEmpty() || name.contains(u',')) {
        return std::nullopt;
    }
    return name;
}

QString NewStyleDialog::proposedName()
{
    // The suffix is the clock's milliseconds modulo 1000, so it ranges from 0 to 999; a clock at
    // 1234567 ms gives Style_567.
    return QStringLiteral("Style_") + QString::number(QDateTime::currentMSecsSinceEpoch() % 1000);
}

NewStyleDialog::NewStyleDialog(const AppLocalizations& l10n, QWidget* parent)
    : QDialog(parent)
    , _field(new QLineEdit(this))
    , _reason(new QLabel(this))
{
    setObjectName(QStringLiteral("new-style-dialog"));
    setWindowTitle(l10n.newStyle());
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->addWidget(DialogFrame::title(l10n.newStyle(), this, DialogFrame::TitleStyle::compact));
    _field->setObjectName(QStringLiteral("new-style-name"));
    _field->setPlaceholderText(l10n.styleNameHint());
    _field->setAccessibleName(l10n.styleNameHint());
    _field->setText(proposedName());
    // The proposal is selected, so the first keystroke replaces it.
    _field->selectAll();
    column->addWidget(_field);
    _reason->setObjectName(QStringLiteral("new-style-reason"));
    _reason->setText(l10n.styleNameNoComma());
    _reason->setWordWrap(true);
    _reason->setProperty("role", "warning");
    _reason->hide();
    column->addWidget(_reason);
    auto* buttons = new QDialogButtonBox(this);
    auto* cancel = buttons->addButton(l10n.cancel(), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("new-style-cancel"));
    _add = buttons->addButton(l10n.add(), QDialogButtonBox::AcceptRole);
    _add->setObjectName(QStringLiteral("new-style-add"));
    // Add is the default button, so Enter in the field goes through the accepted handler below and
    // its check.
    _add->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (acceptableName(_field->text())) {
            accept();
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(_field, &QLineEdit::textChanged, this, &NewStyleDialog::validate);
    column->addWidget(buttons);
    _field->setFocus();
    // Run once here, so the warning and the state of Add match the proposed name before the dialog
    // is shown.
    validate();
}

void NewStyleDialog::validate()
{
    const QString text = _field->text();
    // The warning appears only for a comma; an empty or blank name disables Add without showing
    // it.
    _reason->setVisible(text.contains(u','));
    _add->setEnabled(acceptableName(text).has_value());
}

QString NewStyleDialog::name() const
{
    // Reads the field again, so the caller gets the trimmed form, not the raw text.
    return acceptableName(_field->text()).value_or(QString());
}

} // namespace lirenna
