#include "features/preview/mpv_video_player.h"

#include <cstring>

#include <mpv/client.h>
#include <mpv/render.h>

#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>

#include <cmath>
#include <vector>

namespace lirenna {

namespace {

QString errorText(int code)
{
    return QString::fromUtf8(mpv_error_string(code));
}

Duration secondsToDuration(double seconds)
{
    return Duration{std::llround(seconds * 1'000'000.0)};
}

} // namespace

MpvVideoPlayer::MpvVideoPlayer(const QString& path, QObject* parent) : VideoPlayer(parent), _path(path)
{
}

MpvVideoPlayer::~MpvVideoPlayer()
{
    destroyNow();
}

void MpvVideoPlayer::initialize(Initialized done)
{
    _initDone = std::move(done);
    _mpv = mpv_create();
    if (!_mpv) {
        fail(QStringLiteral("libmpv could not create a player"));
        return;
    }
    // Decoded in software, no configuration files, no subtitles of its own (the
    // overlay draws them), and no audio rather than no video without a sound device.
    const std::pair<const char*, const char*> options[] = {
        {"config", "no"},
        {"terminal", "no"},
        {"vo", "libmpv"},
        {"hwdec", "no"},
        {"keep-open", "yes"},
        {"sid", "no"},
        {"hr-seek", "yes"},
        {"pause", "yes"},
        {"audio-fallback-to-null", "yes"},
        {"idle", "yes"},
        {"input-default-bindings", "no"},
        {"osc", "no"},
    };
    for (const auto& [name, value] : options) {
        mpv_set_option_string(_mpv, name, value);
    }
    if (const int rc = mpv_initialize(_mpv); rc < 0) {
        fail(errorText(rc));
        return;
    }
    char apiType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, apiType}, {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (const int rc = mpv_render_context_create(&_render, _mpv, params); rc < 0) {
        _render = nullptr;
        fail(errorText(rc));
        return;
    }
    mpv_observe_property(_mpv, 0, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_set_wakeup_callback(_mpv, &MpvVideoPlayer::onWakeup, this);
    mpv_render_context_set_update_callback(_render, &MpvVideoPlayer::onUpdate, this);
    const QByteArray file = QFileInfo(_path).absoluteFilePath().toUtf8();
    const char* args[] = {"loadfile", file.constData(), nullptr};
    const std::uint64_t id = addReply([this](const QString& error) {
        if (!error.isEmpty() && !_initialized) {
            fail(error);
        }
    });
    if (const int rc = mpv_command_async(_mpv, id, args); rc < 0) {
        _replies.erase(id);
        fail(errorText(rc));
    }
}

void MpvVideoPlayer::fail(const QString& error)
{
    if (!_initDone) {
        return;
    }
    // Answered after the current step, like every other answer of the player.
    QTimer::singleShot(0, this, [this, done = std::exchange(_initDone, {}), error] {
        if (!_disposed) {
            done(std::nullopt, error);
        }
    });
}

std::uint64_t MpvVideoPlayer::addReply(Done done)
{
    const std::uint64_t id = _nextReply++;
    _replies.emplace(id, std::move(done));
    return id;
}

void MpvVideoPlayer::setLooping(bool looping, Done done)
{
    if (!_mpv || _disposed) {
        if (done) {
            done(QStringLiteral("player released"));
        }
        return;
    }
    const char* value = looping ? "inf" : "no";
    const std::uint64_t id = addReply(std::move(done));
    if (const int rc = mpv_set_property_async(_mpv, id, "loop-file", MPV_FORMAT_STRING, &value); rc < 0) {
        auto callback = std::move(_replies[id]);
        _replies.erase(id);
        if (callback) {
            callback(errorText(rc));
        }
    }
}

// Runs an asynchronous command; done answers it (or at once when it cannot be sent).
void MpvVideoPlayer::command(std::initializer_list<const char*> args, Done done)
{
    if (!_mpv || _disposed) {
        if (done) {
            done(QStringLiteral("player released"));
        }
        return;
    }
    std::vector<const char*> argv(args);
    argv.push_back(nullptr);
    const std::uint64_t id = addReply(std::move(done));
    if (const int rc = mpv_command_async(_mpv, id, argv.data()); rc < 0) {
        auto callback = std::move(_replies[id]);
        _replies.erase(id);
        if (callback) {
            callback(errorText(rc));
        }
    }
}

void MpvVideoPlayer::seek(Duration t, Done done)
{
    if (_seeking && _seekTarget == t && _mpv && !_disposed) {
        // Already on its way there; a second seek would only make the restarts ambiguous.
        if (done) {
            done(QString());
        }
        return;
    }
    dropHeldSteps(); // the user moved on: a step still waiting would land past the new time
    const QByteArray seconds = QByteArray::number(double(t.count()) / 1'000'000.0, 'f', 6);
    startSeek({"seek", seconds.constData(), "absolute+exact"}, std::move(done));
    _seekTarget = t;
}

// A seek runs until libmpv restarts playback after it. A step sent meanwhile is
// swallowed by it (a step back is ignored, a step forward shows the sought frame),
// so steps wait for the restart.
void MpvVideoPlayer::startSeek(std::initializer_list<const char*> args, Done done)
{
    const std::uint64_t serial = ++_seekSerial;
    _seeking = true;
    _seekAnswered = false;
    command(args, [this, serial, done = std::move(done)](const QString& error) {
        if (serial == _seekSerial) {
            _seekAnswered = true;
            if (!error.isEmpty()) {
                seekFinished(); // no restart follows a refused seek
            }
        }
        if (done) {
            done(error);
        }
    });
}

void MpvVideoPlayer::seekFinished()
{
    _seeking = false;
    while (!_seeking && !_heldSteps.empty()) {
        auto [direction, done] = std::move(_heldSteps.front());
        _heldSteps.pop_front();
        sendStep(direction, std::move(done));
    }
}

void MpvVideoPlayer::dropHeldSteps()
{
    auto held = std::exchange(_heldSteps, {});
    for (auto& [direction, done] : held) {
        if (done) {
            done(QStringLiteral("superseded by a seek"));
        }
    }
}

// Both steps leave libmpv paused; a step back is a seek of its own.
void MpvVideoPlayer::sendStep(int direction, Done done)
{
    if (direction > 0) {
        command({"frame-step"}, std::move(done));
    } else {
        startSeek({"frame-back-step"}, std::move(done));
        _seekTarget.reset(); // wherever the frame before lies
    }
}

void MpvVideoPlayer::holdOrSendStep(int direction, Done done)
{
    _playing = false;
    if (_seeking && _mpv && !_disposed) {
        _heldSteps.emplace_back(direction, std::move(done));
    } else {
        sendStep(direction, std::move(done));
    }
}

void MpvVideoPlayer::stepForward(Done done)
{
    holdOrSendStep(1, std::move(done));
}

void MpvVideoPlayer::stepBack(Done done)
{
    holdOrSendStep(-1, std::move(done));
}

void MpvVideoPlayer::play()
{
    if (!_mpv || _disposed) {
        return;
    }
    int flag = 0;
    mpv_set_property_async(_mpv, 0, "pause", MPV_FORMAT_FLAG, &flag);
    _playing = true;
}

void MpvVideoPlayer::pause()
{
    if (!_mpv || _disposed) {
        return;
    }
    int flag = 1;
    mpv_set_property_async(_mpv, 0, "pause", MPV_FORMAT_FLAG, &flag);
    _playing = false;
}

void MpvVideoPlayer::setViewSize(QSize size)
{
    if (size == _viewSize) {
        return;
    }
    _viewSize = size;
    renderIfNeeded(true);
}

void MpvVideoPlayer::dispose(std::function<void()> done)
{
    _disposed = true;
    _initDone = {};
    _replies.clear();
    _heldSteps.clear();
    destroyNow();
    if (done) {
        done();
    }
}

void MpvVideoPlayer::destroyNow()
{
    if (_render) {
        mpv_render_context_set_update_callback(_render, nullptr, nullptr);
        mpv_render_context_free(_render); // no update callback runs after this returns
        _render = nullptr;
    }
    if (_mpv) {
        mpv_set_wakeup_callback(_mpv, nullptr, nullptr);
        mpv_terminate_destroy(_mpv);
        _mpv = nullptr;
    }
}

// libmpv's threads: only post to the UI thread, once until it has run.
void MpvVideoPlayer::onWakeup(void* self)
{
    auto* p = static_cast<MpvVideoPlayer*>(self);
    if (!p->_wakeupPosted.exchange(true)) {
        QMetaObject::invokeMethod(
            p,
            [p] {
            p->_wakeupPosted = false;
            p->drainEvents();
            },
            Qt::QueuedConnection);
    }
}

void MpvVideoPlayer::onUpdate(void* self)
{
    auto* p = static_cast<MpvVideoPlayer*>(self);
    if (!p->_updatePosted.exchange(true)) {
        // Every update redraws: when this thread was too slow to take a frame,
        // libmpv makes it the current one without flagging it as new, and only a
        // redraw shows it (a paused seek would otherwise keep the old picture).
        QMetaObject::invokeMethod(
            p,
            [p] {
            p->_updatePosted = false;
            p->renderIfNeeded(true);
            },
            Qt::QueuedConnection);
    }
}

bool MpvVideoPlayer::hasMovingPicture() const
{
    // The chosen video track: none for sound only; "image" for a still picture (a
    // PNG under any name) and for cover art.
    char* image = mpv_get_property_string(_mpv, "current-tracks/video/image");
    if (!image) {
        return false;
    }
    const bool still = qstrcmp(image, "yes") == 0;
    mpv_free(image);
    return !still;
}

void MpvVideoPlayer::drainEvents()
{
    while (_mpv && !_disposed) {
        mpv_event* event = mpv_wait_event(_mpv, 0);
        if (!event || event->event_id == MPV_EVENT_NONE) {
            return;
        }
        switch (event->event_id) {
        case MPV_EVENT_FILE_LOADED: {
            double duration = 0;
            mpv_get_property(_mpv, "duration", MPV_FORMAT_DOUBLE, &duration);
            std::int64_t w = 0;
            std::int64_t h = 0;
            mpv_get_property(_mpv, "width", MPV_FORMAT_INT64, &w);
            mpv_get_property(_mpv, "height", MPV_FORMAT_INT64, &h);
            _info = VideoInfo{std::isfinite(duration) && duration > 0 ? secondsToDuration(duration) : Duration{0},
                              QSize(int(w), int(h)), hasMovingPicture()};
            if (!_initialized) {
                _initialized = true;
                if (auto done = std::exchange(_initDone, {})) {
                    done(_info, QString());
                }
            }
            break;
        }
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<mpv_event_end_file*>(event->data);
            if (!_initialized && end && end->reason == MPV_END_FILE_REASON_ERROR) {
                if (auto done = std::exchange(_initDone, {})) {
                    done(std::nullopt, errorText(end->error));
                }
            }
            break;
        }
        case MPV_EVENT_PLAYBACK_RESTART:
            // libmpv says this only once the first frame after the (re)start has
            // reached its output. When this thread was too slow to take that frame
            // (it waits 0.2 s), libmpv made it the current one without flagging it as
            // new, so no later update would draw it: draw it now. The same holds for
            // the very first frame of a file.
            _hasFrame = true;
            renderIfNeeded(true);
            if (_seeking && _seekAnswered) {
                // The restart of an earlier seek can come after the answer to the
                // latest; the latest's restart finds the player at its time.
                if (!_seekTarget
                    || (_position && *_position >= *_seekTarget - std::chrono::milliseconds(5)
                        && *_position < *_seekTarget + std::chrono::milliseconds(100))) {
                    seekFinished();
                } else {
                    // A player that lands further away still lets the steps go soon.
                    QTimer::singleShot(1000, this, [this, serial = _seekSerial] {
                        if (_seeking && serial == _seekSerial && !_disposed) {
                            seekFinished();
                        }
                    });
                }
            }
            break;
        case MPV_EVENT_COMMAND_REPLY:
        case MPV_EVENT_SET_PROPERTY_REPLY: {
            if (event->reply_userdata == 0) {
                break;
            }
            auto it = _replies.find(event->reply_userdata);
            if (it == _replies.end()) {
                break;
            }
            Done done = std::move(it->second);
            _replies.erase(it);
            if (done) {
                done(event->error < 0 ? errorText(event->error) : QString());
            }
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* change = static_cast<mpv_event_property*>(event->data);
            if (change && change->format == MPV_FORMAT_DOUBLE && qstrcmp(change->name, "time-pos") == 0) {
                const Duration t = secondsToDuration(*static_cast<double*>(change->data));
                if (t != _position) {
                    _position = t;
                    if (_initialized) {
                        Q_EMIT frameTime(t);
                    }
                }
            }
            break;
        }
        default:
            break;
        }
    }
}

void MpvVideoPlayer::renderIfNeeded(bool force)
{
    if (!_render || _disposed) {
        return;
    }
    const std::uint64_t flags = mpv_render_context_update(_render);
    const bool newFrame = (flags & MPV_RENDER_UPDATE_FRAME) != 0;
    _hasFrame = _hasFrame || newFrame;
    if (!(newFrame || (force && _hasFrame))) {
        return;
    }
    // Frames are consumed even while nothing shows them (a tiny picture then), so
    // playback and seeks never wait for a view.
    const QSize target = _viewSize.isEmpty() ? QSize(64, 36) : _viewSize;
    // The scaler may write a little past the last row: the buffer has spare rows,
    // and the picture shown is a view of the first rows.
    if (_buffer.width() != target.width() || _buffer.height() != target.height() + 4) {
        _buffer = QImage(target.width(), target.height() + 4, QImage::Format_RGB32);
    }
    if (_picture.size() != target) {
        _picture = QImage(target, QImage::Format_RGB32);
    }
    int size[2] = {target.width(), target.height()};
    char format[] = "bgr0";
    std::size_t stride = std::size_t(_buffer.bytesPerLine());
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, _buffer.bits()},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(_render, params) < 0) {
        return;
    }
    // A copy of the rows, so a picture still held elsewhere is never written into.
    std::memcpy(_picture.bits(), _buffer.constBits(),
                std::size_t(_picture.bytesPerLine()) * std::size_t(target.height()));
    ++_renderedFrames;
    Q_EMIT pictureChanged();
}

} // namespace lirenna
