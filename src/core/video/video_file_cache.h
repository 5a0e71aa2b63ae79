#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace lirenna {

// A key for what is derived from a video file: a hash of salt (what is derived and in
// which format), the file's size, its modification time and the bytes of its first and
// last MiB. A changed or replaced video never meets old results. Nothing when the file
// cannot be read.
std::optional<QString> videoFileKey(const QString& videoPath, QByteArrayView salt);

// A folder of cached files, one per key, all with one suffix. Files are written under
// a temporary name and renamed; a read marks a file as just used; above the size cap
// the least recently used files with the suffix go.
class CacheFolder {
public:
    CacheFolder(QString folder, QString suffix, qint64 capBytes);

    const QString& folder() const { return _folder; }
    QString filePath(const QString& key) const;

    // The bytes stored under key, marking them as just used; nothing when absent.
    std::optional<QByteArray> load(const QString& key) const;
    // Stores bytes under key, then trims the folder to the cap. False when they could not be written.
    bool store(const QString& key, const QByteArray& bytes) const;
    void remove(const QString& key) const;
    // Removes the least recently used files until those with the suffix hold at most the cap.
    void trim() const;

private:
    QString _folder;
    QString _suffix;
    qint64 _cap;
};

} // namespace lirenna
