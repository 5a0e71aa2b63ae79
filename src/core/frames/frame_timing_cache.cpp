/*
 * Stores frame tables and shot-score lists as files in two CacheFolder instances on the same
 * directory, one with the ".frames" suffix and one with ".shots". The key for a video is computed
 * by videoFileKey from the path and a string holding both format versions. Loads decode the stored
 * bytes and remove an entry that does not decode; shot lists use their own layout of a 16-byte
 * header and 16 bytes per score.
 */
#include "frames/frame_timing_cache.h"

#include <QDataStream>
#include <QDir>
#include <QIODevice>
#include <QStandardPaths>

#include <cmath>

namespace lirenna {

namespace {
constexpr quint32 shotMagic = 0x4C53484F;
}

FrameTimingCache::FrameTimingCache(QString folder, qint64 capBytes)
    : _tables(folder, QStringLiteral(".frames"), capBytes)
    , _shots(folder, QStringLiteral(".shots"), capBytes / 4)
{
}

QString FrameTimingCache::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("frames"));
}

std::optional<QString> FrameTimingCache::keyFor(const QString& videoPath)
{
    return videoFileKey(videoPath,
                        QByteArrayLiteral("lirenna frames ") + QByteArray::number(FrameTable::formatVersion) + ' '
                            + QByteArray::number(shotFormatVersion));
}

std::optional<FrameTable> FrameTimingCache::loadTable(const QString& key) const
{
    const auto bytes = _tables.load(key);
    if (!bytes)
        return std::nullopt;
    auto table = FrameTable::deserialize(*bytes);
    // An empty table is treated like a damaged one: the file is removed and the caller gets
    // nothing, so the video is read again.
    if (!table || table->empty()) {
        _tables.remove(key);
        return std::nullopt;
    }
    return table;
}

bool FrameTimingCache::storeTable(const QString& key, const FrameTable& table) const
{
    return _tables.store(key, table.serialize());
}

std::optional<std::vector<ShotScore>> FrameTimingCache::loadShots(const QString& key) const
{
    const auto bytes = _shots.load(key);
    if (!bytes)
        return std::nullopt;
    auto shots = deserializeShots(*bytes);
    // A damaged shots file is removed so the next load does not decode it again.
    if (!shots)
        _shots.remove(key);
    return shots;
}

bool FrameTimingCache::storeShots(const QString& key, const std::vector<ShotScore>& shots) const
{
    return _shots.store(key, serializeShots(shots));
}

QByteArray FrameTimingCache::serializeShots(const std::vector<ShotScore>& shots)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    // Header of 4 + 4 + 8 = 16 bytes, then an 8-byte time and an 8-byte double per score.
    s << shotMagic << quint32(shotFormatVersion) << quint64(shots.size());
    for (const ShotScore& shot : shots)
        s << qint64(shot.time.count()) << shot.score;
    return out;
}

std::optional<std::vector<ShotScore>> FrameTimingCache::deserializeShots(QByteArrayView bytes)
{
    const QByteArray copy = bytes.toByteArray();
    QDataStream s(copy);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 version = 0;
    quint64 count = 0;
    s >> magic >> version >> count;
    // 3 scores need 16 + 3 × 16 = 64 bytes; any other size is rejected.
    if (s.status() != QDataStream::Ok || magic != shotMagic || version != quint32(shotFormatVersion)
        || 16 + count * 16 != quint64(copy.size()))
        return std::nullopt;
    std::vector<ShotScore> shots;
    shots.reserve(count);
    for (quint64 i = 0; i < count; ++i) {
        qint64 t = 0;
        double score = 0;
        s >> t >> score;
        // Rejects NaN or infinite scores and times that do not strictly rise, matching the sorted,
        // duplicate-free list that addShotScores keeps.
        if (!std::isfinite(score) || (!shots.empty() && Duration{t} <= shots.back().time))
            return std::nullopt;
        shots.push_back({Duration{t}, score});
    }
    if (s.status() != QDataStream::Ok)
        return std::nullopt;
    return shots;
}

} // namespace lirenna
