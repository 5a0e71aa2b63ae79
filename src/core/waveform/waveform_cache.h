#pragma once

#include "sync/speech_activity.h"
#include "video/video_file_cache.h"
#include "waveform/waveform_peaks.h"

#include <QString>

#include <optional>

namespace lirenna {

// Finished waveforms on disk, one file per audio stream of a video, in the user's
// cache folder. A file's key is made from the video's size, modification time and
// the bytes of its first and last MiB, with the stream and the format version, so
// a changed or replaced video never meets an old waveform. Files are written under
// a temporary name and renamed; above the size cap the least recently used go.
// The speech activity read with a waveform is kept under the same key in the
// subfolder "speech", with a cap of its own.
class WaveformCache {
public:
    static constexpr qint64 defaultCapBytes = 256LL * 1024 * 1024;

    explicit WaveformCache(QString folder = defaultFolder(), qint64 capBytes = defaultCapBytes);

    // <cache location>/waveforms
    static QString defaultFolder();
    const QString& folder() const { return _folder; }

    // The key of a video's stream; nothing when the file cannot be read.
    static std::optional<QString> keyFor(const QString& videoPath, int streamIndex);
    QString filePath(const QString& key) const;

    // The waveform stored under key, marking it as just used; nothing when absent or damaged
    // (a damaged file is removed).
    std::optional<WaveformPeaks> load(const QString& key) const;
    // Stores a finished waveform, then trims the folder to the cap. False when it could not be written.
    bool store(const QString& key, const WaveformPeaks& peaks) const;
    // Removes the least recently used files until the folder holds at most the cap.
    void trim() const;

    // The speech activity stored under key; nothing when absent or damaged (then removed).
    std::optional<SpeechActivity> loadSpeech(const QString& key) const;
    bool storeSpeech(const QString& key, const SpeechActivity& speech) const;

private:
    QString _folder;
    CacheFolder _files;
    CacheFolder _speech;
};

} // namespace lirenna
