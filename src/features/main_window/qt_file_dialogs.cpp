#include "features/main_window/qt_file_dialogs.h"

#include "features/fonts/font_services.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace lirenna {

QString QtFileDialogs::nameFilter(const FileFilter& filter)
{
    return filter.name + QStringLiteral(" (") + filter.patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

std::optional<QString> QtFileDialogs::openFile(const QString& title, const FileFilter& filter)
{
    const QString path =
        QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QString(), nameFilter(filter));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

std::optional<QString> QtFileDialogs::saveFile(const QString& title, const QString& proposedName,
                                               const FileFilter& filter, const QByteArray& bytes)
{
    QFileDialog dialog(QApplication::activeWindow(), title);
    dialog.setObjectName(QStringLiteral("save-file-dialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(nameFilter(filter));
    // A name typed without an extension gets the filter's ("clip" is saved as clip.ass).
    if (!filter.patterns.isEmpty() && filter.patterns.first().startsWith(QStringLiteral("*."))) {
        dialog.setDefaultSuffix(filter.patterns.first().mid(2));
    }
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString path = dialog.selectedFiles().first();
    if (path.isEmpty()) {
        return std::nullopt;
    }
    // The dialog only chooses; an existing file the user agreed to replace gets the new bytes.
    writeFileAtomically(path, bytes);
    return path;
}

bool QtFileDialogs::confirm(const QString& title, const QString& question, const QString& acceptText)
{
    QMessageBox box(QMessageBox::Question, title, question, QMessageBox::NoButton, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("confirm-dialog"));
    QPushButton* accept = box.addButton(acceptText, QMessageBox::AcceptRole);
    accept->setObjectName(QStringLiteral("confirm-accept"));
    QPushButton* cancel = box.addButton(_scope.read(appLocalizationsProvider)->cancel(), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("confirm-cancel"));
    box.setDefaultButton(cancel);
    box.exec();
    return box.clickedButton() == accept;
}

void installEditorServices(Scope& scope)
{
    scope.overrideWith<std::shared_ptr<EditorServices>>(editorServicesProvider, [&scope](Ref&) {
        auto services = std::make_shared<EditorServices>();
        services->dialogs = std::make_shared<QtFileDialogs>(scope);
        connectFontServices(scope, *services);
        return services;
    });
}

} // namespace lirenna
