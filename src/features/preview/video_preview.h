#pragma once

#include "ass/ass_document.h"
#include "features/preview/video_player.h"
#include "history/scheduler.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QToolButton;

namespace lirenna {

class AppLocalizations;
class FrameTable;
class PlayheadValue;
class SeekThrottle;

// What the preview reports to the editor.
struct VideoPreviewCallbacks {
    std::function<void()> onTogglePlay;
    std::function<void(Duration)> onSeek;
    std::function<void(bool)> onClock;
    std::function<void(std::optional<Duration>)> onDuration;
    std::function<void(const QString&)> onNeedsRemux;
    std::function<void(const QString&)> onError;
    // The file opened but holds no moving picture (sound only, a still image).
    std::function<void(const QString& path)> onNoPicture;
    // The subtitle overlay for a picture of the given storage size; owned by the preview.
    std::function<QWidget*(QSize storage)> overlayBuilder;
    // The frame times of the video being shown, when they are known (else null).
    std::function<const FrameTable*()> frameTable;
};

// Plays the video in a panel and keeps it in step with the playhead: while playing
// the presented frames drive the playhead; while paused each playhead change seeks
// the video (at most ten times a second). Lays the overlay exactly on the picture,
// reports the duration, asks for a remuxed copy when the duration is unreadable,
// and releases the player when the window is asked to close.
class VideoPreview : public QWidget {
    Q_OBJECT
public:
    VideoPreview(std::shared_ptr<const AppLocalizations> l10n, PlayheadValue& playhead, VideoPreviewCallbacks callbacks,
                 VideoPlayerFactory factory = {}, std::shared_ptr<Scheduler> timers = {}, QWidget* parent = nullptr);
    ~VideoPreview() override;

    // New inputs: another path loads it, a playing change starts or pauses the player.
    void setInputs(std::optional<QString> videoPath, AssDocumentPtr document, bool isPlaying);
    void setLocalizations(std::shared_ptr<const AppLocalizations> l10n);

    // The largest rectangle of storage's aspect that fits in area, centred; area when a size is not positive.
    static QRect videoRect(const QRect& area, const QSize& storage);
    // The badge's text: the playhead time as the whole window writes it, with hours
    // when span (see playheadSpan), or the time itself, reaches an hour.
    static QString _fmt(Duration t, Duration span = Duration{0});

    // The initialised player, or none.
    VideoPlayer* player() const { return _controller.get(); }
    QWidget* overlay() const { return _overlay; }
    // A control laid over the picture above the subtitles (below the time and the
    // play button), which takes the pointer where the picture has no other use.
    void setPictureTool(QWidget* tool);
    QRect pictureRect() const;
    // The storage size the overlay was built for.
    QSize storageSize() const { return _overlayStorage; }
    // Releases the player as before an exit.
    void _releaseForExit();
    // Shows the next (direction > 0) or the previous frame and moves the playhead to
    // its time; pauses first while playing. Back is an exact seek to the previous
    // frame's time when the frame times are known, else the player's own step back.
    void stepFrame(int direction);
    // No seek waits and the next one would run at once: the player is at the last time asked for.
    bool seeksSettled() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _init();
    void _adopt(std::unique_ptr<VideoPlayer> player, int generation);
    void _reportDuration(std::optional<Duration> d);
    void _syncPlayState();
    void _reportPosition();
    void _onPlayhead();
    void _seek(Duration t);
    const FrameTable* frameTable() const;
    void reportStep(Duration t);
    SeekThrottle& throttle();
    void rebuildOverlay();
    void placeChildren();
    // Writes the playhead time into the badge; whether its text changed.
    bool showTime();
    void retranslate();
    void disposeLoading();

    std::shared_ptr<const AppLocalizations> _l10n;
    PlayheadValue& _playhead;
    VideoPreviewCallbacks _callbacks;
    Duration _videoDuration{0};
    VideoPlayerFactory _factory;
    std::shared_ptr<Scheduler> _timers;

    std::optional<QString> _videoPath;
    AssDocumentPtr _document;
    bool _isPlaying = false;
    bool _inputsGiven = false;

    std::unique_ptr<VideoPlayer> _controller;
    std::map<VideoPlayer*, std::unique_ptr<VideoPlayer>> _loading;
    std::optional<QString> _path;
    int _generation = 0;
    std::unique_ptr<ScheduledTimer> _positionTimer;
    bool _readingPosition = false;
    // After a frame step, while paused: the playhead follows the frames the player
    // presents, until the playhead is moved by anyone else.
    bool _followSteps = false;
    std::optional<Duration> _stepReport;
    std::unique_ptr<SeekThrottle> _seekThrottle;

    QWidget* _overlay = nullptr;
    QPointer<QWidget> _pictureTool;
    QSize _overlayStorage;
    QLabel* _time;
    QToolButton* _playButton;
    QMetaObject::Connection _playheadConnection;
};

} // namespace lirenna
