#include "features/main_window/qt_file_dialogs.h"

#include "features/fonts/font_services.h"

#include <QApplication>
#include <QFileDialog>

namespace lirenna {

std::optional<QString> QtFileDialogs::openFile(const QString& title, const QStringList& patterns)
{
    const QString path =
        QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QString(), patterns.join(QLatin1Char(' ')));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

std::optional<QString> QtFileDialogs::saveFile(const QString& title, const QString& proposedName,
                                               const QByteArray& bytes)
{
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), title, proposedName);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    // The dialog only chooses; an existing file the user agreed to replace gets the new bytes.
    writeFileAtomically(path, bytes);
    return path;
}

void installEditorServices(Scope& scope)
{
    scope.overrideWith<std::shared_ptr<EditorServices>>(editorServicesProvider, [&scope](Ref&) {
        auto services = std::make_shared<EditorServices>();
        services->dialogs = std::make_shared<QtFileDialogs>();
        connectFontServices(scope, *services);
        return services;
    });
}

} // namespace lirenna
