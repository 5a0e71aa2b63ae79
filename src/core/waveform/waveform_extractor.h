#pragma once

#include "sync/speech_activity.h"
#include "waveform/waveform_cache.h"
#include "waveform/waveform_peaks.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

namespace lirenna {

enum class WaveformStatus {
    idle, // nothing opened
    reading, // FFmpeg is running; the peaks grow
    ready, // every sample read (from FFmpeg or the cache)
    noAudio, // the video has no audio stream: nothing to show, nothing wrong
    failed, // the file or its audio could not be read
    cancelled, // stopped before the end; nothing kept
};

// Reads the first audio stream of a video into peaks with the bundled FFmpeg: a
// child process (no shell) at a lower scheduling priority that writes 16 kHz mono
// 16-bit samples to its standard output, the stream's start offset kept as
// silence, so the peaks start at the video's time 0. The peaks are built as the
// samples stream in; nothing is written until the end, when a finished waveform
// goes into the cache. A second open of an unchanged video is served by the cache
// without starting FFmpeg. Everything runs on the owning thread.
//
// The same samples feed a voice detector: the speech activity per 10 ms grows with
// the peaks and is cached beside them.
class WaveformExtractor : public QObject {
    Q_OBJECT
public:
    static constexpr int audioStream = 0; // the first audio stream
    static constexpr int childNiceness = 10;

    WaveformExtractor(QString binaryPath, WaveformCache cache = WaveformCache(), QObject* parent = nullptr);
    ~WaveformExtractor() override;

    // The arguments given to FFmpeg for a video.
    static QStringList arguments(const QString& videoPath);

    void setBinaryPath(QString path) { _binaryPath = std::move(path); }
    const QString& binaryPath() const { return _binaryPath; }
    const WaveformCache& cache() const { return _cache; }

    // Ends any running read and starts on videoPath (an empty path only clears).
    // A cached waveform is ready before open returns. With needSpeech, a cached
    // waveform without its speech activity is read again.
    void open(const QString& videoPath, bool needSpeech = false);
    // Ends the running read: the process is killed and reaped, its peaks dropped.
    void cancel();

    WaveformStatus status() const { return _status; }
    const QString& videoPath() const { return _videoPath; }
    // The peaks read so far; null when there are none.
    const WaveformPeaks* peaks() const { return _peaks.get(); }
    // The speech activity read so far (growing while reading); null when there is none,
    // also when a cached waveform was served without one.
    const SpeechActivity* speech() const;
    // Whether the current peaks came from the cache.
    bool servedFromCache() const { return _fromCache; }
    // How many FFmpeg processes this extractor started (for tests and diagnostics).
    int processStarts() const { return _starts; }
    qint64 processId() const;
    // The last lines FFmpeg wrote to its standard error, for the diagnostic log.
    const QString& errorText() const { return _errorText; }

Q_SIGNALS:
    // The peaks grew (at most every 50 ms while reading) or were replaced.
    void peaksChanged();
    void statusChanged(WaveformStatus status);

private:
    void _start();
    void _readOutput();
    void _readError();
    void _finished(int exitCode, bool normalExit);
    void _setStatus(WaveformStatus status);
    void _stopProcess();

    QString _binaryPath;
    WaveformCache _cache;
    QString _videoPath;
    QString _key;
    WaveformStatus _status = WaveformStatus::idle;
    std::unique_ptr<WaveformPeaks> _peaks;
    std::unique_ptr<SpeechDetector> _detector; // while reading
    std::unique_ptr<SpeechActivity> _speech; // when ready
    bool _fromCache = false;
    int _starts = 0;
    QProcess* _process = nullptr;
    QByteArray _oddByte; // the first byte of a sample cut between two reads
    QByteArray _errorTail;
    QString _errorText;
    QElapsedTimer _sinceReport;
};

} // namespace lirenna
