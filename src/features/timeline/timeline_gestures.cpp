/*
 * Turns raw mouse and touch events into timeline gestures in two layers. pointerDown, pointerMove
 * and pointerUp track every held finger and the pinch. primaryDown, primaryMove and primaryUp run
 * a state machine for the one pointer that drives gestures: the mouse or the first finger. A press
 * asks hitAt and enters overview, seekStrip or pending mode. A pending press becomes a drag in
 * recognise once it passes the drag distance, a long press when the timer fires, or a tap on
 * release. _pointer is rebuilt at each primary press, while _lastTap and _tapWindowOpen carry over
 * between presses to pair double taps.
 */
#include "features/timeline/timeline_gestures.h"

#include <cmath>

namespace lirenna {

namespace {

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Calls a callback only when the view set it; every report goes through here, so any callback may
// be left empty.
template <typename F, typename... Args>
void report(const F& callback, Args&&... args)
{
    if (callback) {
        callback(std::forward<Args>(args)...);
    }
}

} // namespace

TimelineGestures::TimelineGestures(std::shared_ptr<Scheduler> scheduler, TimelineGestureSettings settings)
    : _scheduler(std::move(scheduler))
    , _settings(settings)
{
}

TimelineGestures::~TimelineGestures() = default;

// Depends on the primary pointer's kind: by default 4 px for the mouse and 18 px for a finger.
double TimelineGestures::dragDistance() const
{
    return _pointer.touch ? _settings.touchDragDistance : _settings.mouseDragDistance;
}

// --- the events -------------------------------------------------------------------------------

void TimelineGestures::mousePress(const QPointF& pos, qint64 time, bool shift)
{
    // -1 marks the mouse; with touch false it never enters the touch map. Shift is set after
    // primaryDown because that call rebuilds _pointer.
    pointerDown(-1, pos, time, false);
    primaryDown(pos, time, false);
    _pointer.shift = shift;
}

void TimelineGestures::mouseDoubleClick(const QPointF& pos, qint64 time, bool shift)
{
    mousePress(pos, time, shift);
    // Only a press that stayed pending on a block that is still built turns into a double tap. On
    // empty space, the overview or the strip, the double click is just a press.
    if (_pointer.mode != Mode::pending || _pointer.part == BlockPart::none || !_cb.blockSelected
        || !_cb.blockSelected(_pointer.blockId).has_value()) {
        return;
    }
    stopLongPress();
    _lastTap.reset();
    // Ignored mode makes the following moves and release do nothing, and clearing _lastTap keeps a
    // further click from pairing with this one.
    _pointer.mode = Mode::ignored;
    report(_cb.onDoubleTap, _pointer.blockId);
}

void TimelineGestures::mouseMove(const QPointF& pos, qint64 time, bool shift)
{
    // Idle means no button is held, so hover moves are dropped.
    if (_pointer.mode == Mode::idle) {
        return;
    }
    _pointer.shift = shift;
    primaryMove(pos, time);
}

void TimelineGestures::mouseRelease(const QPointF& pos, qint64 time, bool shift)
{
    if (_pointer.mode == Mode::idle) {
        return;
    }
    _pointer.shift = shift;
    // A release away from the last move is applied as a move first. A press and release 10 px
    // apart with no move between them still passes the drag test and reports its delta.
    if (pos != _pointer.lastPos) {
        primaryMove(pos, time);
    }
    primaryUp(pos, time, false);
}

void TimelineGestures::touchPress(int id, const QPointF& pos, qint64 time)
{
    pointerDown(id, pos, time, true);
    // The first finger down becomes primary. After it lifts, the next new finger does, even while
    // others are held.
    if (!_primaryTouch) {
        _primaryTouch = id;
        primaryDown(pos, time, true);
        return;
    }
    // A second finger: no block gesture goes on during a pinch.
    stopLongPress();
    report(_cb.onSecondTouch);
    // A gesture already past pending keeps its mode, though scrubs and strip drags report nothing
    // while two fingers are held.
    if (_pointer.mode == Mode::pending) {
        _pointer.mode = Mode::ignored;
    }
}

void TimelineGestures::touchMove(int id, const QPointF& pos, qint64 time)
{
    pointerMove(id, pos);
    if (_primaryTouch == id) {
        primaryMove(pos, time);
    }
}

void TimelineGestures::touchRelease(int id, const QPointF& pos, qint64 time, bool cancelled)
{
    // Every finger updates the touch bookkeeping, but only the primary one reaches the gesture
    // state.
    pointerUp(id);
    if (_primaryTouch == id) {
        _primaryTouch.reset();
        primaryUp(pos, time, cancelled);
    }
}

void TimelineGestures::touchCancel()
{
    // Only the touch bookkeeping is dropped; _pointer and _pinching stay as they are until the
    // next press.
    _touches.clear();
    _touchOrder.clear();
    _primaryTouch.reset();
}

void TimelineGestures::tapWithoutPointer(const QString& id)
{
    // Without a press position, blockTap can neither pair this tap nor open a window for the next
    // one.
    _lastDownPosition.reset();
    blockTap(id, std::nullopt);
}

void TimelineGestures::abandonBlock()
{
    const Mode m = _pointer.mode;
    // Scrubs, scrolls and overview or strip drags outlive the block. The ignored mode also means
    // the release reports no onBlockGestureEnd.
    if (m == Mode::blockDrag || m == Mode::gripDrag || m == Mode::longPress || m == Mode::pending) {
        _pointer.mode = Mode::ignored;
        stopLongPress();
    }
}

// --- pointer bookkeeping ----------------------------------------------------------------------

void TimelineGestures::pointerDown(int id, const QPointF& pos, qint64 time, bool touch)
{
    report(_cb.onPress);
    // _pinching clears only at a press made with no finger held, so scrubs stay quiet until every
    // finger of a pinch has lifted.
    if (_touches.isEmpty()) {
        _pinching = false;
    }
    _lastDownPosition = pos;
    // Measured between the events' own times, so a busy machine cannot turn a
    // double tap into two taps or the other way round.
    _tapWindowOpen = false;
    // With a tap released at 1000 and a 300 ms window, a press at 1250 opens the window. A press
    // at 1300, or at a time before 1000, leaves it shut.
    if (_lastTap) {
        const qint64 since = time - _lastTap->time;
        _tapWindowOpen = since >= 0 && since < _settings.tapWindow.count();
    }
    if (touch) {
        _touches.insert(id, pos);
        // Removing the id first keeps it from appearing twice if a press repeats without its
        // release.
        _touchOrder.removeAll(id);
        _touchOrder.append(id);
        if (_touches.size() > 1) {
            startPinch();
        }
    }
}

void TimelineGestures::pointerMove(int id, const QPointF& pos)
{
    if (!_touches.contains(id)) {
        return;
    }
    _touches[id] = pos;
    // The scale is the current distance between the two oldest fingers over the start distance:
    // 100 px growing to 150 px gives 1.5. If the start distance was under 1 px, no scale is
    // reported.
    if (_touches.size() > 1 && _pinchStartDistance && *_pinchStartDistance >= 1) {
        const double d = distance(_touches.value(_touchOrder.at(0)), _touches.value(_touchOrder.at(1)));
        report(_cb.onPinch, d / *_pinchStartDistance);
    }
}

void TimelineGestures::pointerUp(int id)
{
    if (!_touches.contains(id)) {
        return;
    }
    _touches.remove(id);
    _touchOrder.removeAll(id);
    // With two or more fingers left, the pinch restarts from the two oldest. Otherwise the start
    // distance goes, but _pinching stays set.
    if (_touches.size() > 1) {
        startPinch();
    } else {
        _pinchStartDistance.reset();
    }
}

// The pinch starts again from the first two fingers held whenever their number changes.
void TimelineGestures::startPinch()
{
    if (_touchOrder.size() < 2) {
        return;
    }
    _pinchStartDistance = distance(_touches.value(_touchOrder.at(0)), _touches.value(_touchOrder.at(1)));
    _pinching = true;
    report(_cb.onPinchStart);
}

// --- the primary pointer's gestures -----------------------------------------------------------

void TimelineGestures::primaryDown(const QPointF& pos, qint64 time, bool touch)
{
    // Any earlier long-press timer stops before _pointer is rebuilt, so a stale timer cannot act
    // on the new press.
    stopLongPress();
    _pointer = Pointer{};
    _pointer.touch = touch;
    _pointer.pressTime = time;
    _pointer.pressPos = pos;
    _pointer.lastPos = pos;
    _pointer.samples.push_back({time, pos.x()});
    const TimelineHit hit = _cb.hitAt ? _cb.hitAt(pos) : TimelineHit{};
    // Hits are taken in order: overview, then seek strip, then blocks and empty space.
    if (hit.overview) {
        _pointer.mode = Mode::overview;
        report(_cb.onOverviewPress, pos.x());
        return;
    }
    if (hit.seekStrip) {
        _pointer.mode = Mode::seekStrip;
        _lastTap.reset();
        report(_cb.onStripPress, pos.x(), hit.handle);
        return;
    }
    _pointer.mode = Mode::pending;
    _pointer.part = hit.part;
    _pointer.blockId = hit.blockId;
    if (_pointer.part != BlockPart::none) {
        report(_cb.onBlockPress, _pointer.blockId);
        if (_pointer.part == BlockPart::body) {
            // Only a block's body starts the long-press timer; a press on a grip never becomes a
            // long press.
            _longPressTimer = _scheduler->start(_settings.longPress, false, [this] { longPressDue(); });
        }
    }
}

void TimelineGestures::recognise(const QPointF& pos)
{
    const QPointF d = pos - _pointer.pressPos;
    // Equal horizontal and vertical travel counts as horizontal.
    const bool horizontal = std::abs(d.x()) >= std::abs(d.y());
    const std::optional<bool> selected =
        _pointer.part != BlockPart::none && _cb.blockSelected ? _cb.blockSelected(_pointer.blockId) : std::nullopt;
    stopLongPress();
    const bool grip = _pointer.part == BlockPart::startGrip || _pointer.part == BlockPart::endGrip;
    // A grip drags when its block is still built, selected or not; a body drags only when its
    // block is selected.
    if (selected.has_value() && grip && horizontal) {
        _pointer.mode = Mode::gripDrag;
        _lastTap.reset();
        report(_cb.onBlockDragStart, _pointer.blockId);
        return;
    }
    if (selected.value_or(false) && _pointer.part == BlockPart::body && horizontal) {
        _pointer.mode = Mode::blockDrag;
        _lastTap.reset();
        report(_cb.onBlockDragStart, _pointer.blockId);
        return;
    }
    // Everything else becomes a scrub, including a horizontal drag on an unselected block.
    // recognise always leaves pending, so the recursion in primaryMove stops after one step.
    if (!horizontal && _cb.scrollsVertically && _cb.scrollsVertically()) {
        _pointer.mode = Mode::vscroll;
        return;
    }
    _pointer.mode = Mode::scrub;
    _lastTap.reset();
    _scrubFocal = _lastDownPosition.value_or(_pointer.pressPos);
    report(_cb.onScrubStart);
}

void TimelineGestures::primaryMove(const QPointF& pos, qint64 time)
{
    // Catching up first lets an event that arrives after the long-press delay enter longPress
    // before its move is handled.
    catchUpLongPress(time);
    const QPointF last = _pointer.lastPos;
    switch (_pointer.mode) {
    case Mode::pending: {
        // Within the drag distance nothing is recorded, so lastPos stays at the press.
        if (distance(pos, _pointer.pressPos) <= dragDistance()) {
            return;
        }
        recognise(pos);
        // The drag starts where the pointer went down.
        _pointer.lastPos = _pointer.pressPos;
        primaryMove(pos, time);
        return;
    }
    case Mode::overview:
        // The overview drag starts once past the drag distance. From then on every move reports,
        // and first is true only on the first report.
        if (distance(pos, _pointer.pressPos) > dragDistance() || _pointer.samples.size() > 1) {
            const bool first = _pointer.samples.size() == 1;
            _pointer.samples.push_back({time, pos.x()});
            report(_cb.onOverviewDrag, pos.x(), first);
        }
        break;
    case Mode::seekStrip:
        if (_touches.size() < 2 && !_pinching && pos.x() != last.x()) {
            report(_cb.onStripDrag, pos.x());
        }
        break;
    case Mode::scrub:
        _pointer.samples.push_back({time, pos.x()});
        if (_touches.size() < 2 && !_pinching && pos.x() != last.x()) {
            // The scrub reports an offset from the focal point, not from the last move: focal x
            // 200 and pointer x 260 give 60.
            report(_cb.onScrub, pos.x() - _scrubFocal.x());
        }
        break;
    case Mode::vscroll:
        report(_cb.onVerticalScroll, pos.y() - last.y());
        break;
    case Mode::blockDrag:
        report(_cb.onBlockMove, pos.x() - last.x());
        break;
    case Mode::gripDrag:
        report(_cb.onGripMove, _pointer.part == BlockPart::startGrip ? SubtitleEdge::start : SubtitleEdge::end,
               pos.x() - last.x());
        break;
    case Mode::longPress:
        report(_cb.onLongPressMove, pos.x() - _pointer.longPressOrigin.x());
        break;
    case Mode::idle:
    case Mode::ignored:
        break;
    }
    // Every mode except a pending press within the drag distance moves lastPos here, so the next
    // deltas start from this event.
    _pointer.lastPos = pos;
}

void TimelineGestures::primaryUp(const QPointF& pos, qint64 time, bool cancelled)
{
    // A cancelled pointer is never turned into a long press after the fact.
    if (!cancelled) {
        catchUpLongPress(time);
    }
    stopLongPress();
    const Mode mode = _pointer.mode;
    // Idle is set before any report, so callbacks already see no gesture running.
    _pointer.mode = Mode::idle;
    switch (mode) {
    case Mode::pending:
        if (cancelled) {
            break;
        }
        if (_pointer.part != BlockPart::none) {
            if (_cb.blockSelected && _cb.blockSelected(_pointer.blockId).has_value()) {
                blockTap(_pointer.blockId, time);
            }
        } else if (!(_cb.hitAt && _cb.hitAt(pos).overview)) {
            report(_cb.onTapEmpty);
        }
        break;
    case Mode::scrub: {
        _pointer.samples.push_back({time, pos.x()});
        if (cancelled || _touches.size() >= 2 || _pinching) {
            break;
        }
        // Horizontal speed over the last 100 ms of movement; none when the pointer rested.
        double vx = 0;
        const auto& s = _pointer.samples;
        size_t first = s.size() - 1;
        while (first > 0 && time - s[first - 1].first <= 100) {
            --first;
        }
        const qint64 dt = s.back().first - s[first].first;
        if (dt > 0 && time - s[first].first <= 100) {
            vx = (s.back().second - s[first].second) / (static_cast<double>(dt) / 1000.0);
        }
        report(_cb.onScrubEnd, vx);
        break;
    }
    case Mode::blockDrag:
    case Mode::gripDrag:
    case Mode::longPress:
        // Overview, strip and scroll gestures end with no report.
        report(_cb.onBlockGestureEnd);
        break;
    default:
        break;
    }
}

// A tap on a block: the second half of a double tap when it follows a single tap
// on the same block within the window and near it, else a single tap that opens
// the window. time is the release's; a tap without one opens no window.
void TimelineGestures::blockTap(const QString& id, std::optional<qint64> time)
{
    // _lastTap is cleared whatever happens, so a third tap after a double tap is a single one.
    const std::optional<LastTap> prev = _lastTap;
    const std::optional<QPointF> pos = _lastDownPosition;
    _lastTap.reset();
    // The window state is the one taken at the latest press, and the distance is measured between
    // the two presses.
    if (prev && _tapWindowOpen && prev->id == id && pos && distance(*pos, prev->pos) <= _settings.doubleTapDistance) {
        report(_cb.onDoubleTap, id);
        return;
    }
    report(_cb.onTap, id);
    // Only a tap with both a press position and a release time can start a double tap.
    if (pos && time) {
        _lastTap = LastTap{*pos, id, *time};
    }
}

void TimelineGestures::longPressDue()
{
    stopLongPress();
    // Since the timer started, the press may have become a drag, be on a grip, or have gained a
    // second finger; then nothing happens.
    if (_pointer.mode != Mode::pending || _pointer.part != BlockPart::body || multiTouch()) {
        return;
    }
    _pointer.mode = Mode::longPress;
    // Long-press moves are measured from here, which is the press position, since a pending
    // pointer's lastPos does not move.
    _pointer.longPressOrigin = _pointer.lastPos;
    _lastTap.reset();
    report(_cb.onLongPress, _pointer.blockId);
}

// An event that comes after the long-press delay while its timer has not fired
// yet (the machine was busy) finds the long press already begun.
void TimelineGestures::catchUpLongPress(qint64 time)
{
    // With a press at 1000, a 500 ms delay and an event at 1600 while the timer is still active,
    // the long press begins before the event is handled.
    if (longPressPending() && time - _pointer.pressTime >= _settings.longPress.count()) {
        longPressDue();
    }
}

} // namespace lirenna
