#pragma once

#include "frames/ffmpeg_listing_readers.h"
#include "frames/frame_table.h"
#include "frames/frame_timing_cache.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QProcess;
class QTimer;

namespace lirenna {

enum class FrameTimingStatus {
    idle, // no video
    reading, // the frame table is being read
    ready, // the frame table is complete (shot detection may still run)
    failed, // the video's frames could not be read
};

// What the program knows about the frames of the open video: the frame table
// (read first, quickly, from the container's packets) and the shot changes (found
// afterwards in the background, at a low priority, arriving as they are found).
// Both are cached per video. Everything is reported on the owning thread.
//
// Both readers are FFmpeg child processes started without a shell. The table comes
// from a stream copy of the first video stream (cover pictures aside) listed packet
// by packet. Its times are the player's: the file's own times less its start time,
// except for MP4/QuickTime files, whose own times the player keeps (see
// FfmpegInputHeader), so a time in the table is when the preview shows that frame.
// The shot changes come from decoding that stream, scaled down, through FFmpeg's
// scene score; only frames scoring above lowestKeptScore are reported, so the owning
// thread handles one line per candidate and never one per analysed frame.
class VideoFrameTiming : public QObject {
    Q_OBJECT
public:
    // Scores below this are not kept; the sensitivity filters above it without a new run.
    static constexpr double lowestKeptScore = 0.05;
    static constexpr double defaultShotThreshold = 0.3;

    // The niceness of the two readers: the table is wanted soon, the shots whenever.
    static constexpr int tableNiceness = 10;
    static constexpr int shotNiceness = 19;
    // Shot candidates reach the owning thread at most this often while detection runs.
    static constexpr int shotReportMs = 250;
    // The width the pictures are scaled down to before scoring.
    static constexpr int shotScoreWidth = 320;

    // binaryPath: the FFmpeg to run.
    explicit VideoFrameTiming(QString binaryPath, QObject* parent = nullptr);
    VideoFrameTiming(QString binaryPath, FrameTimingCache cache, QObject* parent = nullptr);
    ~VideoFrameTiming() override;

    // The arguments given to FFmpeg for the frame table and for the shot changes.
    static QStringList tableArguments(const QString& videoPath);
    static QStringList shotArguments(const QString& videoPath);

    // Ends any running work and starts on videoPath (an empty path only clears).
    // A cached table (and cached shots) are in place before open returns.
    void open(const QString& videoPath);
    // Stops the running work (its processes are killed and reaped); what was complete
    // stays. A table still being read is dropped and the status becomes idle.
    void cancel();

    FrameTimingStatus status() const { return _status; }
    const QString& videoPath() const { return _videoPath; }
    // The frame table; null until it is complete.
    const FrameTable* table() const { return _table.get(); }
    // Every candidate found so far, in time order.
    const std::vector<ShotScore>& shotScores() const { return _shots; }
    // Whether shot detection has run to the end.
    bool shotsComplete() const { return _shotsComplete; }
    // Whether shot detection is running now.
    bool shotsRunning() const { return _shotProcess != nullptr; }
    // The shot changes at or above the threshold.
    std::vector<Duration> shotChanges(double threshold = defaultShotThreshold) const;

    // Installs results directly: used by the readers and the cache, and by tests that
    // need a known table without a video.
    void adoptTable(FrameTable table);
    void addShotScores(const std::vector<ShotScore>& scores);
    void setShotsComplete(bool complete);

    const FrameTimingCache& cache() const { return _cache; }
    // How many FFmpeg processes were started (for tests and diagnostics).
    int processStarts() const { return _starts; }
    // The process ids of the running readers; 0 when none runs.
    qint64 shotProcessId() const;
    // FFmpeg's last messages when a reader failed, for the diagnostic log.
    const QString& errorText() const { return _errorText; }

Q_SIGNALS:
    void statusChanged(FrameTimingStatus status);
    // The frame table was replaced (or cleared).
    void tableChanged();
    // Shot candidates were added (or cleared).
    void shotsChanged();

private:
    void setStatus(FrameTimingStatus status);
    void reset(const QString& videoPath);
    QProcess* startProcess(const QStringList& arguments, int niceness);
    void stopProcesses();
    void startTable();
    void tableFinished(bool ok);
    void readTableLog(QProcess* process);
    void readTableLogLine(QByteArrayView line);
    void startShots();
    void readShots();
    void flushShots();
    void shotsFinished(bool ok);

    QString _binaryPath;
    FrameTimingCache _cache;
    QString _key;
    int _starts = 0;
    quint64 _generation = 0; // counts opens, so work of an earlier video is dropped
    QString _errorText;
    QProcess* _tableProcess = nullptr;
    FramePacketReader _packets;
    QByteArray _tableLog;
    LineSplitter _tableLogLines;
    FfmpegInputHeader _tableHeader;
    QProcess* _shotProcess = nullptr;
    SceneScoreReader _scenes;
    std::vector<ShotScore> _pendingShots;
    QElapsedTimer _sinceShotReport;
    QTimer* _shotTimer = nullptr;
    FrameTimingStatus _status = FrameTimingStatus::idle;
    QString _videoPath;
    std::unique_ptr<const FrameTable> _table;
    std::vector<ShotScore> _shots;
    bool _shotsComplete = false;
};

} // namespace lirenna
