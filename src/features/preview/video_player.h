#pragma once

#include "ass/ass_time.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lirenna {

// What a loaded video reports once it is initialised.
struct VideoInfo {
    Duration duration{0};
    QSize naturalSize;
    // A moving picture: false for sound only, a still image or only cover art.
    bool hasPicture = true;
};

// The video player the preview relies on: open a local file, initialise it (its
// duration and natural size, or a failure), loop, seek, play, pause, step one
// frame, read the position, dispose, and the current picture rendered at a
// requested size.
// Everything is called and answered on the UI thread; callbacks never run after
// dispose() has returned.
class VideoPlayer : public QObject {
    Q_OBJECT
public:
    // An empty error means success.
    using Done = std::function<void(const QString& error)>;
    using Initialized = std::function<void(std::optional<VideoInfo> info, const QString& error)>;

    using QObject::QObject;
    ~VideoPlayer() override = default;

    virtual QString path() const = 0;
    // Starts loading the file; done runs exactly once (unless disposed first).
    virtual void initialize(Initialized done) = 0;
    virtual bool isInitialized() const = 0;
    virtual VideoInfo info() const = 0;
    virtual void setLooping(bool looping, Done done) = 0;
    virtual void seek(Duration t, Done done) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Shows the next frame and stays paused (a paused player's own one-frame step).
    virtual void stepForward(Done done) = 0;
    // Shows the frame before and stays paused; slower than a seek when the frame
    // times are known, as the player decodes from the keyframe before.
    virtual void stepBack(Done done) = 0;
    virtual bool isPlaying() const = 0;
    // The time of the picture last presented, if known.
    virtual std::optional<Duration> position() const = 0;
    // The size (device pixels) the picture is rendered at; the video keeps its
    // aspect within it. Setting it renders the current picture again.
    virtual void setViewSize(QSize size) = 0;
    // The last rendered picture (null before the first one).
    virtual QImage picture() const = 0;
    // Releases everything; done runs when the player is gone (possibly at once).
    virtual void dispose(std::function<void()> done = {}) = 0;

Q_SIGNALS:
    // A new picture is available through picture().
    void pictureChanged();
    // The presentation time advanced to a newly shown frame.
    void frameTime(lirenna::Duration time);
};

using VideoPlayerFactory = std::function<std::unique_ptr<VideoPlayer>(const QString& path)>;

} // namespace lirenna
