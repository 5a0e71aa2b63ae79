#include "features/export/export_save_dialog.h"

#include <QApplication>
#include <QFileDialog>

namespace lirenna {

void QtExportSaveDialog::askSavePath(const QString& title, const QString& fileName,
                                     std::function<void(std::optional<QString>)> done)
{
    // Over the window in front; a dialog that has just closed (the export options)
    // can still count as active and would take this one with it when deleted.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent || !parent->isVisible()) {
        parent = QApplication::activeWindow();
    }
    if (parent && !parent->isVisible()) {
        parent = nullptr;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!parent && w->isVisible() && w->windowType() == Qt::Window) {
            parent = w;
        }
    }
    auto* dialog = new QFileDialog(parent, title);
    dialog->setObjectName(QStringLiteral("export-save-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(fileName);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        const QString path = result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
        done(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    });
    dialog->open();
}

void installExportServices(Scope& scope)
{
    scope.overrideWith<std::shared_ptr<ExportSaveDialog>>(
        exportSaveDialogProvider,
        [](Ref&) -> std::shared_ptr<ExportSaveDialog> { return std::make_shared<QtExportSaveDialog>(); });
}

} // namespace lirenna
