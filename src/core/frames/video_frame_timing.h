#pragma once

#include "frames/frame_table.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace lirenna {

enum class FrameTimingStatus {
    idle,    // no video
    reading, // the frame table is being read
    ready,   // the frame table is complete (shot detection may still run)
    failed,  // the video's frames could not be read
};

// What the program knows about the frames of the open video: the frame table
// (read first, quickly, from the container's packets) and the shot changes (found
// afterwards in the background, at a low priority, arriving as they are found).
// Both are cached per video. Everything is reported on the owning thread.
class VideoFrameTiming : public QObject {
    Q_OBJECT
public:
    // Scores below this are not kept; the sensitivity filters above it without a new run.
    static constexpr double lowestKeptScore = 0.05;
    static constexpr double defaultShotThreshold = 0.3;

    // binaryPath: the FFmpeg to run.
    explicit VideoFrameTiming(QString binaryPath, QObject* parent = nullptr);
    ~VideoFrameTiming() override;

    // Ends any running work and starts on videoPath (an empty path only clears).
    // A cached table (and cached shots) are in place before open returns.
    void open(const QString& videoPath);
    // Stops the running work; what was complete stays.
    void cancel();

    FrameTimingStatus status() const { return _status; }
    const QString& videoPath() const { return _videoPath; }
    // The frame table; null until it is complete.
    const FrameTable* table() const { return _table.get(); }
    // Every candidate found so far, in time order.
    const std::vector<ShotScore>& shotScores() const { return _shots; }
    // Whether shot detection has run to the end.
    bool shotsComplete() const { return _shotsComplete; }
    // The shot changes at or above the threshold.
    std::vector<Duration> shotChanges(double threshold = defaultShotThreshold) const;

    // Installs results directly: used by the readers and the cache, and by tests that
    // need a known table without a video.
    void adoptTable(FrameTable table);
    void addShotScores(const std::vector<ShotScore>& scores);
    void setShotsComplete(bool complete);

Q_SIGNALS:
    void statusChanged(FrameTimingStatus status);
    // The frame table was replaced (or cleared).
    void tableChanged();
    // Shot candidates were added (or cleared).
    void shotsChanged();

private:
    void setStatus(FrameTimingStatus status);
    void reset(const QString& videoPath);

    QString _binaryPath;
    FrameTimingStatus _status = FrameTimingStatus::idle;
    QString _videoPath;
    std::unique_ptr<const FrameTable> _table;
    std::vector<ShotScore> _shots;
    bool _shotsComplete = false;
};

} // namespace lirenna
