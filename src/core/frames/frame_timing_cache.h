#pragma once

#include "frames/frame_table.h"
#include "video/video_file_cache.h"

#include <QString>

#include <optional>
#include <vector>

namespace lirenna {

// Finished frame tables and complete shot-change scores on disk, one file of each per
// video, in the user's cache folder, keyed like the waveforms (the video's size,
// modification time and first and last MiB) with the formats' versions.
class FrameTimingCache {
public:
    static constexpr qint64 defaultCapBytes = 64LL * 1024 * 1024;
    // Raised when the way shots are scored changes, so old scores are not reused.
    static constexpr int shotFormatVersion = 1;

    explicit FrameTimingCache(QString folder = defaultFolder(), qint64 capBytes = defaultCapBytes);

    // <cache location>/frames
    static QString defaultFolder();
    const QString& folder() const { return _tables.folder(); }

    // The key of a video; nothing when the file cannot be read.
    static std::optional<QString> keyFor(const QString& videoPath);

    // Nothing when absent or damaged (a damaged file is removed).
    std::optional<FrameTable> loadTable(const QString& key) const;
    bool storeTable(const QString& key, const FrameTable& table) const;
    std::optional<std::vector<ShotScore>> loadShots(const QString& key) const;
    bool storeShots(const QString& key, const std::vector<ShotScore>& shots) const;

    static QByteArray serializeShots(const std::vector<ShotScore>& shots);
    static std::optional<std::vector<ShotScore>> deserializeShots(QByteArrayView bytes);

private:
    CacheFolder _tables;
    CacheFolder _shots;
};

} // namespace lirenna
