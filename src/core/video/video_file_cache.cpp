/*
 * Derives a cache key for a video from its contents and keeps derived results on disk, one file
 * per key. videoFileKey hashes a caller's salt with the file's size, modification time and its
 * first and last MiB, so different salts give separate keys for the same video. CacheFolder writes
 * through QSaveFile, and a load stamps the file's modification time with now. trim sorts by that
 * time, so files read or written longest ago are removed first.
 */
#include "video/video_file_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace lirenna {

namespace {
constexpr qint64 mib = 1024 * 1024;
} // namespace

std::optional<QString> videoFileKey(const QString& videoPath, QByteArrayView salt)
{
    QFile file(videoPath);
    const QFileInfo info(videoPath);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const qint64 size = file.size();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt);
    hash.addData(QByteArray::number(size));
    hash.addData(QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
    hash.addData(file.read(mib));
    if (size > mib) {
        // The tail read starts no earlier than the end of the head read. For 1.5 MiB it starts at
        // 1 MiB and hashes the last 0.5 MiB once; for 10 MiB it starts at 9 MiB.
        if (!file.seek(std::max(mib, size - mib))) {
            return std::nullopt;
        }
        hash.addData(file.read(mib));
    }
    // A failed read leaves an error on the device, so no key is built from partial bytes.
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return QString::fromLatin1(hash.result().toHex());
}

CacheFolder::CacheFolder(QString folder, QString suffix, qint64 capBytes)
    : _folder(std::move(folder))
    , _suffix(std::move(suffix))
    , _cap(capBytes)
{
}

QString CacheFolder::filePath(const QString& key) const
{
    return QDir(_folder).filePath(key + _suffix);
}

std::optional<QByteArray> CacheFolder::load(const QString& key) const
{
    QFile file(filePath(key));
    // ExistingOnly keeps a lookup from creating an empty file under the key.
    if (!file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly)) {
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    file.close();
    // The modification time is the last use: trimming drops the oldest first.
    if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    }
    return bytes;
}

bool CacheFolder::store(const QString& key, const QByteArray& bytes) const
{
    if (!QDir().mkpath(_folder)) {
        return false;
    }
    QSaveFile file(filePath(key));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // QSaveFile writes to a temporary name and renames on commit; on any failure the old file
    // under key stays as it was.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        return false;
    }
    // The new file is the newest, so trimming drops others first; a file larger than the cap on
    // its own is removed too, while store still returns true.
    trim();
    return true;
}

void CacheFolder::remove(const QString& key) const
{
    QFile::remove(filePath(key));
}

void CacheFolder::trim() const
{
    QFileInfoList files = QDir(_folder).entryInfoList({QStringLiteral("*") + _suffix}, QDir::Files, QDir::Time);
    qint64 total = 0;
    for (const QFileInfo& f : files) {
        total += f.size();
    }
    // Newest first: drop from the end.
    while (total > _cap && !files.isEmpty()) {
        const QFileInfo oldest = files.takeLast();
        // A file that cannot be removed keeps its size in total, so the loop goes on to older
        // ones. Cap 100, files 60, 50, 40 (newest first): removing 40 leaves 110, removing 50
        // leaves 60.
        if (QFile::remove(oldest.absoluteFilePath())) {
            total -= oldest.size();
        }
    }
}

} // namespace lirenna
