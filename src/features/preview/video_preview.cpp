/*
 * Shows a video player's picture inside a rounded panel and keeps the player and the playhead in
 * step. setInputs decides when to load. _init builds a player through the factory and keeps it in
 * _loading while it initialises. It then checks picture and duration, and loops and seeks the
 * player to the playhead before _adopt makes it the controller. Each load bumps _generation, so
 * callbacks from a superseded load dispose their player instead of adopting it. While playing,
 * frame times and a position timer feed the playhead through onSeek; while paused, playhead
 * changes become throttled seeks, snapped to frame starts when a frame table is known.
 */
#include "features/preview/video_preview.h"

#include "common/icons.h"
#include "common/playhead_value.h"
#include "common/theme.h"
#include "editor/playhead_time.h"
#include "features/preview/mpv_video_player.h"
#include "features/preview/seek_throttle.h"
#include "frames/frame_table.h"
#include "l10n/app_localizations.h"
#include "state/diagnostic_log.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace lirenna {

namespace {

using namespace std::chrono_literals;

// Interval handed to the seek throttle for seeks made while paused.
constexpr auto kSeekInterval = 100ms;
// Interval of the timer that reads the player's position back into the playhead while playing.
constexpr auto kPositionInterval = 100ms;
// While playing, a playhead more than this many ms from the shown position counts as a jump and
// seeks at once; smaller gaps are just the playhead trailing playback.
constexpr qint64 kPlayingJumpMs = 400;
// While paused with no frame table, differences up to this many ms are taken as the player's own
// rounding and cause no seek.
constexpr qint64 kPausedDriftMs = 20;
// Corner radius of the panel's clip path and border.
constexpr int kRadius = 12;

// Divides the count by 1000, truncating toward zero, for the whole-ms drift checks; e.g. 1234567
// gives 1234.
qint64 wholeMs(Duration t)
{
    return t.count() / 1000;
}

} // namespace

VideoPreview::VideoPreview(std::shared_ptr<const AppLocalizations> l10n, PlayheadValue& playhead,
                           VideoPreviewCallbacks callbacks, VideoPlayerFactory factory,
                           std::shared_ptr<Scheduler> timers, QWidget* parent)
    : QWidget(parent)
    , _l10n(std::move(l10n))
    , _playhead(playhead)
    , _callbacks(std::move(callbacks))
    , _factory(std::move(factory))
    , _timers(timers ? std::move(timers) : std::make_shared<QtScheduler>())
    , _time(new QLabel(this))
    , _playButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("video-preview"));
    // An empty factory falls back to creating an MpvVideoPlayer for each loaded path.
    if (!_factory) {
        _factory = [](const QString& path) { return std::make_unique<MpvVideoPlayer>(path); };
    }
    _time->setObjectName(QStringLiteral("preview-time"));
    _time->setProperty("role", "time-chip");
    _time->ensurePolished();
    QFont tabular = _time->font();
    _time->setFont(tabular);
    // The badge lets mouse events pass through to the widgets beneath it.
    _time->setAttribute(Qt::WA_TransparentForMouseEvents);
    _playButton->setObjectName(QStringLiteral("preview-play-pause"));
    _playButton->setFixedSize(40, 40);
    _playButton->setIconSize(QSize(22, 22));
    _playButton->setProperty("role", "overlay-play");
    // The button only asks the editor to toggle; the player follows when the new isPlaying arrives
    // through setInputs.
    connect(_playButton, &QToolButton::clicked, this, [this] {
        if (_callbacks.onTogglePlay) {
            _callbacks.onTogglePlay();
        }
    });
    // Each playhead change refreshes the badge, re-places children because the badge width may
    // change, then lets _onPlayhead decide whether to seek. The connection is kept so the
    // destructor can cut it before teardown.
    _playheadConnection = connect(&_playhead, &PlayheadValue::changed, this, [this] {
        showTime();
        placeChildren();
        _onPlayhead();
    });
    // No document or duration is known yet, so the first text has no span.
    _time->setText(_fmt(_playhead.value()));
    // The exit request: the window's close, seen before the window handles it.
    qApp->installEventFilter(this);
    // Quit releases the player too, for exits that close no window.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { _releaseForExit(); });
    retranslate();
}

// Bumps _generation first so any pending initialise or setup callback disposes its player instead
// of adopting it. The clock is switched off and the duration cleared before the player is
// disposed.
VideoPreview::~VideoPreview()
{
    qApp->removeEventFilter(this);
    ++_generation;
    _positionTimer.reset();
    if (_seekThrottle) {
        _seekThrottle->cancel();
    }
    disconnect(_playheadConnection);
    disposeLoading();
    if (_controller) {
        auto player = std::move(_controller);
        if (_callbacks.onClock) {
            _callbacks.onClock(false);
        }
        _reportDuration(std::nullopt);
        player->dispose();
    }
}

void VideoPreview::setLocalizations(std::shared_ptr<const AppLocalizations> l10n)
{
    _l10n = std::move(l10n);
    retranslate();
    update();
}

// Tooltip, accessible name and icon show the action a click will take, so they swap with
// _isPlaying; setInputs calls this whenever that changes.
void VideoPreview::retranslate()
{
    const QString text = _isPlaying ? _l10n->pause() : _l10n->play();
    _playButton->setToolTip(text);
    _playButton->setAccessibleName(text);
    _playButton->setIcon(previewIcon(_isPlaying ? PreviewGlyph::pause : PreviewGlyph::play));
}

// Order matters: the document is stored before the badge is recomputed, and _isPlaying before
// _init or _syncPlayState, so a new player starts in the requested state.
void VideoPreview::setInputs(std::optional<QString> videoPath, AssDocumentPtr document, bool isPlaying)
{
    // The first call always loads, even with no path, so the placeholder overlay is built and an
    // empty duration reported.
    const bool first = !_inputsGiven;
    _inputsGiven = true;
    const bool documentChanged = document != _document;
    _document = std::move(document);
    if (documentChanged && showTime()) {
        placeChildren(); // lines reaching an hour bring the hours in
    }
    const bool playingChanged = isPlaying != _isPlaying;
    _isPlaying = isPlaying;
    if (playingChanged) {
        retranslate();
    }
    // Compared with _path, the last path loaded; the same path with only a playing change just
    // starts or pauses the current player.
    if (first || videoPath != _path) {
        _videoPath = std::move(videoPath);
        _init();
    } else if (playingChanged) {
        _syncPlayState();
    }
    // Without a video the overlay's storage follows the script's play resolution.
    if (documentChanged && !_controller) {
        rebuildOverlay();
    }
}

// Example: area 1000x500, storage 1920x1080 gives scale min(0.521, 0.463) = 0.463, size 889x500, x
// = lround(111.1 / 2) = 56, y = 0, so the result is (56, 0, 889, 500).
QRect VideoPreview::videoRect(const QRect& area, const QSize& storage)
{
    // Degenerate sizes return the area unchanged rather than dividing by zero.
    if (area.width() <= 0 || area.height() <= 0 || storage.width() <= 0 || storage.height() <= 0) {
        return area;
    }
    const double scale = std::min(double(area.width()) / storage.width(), double(area.height()) / storage.height());
    const int w = int(std::lround(storage.width() * scale));
    const int h = int(std::lround(storage.height() * scale));
    // Centred by the exact scaled size, rounded to the nearest pixel.
    const int x = int(std::lround((area.width() - storage.width() * scale) / 2.0));
    const int y = int(std::lround((area.height() - storage.height() * scale) / 2.0));
    return QRect(area.left() + x, area.top() + y, w, h);
}

// Returns true only when the text changed, so callers re-place children only then.
bool VideoPreview::showTime()
{
    const QString text =
        _fmt(_playhead.value(), playheadSpan(_document ? _document->events : AssEventList(), _videoDuration));
    if (text == _time->text()) {
        return false;
    }
    _time->setText(text);
    return true;
}

// Hours appear when either t or span needs them, so the badge keeps one width across the whole
// video instead of widening when the playhead crosses an hour.
QString VideoPreview::_fmt(Duration t, Duration span)
{
    return formatPlayheadTime(t, playheadTimeUsesHours(std::max(t, span)));
}

QRect VideoPreview::pictureRect() const
{
    return videoRect(rect(), _overlayStorage);
}

// True with no throttle yet, since no seek has ever been queued.
bool VideoPreview::seeksSettled() const
{
    return !_seekThrottle || _seekThrottle->isQuiet();
}

// Created lazily; its callback runs _seek, so queued times reach the player only through the frame
// snapping there.
SeekThrottle& VideoPreview::throttle()
{
    if (!_seekThrottle) {
        _seekThrottle = std::make_unique<SeekThrottle>([this](Duration t) { _seek(t); }, kSeekInterval, _timers);
    }
    return *_seekThrottle;
}

// Moves the map out before disposing, so nothing run during dispose touches the entries being
// iterated. Initialise callbacks arriving later find their player gone and return.
void VideoPreview::disposeLoading()
{
    auto loading = std::move(_loading);
    _loading.clear();
    for (auto& [raw, player] : loading) {
        player->dispose();
    }
}

// Tears down the current and loading players, then starts a new load; g is this load's generation,
// captured by every callback.
void VideoPreview::_init()
{
    const int g = ++_generation;
    _path = _videoPath;
    _positionTimer.reset();
    throttle().cancel();
    // A file still initialising is superseded: it will never be shown.
    disposeLoading();
    // The clock is switched off and the duration cleared before the old player goes, so the editor
    // stops relying on it.
    if (_controller) {
        auto old = std::move(_controller);
        if (_callbacks.onClock) {
            _callbacks.onClock(false);
        }
        _reportDuration(std::nullopt);
        old->dispose();
    }
    // A missing path, or one that is not a regular file, leaves the placeholder, with the overlay
    // sized from the script's resolution.
    if (!_videoPath || !QFileInfo(*_videoPath).isFile()) {
        rebuildOverlay();
        update();
        _reportDuration(std::nullopt);
        return;
    }
    const QString path = *_videoPath;
    std::unique_ptr<VideoPlayer> owned = _factory(path);
    VideoPlayer* player = owned.get();
    // Kept in _loading under its raw pointer until initialise answers; the callback looks itself
    // up by that key, so a load disposed in the meantime is ignored.
    _loading.emplace(player, std::move(owned));
    player->initialize([this, g, player, path](std::optional<VideoInfo> info, const QString& error) {
        auto it = _loading.find(player);
        if (it == _loading.end()) {
            return;
        }
        std::unique_ptr<VideoPlayer> p = std::move(it->second);
        _loading.erase(it);
        // A failed open is disposed in any case, but only the current load repaints and reports
        // the error.
        if (!info) {
            p->dispose();
            if (g == _generation) {
                rebuildOverlay();
                update();
                _reportDuration(std::nullopt);
                if (_callbacks.onError) {
                    _callbacks.onError(error);
                }
            }
            return;
        }
        // A superseded success is disposed without any report.
        if (g != _generation) {
            p->dispose();
            return;
        }
        // A file without picture and one without a usable duration are both dropped, with the path
        // handed to the editor.
        if (!info->hasPicture) {
            p->dispose();
            rebuildOverlay();
            update();
            _reportDuration(std::nullopt);
            if (_callbacks.onNoPicture) {
                _callbacks.onNoPicture(path);
            }
            return;
        }
        if (info->duration <= std::chrono::milliseconds(1)) {
            // The player cannot time this file: ask for a remuxed copy.
            p->dispose();
            rebuildOverlay();
            update();
            _reportDuration(std::nullopt);
            if (_callbacks.onNeedsRemux) {
                _callbacks.onNeedsRemux(path);
            }
            return;
        }
        // Loop and seek to the playhead, waiting for both.
        VideoPlayer* raw = p.get();
        // Put back into _loading while setup runs, so a new load or teardown meanwhile disposes
        // it.
        _loading.emplace(raw, std::move(p));
        // Looping and the seek each call step once; the counter reaches zero on the second to
        // finish, whichever it is. Errors are only logged: a current player is still adopted.
        auto remaining = std::make_shared<int>(2);
        auto errors = std::make_shared<QStringList>();
        const auto step = [this, g, raw, path, remaining, errors](const QString& error) {
            if (!error.isEmpty()) {
                *errors << error;
            }
            if (--*remaining > 0) {
                return;
            }
            if (!errors->isEmpty()) {
                logDiagnostic(QStringLiteral("video setup failed for ") + path + QStringLiteral(": ")
                              + errors->join(QStringLiteral("; ")));
            }
            auto it = _loading.find(raw);
            if (it == _loading.end()) {
                return;
            }
            std::unique_ptr<VideoPlayer> ready = std::move(it->second);
            _loading.erase(it);
            if (g != _generation) {
                ready->dispose();
                return;
            }
            _adopt(std::move(ready), g);
        };
        raw->setLooping(true, step);
        raw->seek(_playhead.value(), step);
    });
}

// Makes the player current and wires its signals. It then builds the overlay for its natural size,
// reports clock and duration, and starts or pauses it to match _isPlaying.
void VideoPreview::_adopt(std::unique_ptr<VideoPlayer> player, int)
{
    _controller = std::move(player);
    VideoPlayer* p = _controller.get();
    // Each new picture repaints only the picture's part of the widget.
    connect(p, &VideoPlayer::pictureChanged, this, [this] { update(pictureRect()); });
    // While playing, each presented frame's time is the playhead; after a frame
    // step, so is the time of the frame it shows.
    connect(p, &VideoPlayer::frameTime, this, [this, p](Duration t) {
        // Signals from a player that is no longer current are dropped.
        if (_controller.get() != p || !_callbacks.onSeek) {
            return;
        }
        // Frame times drive the playhead only while both the editor and the player are playing;
        // when paused they count only after a frame step.
        if (_isPlaying && p->isPlaying()) {
            _callbacks.onSeek(t);
        } else if (_followSteps && !p->isPlaying()) {
            reportStep(t);
        }
    });
    rebuildOverlay();
    placeChildren();
    if (_callbacks.onClock) {
        _callbacks.onClock(true);
    }
    _reportDuration(p->info().duration);
    _syncPlayState();
    update();
}

// The stored duration (zero when none) feeds the badge span at once. The callback is copied and
// deferred with the application as context, so it can still run after this widget is gone; an
// exception from it is logged, not propagated.
void VideoPreview::_reportDuration(std::optional<Duration> d)
{
    _videoDuration = d.value_or(Duration{0});
    QTimer::singleShot(0, qApp, [callback = _callbacks.onDuration, d] {
        if (!callback) {
            return;
        }
        try {
            callback(d);
        } catch (const std::exception& e) {
            logDiagnostic(QStringLiteral("video duration report dropped: ") + QString::fromUtf8(e.what()));
        }
    });
}

// Does nothing until a player is adopted and initialised; _adopt calls this again at that point.
void VideoPreview::_syncPlayState()
{
    VideoPlayer* p = _controller.get();
    if (!p || !p->isInitialized()) {
        return;
    }
    if (_isPlaying) {
        // Playing ends frame-step following, so frameTime reports take the playing branch.
        _followSteps = false;
        if (!p->isPlaying()) {
            p->play();
        }
        if (!_positionTimer || !_positionTimer->isActive()) {
            _positionTimer = _timers->start(kPositionInterval, true, [this] { _reportPosition(); });
        }
    } else {
        if (p->isPlaying()) {
            p->pause();
        }
        _positionTimer.reset();
    }
}

// _readingPosition stops reentry should position() let this timer fire again. The controller is
// rechecked because the player may have been replaced meanwhile.
void VideoPreview::_reportPosition()
{
    VideoPlayer* p = _controller.get();
    if (!p || !_isPlaying || _readingPosition) {
        return;
    }
    _readingPosition = true;
    const std::optional<Duration> position = p->position();
    _readingPosition = false;
    if (!position || _controller.get() != p) {
        return;
    }
    if (_callbacks.onSeek) {
        _callbacks.onSeek(*position);
    }
}

// Example: paused with no table, shown 1000 ms and playhead 1015 ms gives d = 15, within 20, so no
// seek; at 1030 ms d = 30 and the time goes to the throttle.
void VideoPreview::_onPlayhead()
{
    VideoPlayer* p = _controller.get();
    if (!p || !p->isInitialized()) {
        return;
    }
    const Duration playhead = _playhead.value();
    if (_followSteps) {
        // After a step, a playhead equal to the stepped frame's time is this widget's own report
        // and must not seek the player back; any other value means someone else moved it.
        if (!_isPlaying && _stepReport == playhead) {
            return; // the stepped frame's own time
        }
        _followSteps = false;
    }
    const std::optional<Duration> shown = p->position();
    // An unreadable position counts as zero.
    const qint64 d = std::abs(wholeMs(shown.value_or(Duration{0})) - wholeMs(playhead));
    if (_isPlaying) {
        if (d > kPlayingJumpMs) {
            // The user jumped during playback.
            throttle().cancel();
            // A queued paused seek is cancelled first so it cannot land after this one and pull
            // the picture back.
            p->seek(playhead, {});
        }
        return;
    }
    // With the frame times known, any other frame is a seek, however short the
    // distance; without them, small differences are the player's own rounding.
    const FrameTable* table = frameTable();
    const bool away = table && shown ? table->frameAt(*shown) != table->frameAt(playhead) : d > kPausedDriftMs;
    if (away) {
        throttle().add(playhead);
    }
}

// A paused seek shows the frame on screen at t: with the frame times known, the
// frame that started last at or before t (the player alone would take the next one).
void VideoPreview::_seek(Duration t)
{
    // With no initialised player, the queued time is dropped.
    if (_controller && _controller->isInitialized()) {
        const FrameTable* table = frameTable();
        _controller->seek(table ? table->frameTime(table->frameAt(t)) : t, {});
    }
}

// An empty table counts as none, so callers fall back to millisecond drift checks.
const FrameTable* VideoPreview::frameTable() const
{
    const FrameTable* table = _callbacks.frameTable ? _callbacks.frameTable() : nullptr;
    return table && !table->empty() ? table : nullptr;
}

// _stepReport holds exactly the value given to onSeek, so _onPlayhead can recognise the resulting
// playhead change.
void VideoPreview::reportStep(Duration t)
{
    if (const FrameTable* table = frameTable()) {
        t = table->frameTime(table->frameAt(t)); // the table's time for the player's rounded one
    }
    _stepReport = t;
    if (_callbacks.onSeek) {
        _callbacks.onSeek(t);
    }
}

// With a table, stepping back from frame k seeks the start of k - 1 and reports it directly; at
// frame 0 nothing happens. Forward first makes sure the player shows frame k, then steps the
// player, whose frameTime signal reports the new frame through reportStep.
void VideoPreview::stepFrame(int direction)
{
    VideoPlayer* p = _controller.get();
    if (!p || !p->isInitialized() || direction == 0) {
        return;
    }
    if (_isPlaying && _callbacks.onTogglePlay) {
        _callbacks.onTogglePlay(); // the editor pauses, and with it the player
    }
    // The player is paused here as well, so the step below never runs on a playing player.
    if (p->isPlaying()) {
        p->pause();
    }
    // Pending paused seeks are dropped so they cannot override the step.
    throttle().cancel();
    // Set before any seek, so frameTime reports caused by the step are followed.
    _followSteps = true;
    const Duration now = _playhead.value();
    const std::optional<Duration> shown = p->position();
    if (const FrameTable* table = frameTable()) {
        const int k = table->frameAt(now);
        if (direction < 0) {
            if (k > 0) {
                const Duration target = table->frameTime(k - 1);
                p->seek(target, {});
                reportStep(target);
            }
            return;
        }
        if (k >= table->frameCount() - 1) {
            return; // the last frame: a looping player would step to the first
        }
        // The step starts from the playhead's frame, also when a seek to it was still waiting.
        if (!shown || table->frameAt(*shown) != k) {
            p->seek(table->frameTime(k), {});
        }
    } else if (!shown || std::abs(wholeMs(*shown) - wholeMs(now)) > kPausedDriftMs) {
        p->seek(now, {});
    }
    if (direction > 0) {
        p->stepForward({});
    } else {
        p->stepBack({});
    }
}

// Unlike the destructor, it leaves the clock and duration reports alone and repaints the
// placeholder, since the widget stays alive. A second call, from quit after close, finds nothing
// to release.
void VideoPreview::_releaseForExit()
{
    ++_generation;
    _positionTimer.reset();
    if (_seekThrottle) {
        _seekThrottle->cancel();
    }
    disposeLoading();
    if (_controller) {
        auto player = std::move(_controller);
        rebuildOverlay();
        update();
        player->dispose(); // waits until libmpv has stopped
    }
}

// Acts only on a Close of this widget's own top-level window, and not when the preview is itself
// the window; the event is passed on, so the window still handles it.
bool VideoPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched->isWidgetType() && watched == window() && window() != this) {
        _releaseForExit();
    }
    return QWidget::eventFilter(watched, event);
}

// Storage is the video's natural size when a player is ready, else the script's PlayRes, else an
// empty size. The old overlay is deleted and a new one built.
void VideoPreview::rebuildOverlay()
{
    QSize storage;
    if (_controller && _controller->isInitialized() && !_controller->info().naturalSize.isEmpty()) {
        storage = _controller->info().naturalSize;
    } else if (_document) {
        storage = QSize(int(_document->scriptInfo->playResX), int(_document->scriptInfo->playResY));
    }
    // Skips when the storage is unchanged and an overlay exists or none can be built; e.g. a new
    // document with the same PlayRes and no player keeps the current overlay.
    if (storage == _overlayStorage && (_overlay || !_callbacks.overlayBuilder)) {
        return;
    }
    _overlayStorage = storage;
    delete _overlay;
    _overlay = nullptr;
    if (_callbacks.overlayBuilder) {
        _overlay = _callbacks.overlayBuilder(storage);
        if (_overlay) {
            _overlay->setParent(this);
            _overlay->show();
        }
    }
    placeChildren();
}

// The tool is reparented onto the preview; held by QPointer, it turns null if deleted elsewhere.
void VideoPreview::setPictureTool(QWidget* tool)
{
    _pictureTool = tool;
    if (tool) {
        tool->setParent(this);
        tool->show();
    }
    placeChildren();
}

// Overlay and tool cover exactly the picture, tool above overlay. The player renders at the
// picture size in device pixels (640x360 at ratio 2 gives 1280x720). Badge and button are raised
// last to stay on top.
void VideoPreview::placeChildren()
{
    const QRect picture = pictureRect();
    if (_overlay) {
        _overlay->setGeometry(picture);
    }
    if (_pictureTool) {
        _pictureTool->setGeometry(picture);
        _pictureTool->raise();
    }
    if (_controller) {
        _controller->setViewSize(picture.size() * devicePixelRatioF());
    }
    _time->adjustSize();
    // Badge sits 12 px from the left and 10 px above the bottom edge.
    _time->move(12, height() - 10 - _time->height());
    _playButton->move(width() - 8 - _playButton->width(), height() - 8 - _playButton->height());
    _time->raise();
    _playButton->raise();
}

void VideoPreview::resizeEvent(QResizeEvent*)
{
    placeChildren();
}

// Fills the rounded panel and clips to it, then draws the frame fitted in pictureRect or a scaled
// placeholder. The border is stroked afterwards with clipping off.
void VideoPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath clip;
    // The half-pixel inset puts the 1 px border stroke on whole pixels.
    clip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.fillPath(clip, QColor::fromRgba(AppTheme::videoSurround));
    p.setClipPath(clip);
    const QImage picture = _controller ? _controller->picture() : QImage();
    if (!picture.isNull()) {
        p.drawImage(pictureRect(), picture);
    } else {
        // The placeholder, scaled down to fit small panels.
        const double scale = std::min(1.0, std::min(width() / 220.0, height() / 130.0));
        p.save();
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(scale, scale);
        // Sizes are divided by scale so the backdrop still covers the whole widget in scaled
        // coordinates.
        p.fillRect(QRectF(-width() / scale / 2, -height() / scale / 2, width() / scale, height() / scale),
                   QColor::fromRgba(AppTheme::videoBackdrop));
        paintPreviewGlyph(p, QRectF(-22, -58, 44, 44), PreviewGlyph::film, AppTheme::inkAt(140));
        QFont big = font();
        big.setPixelSize(16);
        big.setWeight(QFont::DemiBold);
        p.setFont(big);
        p.setPen(AppTheme::inkAt(220));
        p.drawText(QRectF(-200, -8, 400, 24), Qt::AlignCenter, _l10n->noVideo());
        QFont small = font();
        small.setPixelSize(12);
        p.setFont(small);
        p.setPen(AppTheme::inkAt(150));
        p.drawText(QRectF(-200, 18, 400, 20), Qt::AlignCenter, _l10n->subtitlePreviewActive());
        p.restore();
    }
    p.setClipping(false);
    p.setPen(QPen(AppTheme::inkAt(28), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(clip);
}

} // namespace lirenna
