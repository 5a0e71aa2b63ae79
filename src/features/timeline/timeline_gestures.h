#pragma once

// The timeline's pointer gestures, told apart from the events' positions and
// times: taps and double taps on blocks, long presses, drags that pass the drag
// distance (block moves, grip resizes, scrubs, vertical scrolls), presses and
// drags on the overview strip, and two-finger pinches.
//
// No widget: the view feeds it the pointer events, answers what lies under a
// point, and hears through callbacks what each gesture means. Whether a second tap
// makes a double tap is decided from the events' own times; the long press fires
// from a Scheduler timer while the pointer rests, or from the time of the next
// event when that comes later than the timer.

#include "features/timeline/subtitle_block.h"
#include "history/scheduler.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lirenna {

// The distances and delays that tell the gestures apart.
struct TimelineGestureSettings {
    // A press on a block less than tapWindow after the release of a single tap on
    // it, at most doubleTapDistance from that tap's press, makes a double tap.
    std::chrono::milliseconds tapWindow{300};
    double doubleTapDistance = 100;
    // A press on a block's body held this long before it becomes a drag.
    std::chrono::milliseconds longPress{500};
    // How far the pointer goes from its press before the press becomes a drag.
    double mouseDragDistance = 4;
    double touchDragDistance = 18;
};

// What lies under a point of the view.
struct TimelineHit {
    bool overview = false;
    BlockPart part = BlockPart::none;
    QString blockId; // when part is not none
    // The ruler and the audio band take the playhead to the pointer; handle: the
    // press grabbed the playhead's own mark, which then follows without a jump.
    bool seekStrip = false;
    bool handle = false;
};

// The view's side: what the recogniser asks, and what it reports.
struct TimelineGestureCallbacks {
    std::function<TimelineHit(const QPointF&)> hitAt;
    // Whether the block is selected; nothing when it is no longer built.
    std::function<std::optional<bool>(const QString&)> blockSelected;
    // Whether the track has more lanes than it shows.
    std::function<bool()> scrollsVertically;

    std::function<void()> onPress; // any pointer went down
    std::function<void(const QString&)> onBlockPress; // a press on a block or one of its grips
    std::function<void(double x)> onOverviewPress;
    std::function<void(double x, bool first)> onOverviewDrag;
    std::function<void(double x, bool handle)> onStripPress;
    std::function<void(double x)> onStripDrag;
    std::function<void(const QString&)> onTap;
    std::function<void(const QString&)> onDoubleTap;
    std::function<void()> onTapEmpty;
    std::function<void(const QString&)> onLongPress;
    std::function<void(const QString&)> onBlockDragStart; // a selected block's body or a grip
    std::function<void(double dx)> onBlockMove; // since the last move
    std::function<void(SubtitleEdge, double dx)> onGripMove; // since the last move
    std::function<void(double dx)> onLongPressMove; // since the long press began
    std::function<void()> onBlockGestureEnd; // the end of a block drag, grip drag or long press
    std::function<void()> onScrubStart;
    std::function<void(double dx)> onScrub; // the pointer's x less where the scrub began
    std::function<void(double vx)> onScrubEnd; // horizontal release speed, px/s
    std::function<void(double dy)> onVerticalScroll; // since the last move
    std::function<void()> onSecondTouch; // a finger went down while another is held
    std::function<void()> onPinchStart;
    std::function<void(double scale)> onPinch; // finger distance over the distance when the pinch began
};

class TimelineGestures {
public:
    explicit TimelineGestures(std::shared_ptr<Scheduler> scheduler, TimelineGestureSettings settings = {});
    ~TimelineGestures();
    TimelineGestures(const TimelineGestures&) = delete;
    TimelineGestures& operator=(const TimelineGestures&) = delete;

    void setCallbacks(TimelineGestureCallbacks callbacks) { _cb = std::move(callbacks); }
    const TimelineGestureSettings& settings() const { return _settings; }

    // The left mouse button's events; times in ms as the events carry them, shift
    // whether Shift is held.
    void mousePress(const QPointF& pos, qint64 time, bool shift);
    // The window system's double click, which stands in for the second press: on a
    // block it is a double tap whatever the events' times, and the release after it
    // does nothing more.
    void mouseDoubleClick(const QPointF& pos, qint64 time, bool shift);
    void mouseMove(const QPointF& pos, qint64 time, bool shift);
    void mouseRelease(const QPointF& pos, qint64 time, bool shift);
    // One call per touch point of an event; touchCancel() after the points of a
    // cancelled event.
    void touchPress(int id, const QPointF& pos, qint64 time);
    void touchMove(int id, const QPointF& pos, qint64 time);
    void touchRelease(int id, const QPointF& pos, qint64 time, bool cancelled);
    void touchCancel();

    // A tap that no pointer made (an accessible press); it never makes half of a
    // double tap.
    void tapWithoutPointer(const QString& id);
    // The block under the gesture went away: the gesture ends here.
    void abandonBlock();
    // A block gesture began: the next tap is a single one.
    void forgetTap() { _lastTap.reset(); }

    bool multiTouch() const { return _touches.size() > 1; }
    bool pinching() const { return _pinching; }
    bool shiftHeld() const { return _pointer.shift; }
    bool draggingGrip() const { return _pointer.mode == Mode::gripDrag; }

private:
    enum class Mode { idle, pending, scrub, vscroll, blockDrag, gripDrag, longPress, overview, seekStrip, ignored };
    struct Pointer {
        Mode mode = Mode::idle;
        bool touch = false;
        qint64 pressTime = 0;
        QPointF pressPos;
        QPointF lastPos;
        QString blockId;
        BlockPart part = BlockPart::none;
        QPointF longPressOrigin;
        bool shift = false;
        std::vector<std::pair<qint64, double>> samples; // time ms, x
    };
    struct LastTap {
        QPointF pos; // of its press
        QString id;
        qint64 time = 0; // of its release
    };

    // Raw pointer bookkeeping, before any gesture.
    void pointerDown(int id, const QPointF& pos, qint64 time, bool touch);
    void pointerMove(int id, const QPointF& pos);
    void pointerUp(int id);
    void startPinch();
    // The primary pointer's gestures.
    void primaryDown(const QPointF& pos, qint64 time, bool touch);
    void primaryMove(const QPointF& pos, qint64 time);
    void primaryUp(const QPointF& pos, qint64 time, bool cancelled);
    void recognise(const QPointF& pos);
    void blockTap(const QString& id, std::optional<qint64> time);
    void longPressDue();
    void catchUpLongPress(qint64 time);
    void stopLongPress() { _longPressTimer.reset(); }
    bool longPressPending() const { return _longPressTimer && _longPressTimer->isActive(); }
    double dragDistance() const;

    std::shared_ptr<Scheduler> _scheduler;
    TimelineGestureSettings _settings;
    TimelineGestureCallbacks _cb;

    QMap<int, QPointF> _touches; // touch pointers held, by id
    QList<int> _touchOrder; // their ids in the order they went down
    std::optional<int> _primaryTouch;
    std::optional<double> _pinchStartDistance;
    bool _pinching = false;
    std::optional<QPointF> _lastDownPosition;
    std::optional<LastTap> _lastTap;
    bool _tapWindowOpen = false; // at the most recent press
    QPointF _scrubFocal;
    Pointer _pointer;
    std::unique_ptr<ScheduledTimer> _longPressTimer;
};

} // namespace lirenna
