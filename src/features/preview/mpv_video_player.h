#pragma once

#include "features/preview/video_player.h"

#include <atomic>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>

namespace lirenna {

namespace mpv {
struct Api;
struct Handle;
struct RenderContext;
} // namespace mpv

// The video player on libmpv's render API, rendering in software into a QImage
// on the UI thread. libmpv's own threads only post queued calls to the UI thread;
// every libmpv call stays in this class. The library loads with the first player.
class MpvVideoPlayer final : public VideoPlayer {
    Q_OBJECT
public:
    explicit MpvVideoPlayer(const QString& path, QObject* parent = nullptr);
    ~MpvVideoPlayer() override;

    QString path() const override { return _path; }
    void initialize(Initialized done) override;
    bool isInitialized() const override { return _initialized; }
    VideoInfo info() const override { return _info; }
    void setLooping(bool looping, Done done) override;
    void seek(Duration t, Done done) override;
    void play() override;
    void pause() override;
    void stepForward(Done done) override;
    void stepBack(Done done) override;
    bool isPlaying() const override { return _playing; }
    std::optional<Duration> position() const override { return _position; }
    void setViewSize(QSize size) override;
    QImage picture() const override { return _picture; }
    void dispose(std::function<void()> done = {}) override;

    // Frames rendered so far (for measurements).
    qint64 renderedFrames() const { return _renderedFrames; }
    // A seek (or a step back) is on its way: its frame is not shown yet.
    bool seeking() const { return _seeking; }

private:
    static void onWakeup(void* self);
    static void onUpdate(void* self);
    void drainEvents();
    bool hasMovingPicture() const;
    void renderIfNeeded(bool force);
    void fail(const QString& error);
    std::uint64_t addReply(Done done);
    void command(std::initializer_list<const char*> args, Done done);
    void startSeek(std::initializer_list<const char*> args, Done done);
    void seekFinished();
    void dropHeldSteps();
    void sendStep(int direction, Done done);
    void holdOrSendStep(int direction, Done done);
    void destroyNow();

    QString _path;
    const mpv::Api* _api = nullptr;
    mpv::Handle* _mpv = nullptr;
    mpv::RenderContext* _render = nullptr;
    Initialized _initDone;
    bool _initialized = false;
    bool _playing = false;
    bool _disposed = false;
    bool _hasFrame = false;
    VideoInfo _info;
    std::optional<Duration> _position;
    QSize _viewSize;
    QImage _buffer;
    QImage _picture;
    qint64 _renderedFrames = 0;
    std::uint64_t _nextReply = 1;
    std::map<std::uint64_t, Done> _replies;
    // A seek (or a step back) is running until libmpv restarts playback after it;
    // steps asked for meanwhile wait for that, in order.
    bool _seeking = false;
    bool _seekAnswered = true;
    std::uint64_t _seekSerial = 0;
    std::optional<Duration> _seekTarget; // of the latest exact seek
    std::deque<std::pair<int, Done>> _heldSteps;
    std::atomic<bool> _wakeupPosted{false};
    std::atomic<bool> _updatePosted{false};
};

} // namespace lirenna
