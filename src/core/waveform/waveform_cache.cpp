/*
 * Keeps finished waveforms and their speech activity in two CacheFolders: peaks as ".peaks" files
 * in the main folder and speech as ".speech" files in its "speech" subfolder. Both use one key per
 * video stream, built from the file's contents with a salt carrying the peaks format version and
 * the stream index. Loading goes through each type's deserialize, and a file that fails it is
 * deleted.
 */
#include "waveform/waveform_cache.h"

#include <QDir>
#include <QStandardPaths>

namespace lirenna {

WaveformCache::WaveformCache(QString folder, qint64 capBytes)
    : _folder(std::move(folder))
    , _files(_folder, QStringLiteral(".peaks"), capBytes)
    , _speech(QDir(_folder).filePath(QStringLiteral("speech")), QStringLiteral(".speech"), capBytes / 4)
{
}

QString WaveformCache::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("waveforms"));
}

std::optional<QString> WaveformCache::keyFor(const QString& videoPath, int streamIndex)
{
    // A new formatVersion or another stream index gives a new key, so files in an older format are
    // never looked up again and leave only through trimming.
    return videoFileKey(videoPath,
                        QByteArrayLiteral("lirenna waveform") + QByteArray::number(WaveformPeaks::formatVersion)
                            + QByteArray::number(streamIndex));
}

QString WaveformCache::filePath(const QString& key) const
{
    return _files.filePath(key);
}

std::optional<WaveformPeaks> WaveformCache::load(const QString& key) const
{
    const auto bytes = _files.load(key);
    if (!bytes) {
        return std::nullopt;
    }
    auto peaks = WaveformPeaks::deserialize(*bytes);
    if (!peaks) {
        // Removing the damaged file makes the next load a clean miss, so a fresh read can store a
        // good one.
        _files.remove(key);
    }
    return peaks;
}

bool WaveformCache::store(const QString& key, const WaveformPeaks& peaks) const
{
    return _files.store(key, peaks.serialize());
}

void WaveformCache::trim() const
{
    // Each folder is trimmed to its own cap; neither counts the other's files.
    _files.trim();
    _speech.trim();
}

std::optional<SpeechActivity> WaveformCache::loadSpeech(const QString& key) const
{
    const auto bytes = _speech.load(key);
    if (!bytes) {
        return std::nullopt;
    }
    auto speech = SpeechActivity::deserialize(*bytes);
    if (!speech) {
        // As with peaks: the load has already marked the file as used, so it is removed outright.
        _speech.remove(key);
    }
    return speech;
}

bool WaveformCache::storeSpeech(const QString& key, const SpeechActivity& speech) const
{
    return _speech.store(key, speech.serialize());
}

} // namespace lirenna
