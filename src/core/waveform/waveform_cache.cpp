#include "waveform/waveform_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace lirenna {

namespace {

constexpr qint64 mib = 1024 * 1024;
const QString suffix = QStringLiteral(".peaks");

} // namespace

WaveformCache::WaveformCache(QString folder, qint64 capBytes) : _folder(std::move(folder)), _cap(capBytes) { }

QString WaveformCache::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("waveforms"));
}

std::optional<QString> WaveformCache::keyFor(const QString& videoPath, int streamIndex)
{
    QFile file(videoPath);
    const QFileInfo info(videoPath);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const qint64 size = file.size();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayLiteral("lirenna waveform"));
    hash.addData(QByteArray::number(WaveformPeaks::formatVersion));
    hash.addData(QByteArray::number(streamIndex));
    hash.addData(QByteArray::number(size));
    hash.addData(QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
    hash.addData(file.read(mib));
    if (size > mib) {
        if (!file.seek(std::max(mib, size - mib))) {
            return std::nullopt;
        }
        hash.addData(file.read(mib));
    }
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString WaveformCache::filePath(const QString& key) const
{
    return QDir(_folder).filePath(key + suffix);
}

std::optional<WaveformPeaks> WaveformCache::load(const QString& key) const
{
    QFile file(filePath(key));
    if (!file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly)) {
        return std::nullopt;
    }
    auto peaks = WaveformPeaks::deserialize(file.readAll());
    file.close();
    if (!peaks) {
        QFile::remove(filePath(key));
        return std::nullopt;
    }
    // The modification time is the last use: trimming drops the oldest first.
    if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    }
    return peaks;
}

bool WaveformCache::store(const QString& key, const WaveformPeaks& peaks) const
{
    if (!QDir().mkpath(_folder)) {
        return false;
    }
    QSaveFile file(filePath(key));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray bytes = peaks.serialize();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        return false;
    }
    trim();
    return true;
}

void WaveformCache::trim() const
{
    QFileInfoList files = QDir(_folder).entryInfoList({QStringLiteral("*") + suffix}, QDir::Files, QDir::Time);
    qint64 total = 0;
    for (const QFileInfo& f : files) {
        total += f.size();
    }
    // Newest first: drop from the end.
    while (total > _cap && !files.isEmpty()) {
        const QFileInfo oldest = files.takeLast();
        if (QFile::remove(oldest.absoluteFilePath())) {
            total -= oldest.size();
        }
    }
}

} // namespace lirenna
