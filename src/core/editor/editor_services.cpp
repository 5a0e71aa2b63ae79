#include "editor/editor_services.h"

#include <QSaveFile>

#include <stdexcept>

namespace lirenna {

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
