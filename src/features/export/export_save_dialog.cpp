#include "features/export/export_save_dialog.h"

#include "features/export/hard_burn_flow.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace lirenna {

namespace {

// Asks whether to replace the file at path (the toolkit's own question, in its
// translation); answer gets true for yes. Returns at once.
void askReplace(QWidget* parent, const QString& path, std::function<void(bool)> answer)
{
    auto* box =
        new QMessageBox(QMessageBox::Warning, parent ? parent->windowTitle() : QString(),
                        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                            .arg(QFileInfo(path).fileName()),
                        QMessageBox::Yes | QMessageBox::No, parent);
    box->setObjectName(QStringLiteral("export-replace-confirm"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDefaultButton(QMessageBox::No);
    box->button(QMessageBox::Yes)->setObjectName(QStringLiteral("export-replace-yes"));
    box->button(QMessageBox::No)->setObjectName(QStringLiteral("export-replace-no"));
    QObject::connect(box, &QMessageBox::finished, box, [box, answer = std::move(answer)](int) {
        answer(box->clickedButton() == box->button(QMessageBox::Yes));
    });
    box->open();
}

// The toolkit's save dialog, reading the typed name as it stands. Its own reading
// takes double quotes as separators of several names ("my "best" cut" would become
// "best") and asks about replacing before any extension is added; this one takes
// every character literally, adds the extension, and then asks about that file.
class ExportFileDialog final : public QFileDialog {
public:
    ExportFileDialog(QWidget* parent, const QString& title, QString extension)
        : QFileDialog(parent, title)
        , _extension(std::move(extension))
    {
    }

    // The accepted path, when this dialog's own form was used (empty otherwise).
    const QString& chosen() const { return _chosen; }

    void accept() override
    {
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit || !edit->isVisible()) {
            // The platform's dialog answered; its path is checked once it has closed.
            QFileDialog::accept();
            return;
        }
        QString typed = edit->text();
        if (typed.isEmpty()) {
            return;
        }
        if (typed == u'~' || typed.startsWith(QStringLiteral("~/"))) {
            typed = QDir::homePath() + typed.mid(1);
        }
        const QString path = QDir::cleanPath(directory().absoluteFilePath(typed));
        if (QFileInfo(path).isDir()) {
            // As in the toolkit's dialog: a folder's name opens the folder.
            setDirectory(path);
            edit->clear();
            return;
        }
        const QString target = withContainerExtension(path, _extension);
        if (QFileInfo(target).isDir()) {
            return;
        }
        if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink()) {
            finish(target);
            return;
        }
        QPointer<ExportFileDialog> self(this);
        askReplace(this, target, [self, target](bool replace) {
            if (self && replace) {
                self->finish(target);
            }
        });
    }

private:
    void finish(const QString& path)
    {
        _chosen = path;
        QDialog::accept();
    }

    QString _extension;
    QString _chosen;
};

QWidget* dialogParent()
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
    return parent;
}

} // namespace

void QtExportSaveDialog::askSavePath(const QString& title, const QString& fileName, const QString& extension,
                                     std::function<void(std::optional<QString>)> done)
{
    QWidget* parent = dialogParent();
    auto* dialog = new ExportFileDialog(parent, title, extension);
    dialog->setObjectName(QStringLiteral("export-save-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(fileName);
    QPointer<QWidget> owner(parent);
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [this, dialog, owner, title, extension, done = std::move(done)](int result) {
        if (result != QDialog::Accepted) {
            done(std::nullopt);
            return;
        }
        if (!dialog->chosen().isEmpty()) {
            done(dialog->chosen());
            return;
        }
        // The platform's dialog asked about the name as typed; a name that gets the
        // extension only now is asked about here.
        const QString path = dialog->selectedFiles().value(0);
        if (path.isEmpty()) {
            done(std::nullopt);
            return;
        }
        const QString target = withContainerExtension(path, extension);
        if (target == path || !QFileInfo::exists(target)) {
            done(target);
            return;
        }
        askReplace(owner, target, [this, title, target, extension, done](bool replace) {
            if (replace) {
                done(target);
            } else {
                askSavePath(title, target, extension, done);
            }
        });
    });
    dialog->open();
}

void installExportServices(Scope& scope)
{
    // What a crashed or killed export left behind.
    removeDeadExportFiles(QDir::tempPath());
    scope.overrideWith<std::shared_ptr<ExportSaveDialog>>(
        exportSaveDialogProvider,
        [](Ref&) -> std::shared_ptr<ExportSaveDialog> { return std::make_shared<QtExportSaveDialog>(); });
}

} // namespace lirenna
