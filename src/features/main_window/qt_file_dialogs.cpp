/*
 * Supplies the editor's file dialogs with Qt's own widgets: an open picker, a save picker that
 * also writes the bytes, and a question box with accept and cancel buttons. Each dialog is modal,
 * parented to the active window and run with exec; pickers return the chosen path or nothing, and
 * the question returns whether accept was clicked. installEditorServices replaces the editor
 * services provider so the editor gets these dialogs together with the font services.
 */
#include "features/main_window/qt_file_dialogs.h"

#include "features/fonts/font_services.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

namespace lirenna {

QString QtFileDialogs::nameFilter(const FileFilter& filter)
{
    // Builds the Qt filter string: name "Subtitles" with patterns "*.ass" and "*.ssa" gives
    // "Subtitles (*.ass *.ssa)".
    return filter.name + QStringLiteral(" (") + filter.patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

namespace {

// The file list in detail, with the size, type and date columns as wide as what they
// show and the name taking the rest.
void showDetails(QFileDialog& dialog)
{
    dialog.setViewMode(QFileDialog::Detail);
    // The list is looked up by its object name; if the dialog has no such tree view, only the view
    // mode changes.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column) {
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }
}

} // namespace

std::optional<QString> QtFileDialogs::openFile(const QString& title, const FileFilter& filter)
{
    QFileDialog dialog(QApplication::activeWindow(), title, QString(), nameFilter(filter));
    dialog.setObjectName(QStringLiteral("open-file-dialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    showDetails(dialog);
    // Cancelling or an empty selection yields no path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString path = dialog.selectedFiles().first();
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
    showDetails(dialog);
    // The proposed name is preselected, so accepting at once saves under it in the dialog's
    // folder.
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
    // The returned path is the one chosen, which can differ from the proposed name and include the
    // added suffix.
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
    // Cancel is the default button, so pressing Enter does not accept.
    box.setDefaultButton(cancel);
    box.exec();
    // Closing the box with Escape or the window's close mark leaves accept unclicked, so the
    // answer is false.
    return box.clickedButton() == accept;
}

void installEditorServices(Scope& scope)
{
    // The factory captures the scope by reference, so the scope must outlive the services. Each
    // build makes a new set, with dialogs bound to that scope and the font parts filled in by
    // connectFontServices.
    scope.overrideWith<std::shared_ptr<EditorServices>>(editorServicesProvider, [&scope](Ref&) {
        auto services = std::make_shared<EditorServices>();
        services->dialogs = std::make_shared<QtFileDialogs>(scope);
        connectFontServices(scope, *services);
        return services;
    });
}

} // namespace lirenna
