#include "features/preview/mpv_video_player.h"

#include "features/preview/mpv_api.h"

#include <cstring>

#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>

#include <cmath>
#include <vector>

namespace lirenna {

namespace {

QString errorText(const mpv::Api* api, int code)
{
    return api ? QString::fromUtf8(api->errorString(code)) : QStringLiteral("error %1").arg(code);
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
    QString loadError;
    _api = mpv::load(&loadError);
    if (!_api) {
        fail(loadError);
        return;
    }
    _mpv = _api->create();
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
        _api->setOptionString(_mpv, name, value);
    }
    if (const int rc = _api->initialize(_mpv); rc < 0) {
        fail(errorText(_api, rc));
        return;
    }
    char apiType[] = "sw";
    mpv::RenderParam params[] = {{mpv::renderParamApiType, apiType}, {mpv::renderParamInvalid, nullptr}};
    if (const int rc = _api->renderContextCreate(&_render, _mpv, params); rc < 0) {
        _render = nullptr;
        fail(errorText(_api, rc));
        return;
    }
    _api->observeProperty(_mpv, 0, "time-pos", mpv::formatDouble);
    _api->setWakeupCallback(_mpv, &MpvVideoPlayer::onWakeup, this);
    _api->renderContextSetUpdateCallback(_render, &MpvVideoPlayer::onUpdate, this);
    const QByteArray file = QFileInfo(_path).absoluteFilePath().toUtf8();
    const char* args[] = {"loadfile", file.constData(), nullptr};
    const std::uint64_t id = addReply([this](const QString& error) {
        if (!error.isEmpty() && !_initialized) {
            fail(error);
        }
    });
    if (const int rc = _api->commandAsync(_mpv, id, args); rc < 0) {
        _replies.erase(id);
        fail(errorText(_api, rc));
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
    if (const int rc = _api->setPropertyAsync(_mpv, id, "loop-file", mpv::formatString, &value); rc < 0) {
        auto callback = std::move(_replies[id]);
        _replies.erase(id);
        if (callback) {
            callback(errorText(_api, rc));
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
    if (const int rc = _api->commandAsync(_mpv, id, argv.data()); rc < 0) {
        auto callback = std::move(_replies[id]);
        _replies.erase(id);
        if (callback) {
            callback(errorText(_api, rc));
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
    _api->setPropertyAsync(_mpv, 0, "pause", mpv::formatFlag, &flag);
    _playing = true;
}

void MpvVideoPlayer::pause()
{
    if (!_mpv || _disposed) {
        return;
    }
    int flag = 1;
    _api->setPropertyAsync(_mpv, 0, "pause", mpv::formatFlag, &flag);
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
        _api->renderContextSetUpdateCallback(_render, nullptr, nullptr);
        _api->renderContextFree(_render); // no update callback runs after this returns
        _render = nullptr;
    }
    if (_mpv) {
        _api->setWakeupCallback(_mpv, nullptr, nullptr);
        _api->terminateDestroy(_mpv);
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
    char* image = _api->getPropertyString(_mpv, "current-tracks/video/image");
    if (!image) {
        return false;
    }
    const bool still = qstrcmp(image, "yes") == 0;
    _api->free(image);
    return !still;
}

void MpvVideoPlayer::drainEvents()
{
    while (_mpv && !_disposed) {
        mpv::Event* event = _api->waitEvent(_mpv, 0);
        if (!event || event->eventId == mpv::eventNone) {
            return;
        }
        switch (event->eventId) {
        case mpv::eventFileLoaded: {
            double duration = 0;
            _api->getProperty(_mpv, "duration", mpv::formatDouble, &duration);
            std::int64_t w = 0;
            std::int64_t h = 0;
            _api->getProperty(_mpv, "width", mpv::formatInt64, &w);
            _api->getProperty(_mpv, "height", mpv::formatInt64, &h);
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
        case mpv::eventEndFile: {
            const auto* end = static_cast<mpv::EventEndFile*>(event->data);
            if (!_initialized && end && end->reason == mpv::endFileReasonError) {
                if (auto done = std::exchange(_initDone, {})) {
                    done(std::nullopt, errorText(_api, end->error));
                }
            }
            break;
        }
        case mpv::eventPlaybackRestart:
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
        case mpv::eventCommandReply:
        case mpv::eventSetPropertyReply: {
            if (event->replyUserdata == 0) {
                break;
            }
            auto it = _replies.find(event->replyUserdata);
            if (it == _replies.end()) {
                break;
            }
            Done done = std::move(it->second);
            _replies.erase(it);
            if (done) {
                done(event->error < 0 ? errorText(_api, event->error) : QString());
            }
            break;
        }
        case mpv::eventPropertyChange: {
            const auto* change = static_cast<mpv::EventProperty*>(event->data);
            if (change && change->format == mpv::formatDouble && qstrcmp(change->name, "time-pos") == 0) {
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
    const std::uint64_t flags = _api->renderContextUpdate(_render);
    const bool newFrame = (flags & mpv::renderUpdateFrame) != 0;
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
    mpv::RenderParam params[] = {
        {mpv::renderParamSwSize, size},
        {mpv::renderParamSwFormat, format},
        {mpv::renderParamSwStride, &stride},
        {mpv::renderParamSwPointer, _buffer.bits()},
        {mpv::renderParamBlockForTargetTime, &block},
        {mpv::renderParamInvalid, nullptr},
    };
    if (_api->renderContextRender(_render, params) < 0) {
        return;
    }
    // A copy of the rows, so a picture still held elsewhere is never written into.
    std::memcpy(_picture.bits(), _buffer.constBits(),
                std::size_t(_picture.bytesPerLine()) * std::size_t(target.height()));
    ++_renderedFrames;
    Q_EMIT pictureChanged();
}

} // namespace lirenna
