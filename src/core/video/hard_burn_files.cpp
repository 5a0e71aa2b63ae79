#include "video/hard_burn_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace lirenna {

// Creates both temporary files under names nobody else holds: "lirenna_burn_<P>_<T>.ass"
// and "lirenna_hardburn_<P>_<T>.<extension>" (P the program's process id, with "_<n>"
// after T when taken); the process id lets a later start tell a dead run's files. Creating
// them exclusively means a file or link placed there beforehand is never written
// through. The script holds the document; the output is empty until FFmpeg fills it.
HardBurnFiles createHardBurnFiles(const QByteArray& script, ExportContainer container)
{
    const QDir temp(QDir::tempPath());
    const qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString tag = QString::number(QCoreApplication::applicationPid()) + u'_' + QString::number(stamp)
            + (attempt ? u'_' + QString::number(attempt) : QString());
        HardBurnFiles files{
            temp.filePath(QStringLiteral("lirenna_burn_") + tag + QStringLiteral(".ass")),
            temp.filePath(QStringLiteral("lirenna_hardburn_") + tag + u'.' + containerExtension(container))};
        QFile ass(files.assPath);
        if (!ass.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(files.assPath) || QFileInfo(files.assPath).isSymLink()) {
                continue;
            }
            throw std::runtime_error(("Could not create " + files.assPath + ": " + ass.errorString()).toStdString());
        }
        QFile output(files.outputPath);
        if (!output.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            ass.close();
            ass.remove();
            if (QFileInfo::exists(files.outputPath) || QFileInfo(files.outputPath).isSymLink()) {
                continue;
            }
            throw std::runtime_error(
                ("Could not create " + files.outputPath + ": " + output.errorString()).toStdString());
        }
        output.close();
        if (ass.write(script) != script.size() || !ass.flush()) {
            const QString error = ass.errorString();
            ass.close();
            ass.remove();
            output.remove();
            throw std::runtime_error(("Could not write " + files.assPath + ": " + error).toStdString());
        }
        ass.close();
        return files;
    }
    throw std::runtime_error("No free name for the temporary export files");
}

// A modest guess at the burnt-in video's size: half the source's (it is encoded
// again at a similar quality), at least a megabyte.
qint64 estimatedBurnSize(const QString& videoPath)
{
    return std::max<qint64>(QFileInfo(videoPath).size() / 2, 1 << 20);
}

bool sameExportFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) {
        return ca == cb;
    }
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

std::optional<QString> exportDestinationProblem(const QString& destination, qint64 estimate)
{
    const QString folder = QFileInfo(destination).absolutePath();
    QFile probe(QDir(folder).filePath(QStringLiteral(".lirenna_probe_%1").arg(QCoreApplication::applicationPid())));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const int error = errno;
        if (!QFileInfo::exists(probe.fileName())) {
            return QString::fromLocal8Bit(std::strerror(error));
        }
    } else {
        probe.close();
    }
    probe.remove();
    for (const QString& place : {folder, QDir::tempPath()}) {
        const QStorageInfo storage(place);
        if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < estimate) {
            return QString::fromLocal8Bit(std::strerror(ENOSPC));
        }
    }
    return std::nullopt;
}

int removeDeadExportFiles(const QString& folder)
{
    static const QRegularExpression name(QStringLiteral(R"(^lirenna_(burn|hardburn)_(\d+)_\d+(_\d+)?\.\w+$)"));
    int removed = 0;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("lirenna_burn_*"), QStringLiteral("lirenna_hardburn_*")},
                                   QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        const QRegularExpressionMatch m = name.match(file.fileName());
        if (!m.hasMatch() || file.isSymLink()) {
            continue;
        }
        bool ok = false;
        const qint64 pid = m.capturedView(2).toLongLong(&ok);
        // Only a run whose process is gone; a process that lives (or that we may not
        // signal) keeps its files.
        if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid() || pid > std::numeric_limits<pid_t>::max()
            || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) {
            continue;
        }
        if (QFile::remove(file.absoluteFilePath())) {
            ++removed;
        }
    }
    return removed;
}

} // namespace lirenna
