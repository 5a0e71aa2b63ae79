#include "features/editor/editor_services.h"

#include <QApplication>
#include <QFileDialog>
#include <QSaveFile>

#include <stdexcept>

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

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error(file.errorString().toStdString());
    }
    // The bytes are buffered: flush them here, where a full disk is reported (commit() would rename the
    // unfinished file into place and report success).
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        throw std::runtime_error(file.errorString().toStdString());
    }
}

} // namespace lirenna
