/*
 * Turns pointer, touch, wheel and key input on the time scale into scrubs, seeks, zooms and block
 * edits, and reports them through the view's callbacks. It also keeps the renderer's layout in
 * step with the playhead, the inputs and the video's frame timing. Qt events feed
 * TimelineGestures, whose callbacks (wired once in connectGestures) hit-test through
 * TimelineRenderer and act on the view. One SubtitleBlockState at a time carries a block drag;
 * stateFor creates it with landing functions that consult TimelineSnap. A playhead change rebuilds
 * the layout only when it crosses into another bucket, and a released scrub starts a timer-driven,
 * exponentially decaying fling.
 */
#include "features/timeline/timeline_view.h"

#include "common/playhead_value.h"
#include "features/timeline/timeline_accessible.h"
#include "frames/video_frame_timing.h"
#include "l10n/app_localizations.h"
#include "waveform/waveform_extractor.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QToolTip>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace lirenna {

namespace {

// True for mouse events Qt synthesized from touch or that a touchscreen sent. The touch points
// already reach the recogniser through event(), so the mouse handlers skip these copies rather
// than feed the same contact twice.
bool fromTouch(const QMouseEvent* e)
{
    return e->source() != Qt::MouseEventNotSynthesized
        || (e->pointingDevice() && e->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen);
}

} // namespace

// The renderer reads the playhead through a lambda, so each query sees the cell's current value.
// setPlayhead runs last, so its first rebuild happens after the gestures and the fling timer are
// set up.
TimelineView::TimelineView(std::shared_ptr<const AppLocalizations> l10n, PlayheadValue* playhead, QWidget* parent)
    : QWidget(parent)
    , _l10n(std::move(l10n))
    , _renderer([this] { return this->playhead(); })
    , _shotThreshold(VideoFrameTiming::defaultShotThreshold)
    , _gestures(std::make_shared<QtScheduler>())
{
    installTimelineAccessibility();
    setObjectName(QStringLiteral("timeline-view"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true); // for the band grip's cursor
    setMinimumSize(120, minimumHeightFor(false));
    setAccessibleName(_l10n->timelinePosition());
    connectGestures();
    // About sixty ticks a second; each tick passes the seconds since _flingClock restarted, so the
    // fling's position depends on elapsed time, not on how many ticks fired.
    _flingTimer.setInterval(16);
    connect(&_flingTimer, &QTimer::timeout, this,
            [this] { _tickFlingAt(static_cast<double>(_flingClock.nsecsElapsed()) / 1e9); });
    setPlayhead(playhead);
}

TimelineView::~TimelineView()
{
    // Cuts the playhead signal first so no _onPlayhead reaches a half-destroyed view, then ends a
    // block gesture still in progress so its start gets a matching end.
    disconnect(_playheadConnection);
    _flingTimer.stop();
    if (_blockState && _blockState->active()) {
        _blockState->_end();
    }
}

void TimelineView::setLocalizations(std::shared_ptr<const AppLocalizations> l10n)
{
    _l10n = std::move(l10n);
    setAccessibleName(_l10n->timelinePosition());
    update();
}

// Passing the cell already connected does nothing; any other pointer, null included, reconnects
// and rebuilds. The cell is held by QPointer, so once it is destroyed playhead() reads zero.
void TimelineView::setPlayhead(PlayheadValue* playhead)
{
    if (playhead == _playheadCell.data() && _playheadConnection) {
        return;
    }
    disconnect(_playheadConnection);
    _playheadCell = playhead;
    if (playhead) {
        _playheadConnection = connect(playhead, &PlayheadValue::changed, this, &TimelineView::_onPlayhead);
    }
    _rebuild();
    update();
}

Duration TimelineView::playhead() const
{
    return _playheadCell ? _playheadCell->value() : Duration(0);
}

void TimelineView::setInputs(TimelineViewInputs inputs)
{
    _inputs = std::move(inputs);
    _rebuild();
    update();
}

// --- frames and snapping (the waveform band: timeline_view_waveform.cpp)
// ---------------------------------------------------------

void TimelineView::setFrameTiming(VideoFrameTiming* timing)
{
    // The old timing's connections are cut before the new ones are made, so its late signals
    // cannot refresh from the wrong source.
    for (const auto& c : _timingConnections) {
        disconnect(c);
    }
    _timingConnections.clear();
    _timing = timing;
    if (timing) {
        _timingConnections << connect(timing, &VideoFrameTiming::tableChanged, this, &TimelineView::onFrameTableChanged)
                           << connect(timing, &VideoFrameTiming::shotsChanged, this, &TimelineView::onShotsChanged)
                           << connect(timing, &VideoFrameTiming::statusChanged, this, &TimelineView::onShotsChanged)
                           << connect(timing, &QObject::destroyed, this, &TimelineView::onFrameTableChanged);
    }
    // Runs even for a null timing, so the snap drops the old table and cuts at once.
    onFrameTableChanged();
}

void TimelineView::setFrameNumbers(const FrameTable* frames)
{
    // Always repainted: a new table may take the place of the old one.
    _renderer.setFrameNumbers(frames);
    update(rulerRect().toAlignedRect());
}

void TimelineView::onFrameTableChanged()
{
    // The cuts are refreshed with the table, since both come from the same timing object.
    _snap.setTable(_timing ? _timing->table() : nullptr);
    onShotsChanged();
}

// Shot changes arrive in batches while the video is searched; each batch repaints
// the marks where they are drawn.
void TimelineView::onShotsChanged()
{
    _snap.setCuts(_timing ? _timing->shotChanges(_shotThreshold) : std::vector<Duration>{});
    update(rulerRect().united(trackRect()).united(waveformRect()).toAlignedRect());
}

void TimelineView::setShotThreshold(double threshold)
{
    // An unchanged threshold skips the refilter and the repaint.
    if (threshold != _shotThreshold) {
        _shotThreshold = threshold;
        onShotsChanged();
    }
}

bool TimelineView::findingShots() const
{
    return _timing && _timing->shotsRunning();
}

// No repaint: the flag is read when a gesture starts or a scrub step lands.
void TimelineView::setSnapping(bool on)
{
    _snapping = on;
}

void TimelineView::setSnapGuide(std::optional<Duration> guide)
{
    if (guide != _snapGuide) {
        _snapGuide = guide;
        update(rulerRect().united(trackRect()).united(waveformRect()).toAlignedRect());
    }
}

// Gathers the start and end of each event not in skip. For example, three events with one skipped
// give four edges. The reserve sizes for all events, two edges each.
void TimelineView::collectEdges(const QSet<QString>& skip)
{
    std::vector<Duration> edges;
    edges.reserve(static_cast<std::size_t>(_inputs.events.size()) * 2);
    for (const AssEventPtr& e : _inputs.events) {
        if (!skip.contains(e->id)) {
            edges.push_back(e->start);
            edges.push_back(e->end);
        }
    }
    _snap.setEdges(std::move(edges));
}

void TimelineView::_rebuild()
{
    // Counts rebuilds for rebuildCount. After the layout is rebuilt, the block being dragged gets
    // its fresh event and scale, or its state is dropped when it is no longer built.
    ++_rebuilds;
    _renderer.rebuild(_inputs, QSizeF(size()), showsWaveform(), font());
    if (_blockState) {
        if (const TimelineBlock* b = _renderer.block(_blockStateId)) {
            _blockState->setInputs(b->event, pxPerSecond());
        } else {
            dropBlockState();
        }
    }
    notifyTimelineRebuilt(this);
}

// A block that went away (its line deleted, or out of the canvas) while it was being
// dragged still ends its gesture once, after the current event has been handled.
void TimelineView::dropBlockState()
{
    // The state is moved out first, so _blockState is already null while the end runs. The
    // deferred lambda holds its own shared_ptr, which keeps the state alive until then.
    std::shared_ptr<SubtitleBlockState> state = std::move(_blockState);
    _blockStateId.clear();
    _gestures.abandonBlock();
    if (state && state->active()) {
        QTimer::singleShot(0, this, [state] { state->_end(); });
    }
}

// Reuses the state while the same block is addressed. A different id ends any active gesture on
// the previous block before a new state replaces it. Each callback captures the id by value, so it
// keeps reporting for the block it was made for.
SubtitleBlockState& TimelineView::stateFor(const QString& id)
{
    if (_blockState && _blockStateId == id) {
        return *_blockState;
    }
    if (_blockState && _blockState->active()) {
        _blockState->_end();
    }
    SubtitleBlockCallbacks cb;
    cb.isMultiTouch = [this] { return _gestures.multiTouch(); };
    cb.onTap = [this, id] { tapBlock(id); };
    cb.onLongPress = [this, id] {
        if (_callbacks.onLongPressBlock) {
            _callbacks.onLongPressBlock(id);
        }
    };
    cb.onMove = [this, id](Duration d) {
        if (_callbacks.onMoveBlock) {
            _callbacks.onMoveBlock(id, d);
        }
    };
    cb.onRetime = [this, id](Duration s, Duration e) {
        if (_callbacks.onRetimeBlock) {
            _callbacks.onRetimeBlock(id, s, e);
        }
    };
    cb.onGestureStart = [this] { _blockGestureStart(); };
    cb.onGestureEnd = [this] { _blockGestureEnd(); };
    cb.onMoveTo = [this, id](const BlockShift& shift) {
        if (_callbacks.onMoveBlockTo) {
            _callbacks.onMoveBlockTo(id, shift);
        }
    };
    BlockLandings landings;
    // When the gesture was not set to land (see _blockGestureStart), it returns no shift.
    // Otherwise the snap gets the current playhead before planning, because it may have moved
    // since the gesture began, and the guide it chose is drawn.
    landings.planMove = [this](const AssEvent& original, Duration d) -> std::optional<BlockShift> {
        if (!_gestureLands) {
            return std::nullopt;
        }
        _snap.setPlayhead(playhead());
        const MovePlan plan = _snap.planMove(original.start, original.end, d, pxPerSecond(), snapsNow());
        setSnapGuide(plan.guide);
        return plan.shift;
    };
    // Same as planMove for one edge: the start or end grip lands on a snap target or frame
    // boundary, and the guide follows.
    landings.landEdge = [this](SubtitleEdge edge, Duration t) -> std::optional<Duration> {
        if (!_gestureLands) {
            return std::nullopt;
        }
        _snap.setPlayhead(playhead());
        const SnapLanding l = _snap.land(edge == SubtitleEdge::start ? SnapSubject::start : SnapSubject::end, t,
                                         pxPerSecond(), snapsNow());
        setSnapGuide(l.guide);
        return l.time;
    };
    // Asks the snap for its neighbouring time at or after t when after is true, otherwise at or
    // before t.
    landings.limit = [this](Duration t, bool after) { return after ? _snap.atOrAfter(t) : _snap.atOrBefore(t); };
    _blockState = std::make_shared<SubtitleBlockState>(std::move(cb), std::move(landings));
    _blockStateId = id;
    // A state made for a block not built on the canvas has no inputs until a rebuild finds it.
    if (const TimelineBlock* b = _renderer.block(id)) {
        _blockState->setInputs(b->event, pxPerSecond());
    }
    return *_blockState;
}

// --- playhead -------------------------------------------------------------------------------

void TimelineView::_onPlayhead(Duration t)
{
    // A full rebuild happens only when the playhead's bucket for the current scale and width
    // differs from the one built. With zero width, or inside the same bucket, the surfaces are
    // only repainted. Screen readers then get the new position text as a value change.
    if (_renderer.width() > 0 && bucketFor(t, pxPerSecond(), _renderer.width()) != _renderer.bucket()) {
        _rebuild();
        update();
    } else {
        repaintForPlayhead(t, t);
    }
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent ev(this, positionText());
        QAccessible::updateAccessibility(&ev);
    }
}

// A playhead step moves the canvas, the ruler, the grid and the label: the surface
// below the overview strip. The strip is repainted only when its window outline or
// playhead mark actually moved.
void TimelineView::repaintForPlayhead(Duration, Duration now)
{
    // Asks the renderer whether the strip's outline or mark moved for this time.
    if (_renderer.overviewMoved(now)) {
        update(overviewRect().toAlignedRect());
    }
    update(rulerRect().united(trackRect()).united(waveformRect()).toAlignedRect());
}

void TimelineView::_scrubTo(Duration t)
{
    // Clamps to [0, length]; with a length of 10 s, a target of -2 s reports 0. The result is kept
    // as both the fling's start and the last scrub, which the fling compares against the playhead.
    const Duration c = _clamp(t);
    _flingFrom = c;
    _lastScrub = c;
    if (_callbacks.onScrub) {
        _callbacks.onScrub(c);
    }
}

Duration TimelineView::_clamp(Duration t) const
{
    if (t < Duration(0)) {
        return Duration(0);
    }
    return t > _inputs.length ? _inputs.length : t;
}

Duration TimelineView::_durationForPx(double px) const
{
    // Pixels divided by the scale give seconds, and the 1e6 factor makes a Duration count
    // microseconds here. For example, 100 px at 200 px/s is 0.5 s, which is 500000.
    return Duration(std::llround(px / pxPerSecond() * 1e6));
}

void TimelineView::_zoomTo(double z)
{
    // The zoom is kept between the scale that fits the whole length and maxZoom. std::max keeps
    // the upper bound at least the fit, as std::clamp needs lo <= hi. For example, fit 5 px/s and
    // a request of 2 gives 5.
    const double fit = fitPxPerSecond(_inputs.length, _renderer.width());
    if (_callbacks.onZoom) {
        _callbacks.onZoom(std::clamp(z, fit, std::max(fit, timeline::maxZoom)));
    }
}

Duration TimelineView::stripTime(double x) const
{
    // Converts x to a time by its pixel distance from _stripOrigin, added to the playhead time
    // captured at the press.
    return _clamp(_stripStart + _durationForPx(x - _stripOrigin));
}

// The playhead's time label at the top of the ruler, which drags the playhead.
QRectF TimelineView::handleRect() const
{
    return centerLabelRect(_renderer.width(), playheadLabel()).translated(rulerRect().topLeft());
}

QString TimelineView::playheadLabel() const
{
    return centerLabelText(playhead(), usesHours(_inputs.length), _renderer.frameNumbers());
}

Duration TimelineView::_overview_at(double x) const
{
    // Maps x linearly across the strip's width onto the whole length, clamping outside points to
    // the ends. For example, 100 px into a 400 px strip of a 60 s file is 15 s.
    const double width = _renderer.width();
    const double local = x - overviewRect().left();
    return Duration(std::llround(std::clamp(local, 0.0, width) / width * static_cast<double>(_inputs.length.count())));
}

// --- taps and block gestures ----------------------------------------------------------------

void TimelineView::_blockGestureStart()
{
    // A block gesture cancels the pending tap, so releasing it is not also read as a tap.
    _gestures.forgetTap();
    // What moves with the block is not a target; for a move that is the selection
    // it belongs to.
    _gestureLands = landsBlocks();
    // Edges are collected once per gesture. A body drag of a block inside a multi-selection skips
    // the whole selection's edges; a grip drag skips only its own block.
    if (_gestureLands) {
        QSet<QString> moving{_blockStateId};
        if (!_gestures.draggingGrip() && _inputs.selectedIds.contains(_blockStateId)
            && _inputs.selectedIds.size() > 1) {
            moving = _inputs.selectedIds;
        }
        collectEdges(moving);
    }
    // Gestures are counted, and lanes are frozen so the dragged block does not hop lanes while its
    // times change.
    ++_activeBlockGestures;
    _renderer.freezeLanes();
    if (_callbacks.onGestureStart) {
        _callbacks.onGestureStart();
    }
}

void TimelineView::_blockGestureEnd()
{
    setSnapGuide(std::nullopt);
    if (_callbacks.onGestureEnd) {
        _callbacks.onGestureEnd();
    }
    // The count is floored at zero. Lanes thaw and the layout is rebuilt only when the last
    // gesture ends, and only while the view is visible.
    --_activeBlockGestures;
    if (_activeBlockGestures <= 0) {
        _activeBlockGestures = 0;
        _renderer.thawLanes();
        if (isVisible()) {
            _rebuild();
            update();
        }
    }
}

void TimelineView::tapBlock(const QString& id)
{
    // Clears the modifiers so an accessible press acts as a plain tap, whatever keys the last
    // pointer press carried.
    _pressModifiers = Qt::NoModifier;
    _gestures.tapWithoutPointer(id);
}

// --- gestures -------------------------------------------------------------------------------

// The recogniser tells what a gesture means; the view carries it out.
void TimelineView::connectGestures()
{
    TimelineGestureCallbacks g;
    // The strip wins over everything. The playhead label counts only outside the strip, and the
    // label, ruler and audio band all seek. Blocks are hit-tested only when neither the strip nor
    // a seek area took the point.
    g.hitAt = [this](const QPointF& pos) {
        TimelineHit hit;
        hit.overview = overviewRect().contains(pos);
        hit.handle = !hit.overview && handleRect().contains(pos);
        hit.seekStrip = hit.handle || rulerRect().contains(pos) || waveformRect().contains(pos);
        if (!hit.overview && !hit.seekStrip) {
            hit.part = hitTest(pos, &hit.blockId);
        }
        return hit;
    };
    g.blockSelected = [this](const QString& id) -> std::optional<bool> {
        const TimelineBlock* b = _renderer.block(id);
        return b ? std::optional(b->selected) : std::nullopt;
    };
    // The track scrolls vertically only when its lanes overflow it.
    g.scrollsVertically = [this] { return _renderer.maxScroll() > 0; };
    g.onPress = [this] { _stopFling(); };
    g.onBlockPress = [this](const QString& id) { stateFor(id); };
    g.onOverviewPress = [this](double x) {
        if (_callbacks.onSeek) {
            _callbacks.onSeek(_overview_at(x));
        }
    };
    g.onOverviewDrag = [this](double x, bool first) {
        if (first) {
            _stopFling();
        }
        _scrubTo(_overview_at(x));
    };
    // A press on the playhead label keeps its own x as origin, so dragging it does not jump. Any
    // other press measures from the horizontal centre, where the playhead sits, and seeks at once.
    // For example, 50 px right of centre at 100 px/s seeks to the playhead plus 0.5 s.
    g.onStripPress = [this](double x, bool handle) {
        _stopFling();
        _stripStart = _clamp(playhead());
        _stripOrigin = handle ? x : overviewRect().center().x();
        if (!handle && _callbacks.onSeek) {
            _callbacks.onSeek(stripTime(x));
        }
    };
    g.onStripDrag = [this](double x) { _scrubTo(stripTime(x)); };
    g.onTap = [this](const QString& id) {
        // Control is checked before Shift. If the callback chosen for the modifier is unset, a
        // plain tap is reported instead.
        const auto& report = _pressModifiers.testFlag(Qt::ControlModifier) ? _callbacks.onToggleBlock
            : _pressModifiers.testFlag(Qt::ShiftModifier)                  ? _callbacks.onExtendToBlock
                                                                           : _callbacks.onTapBlock;
        if (report) {
            report(id);
        } else if (_callbacks.onTapBlock) {
            _callbacks.onTapBlock(id);
        }
    };
    g.onDoubleTap = [this](const QString& id) {
        // The pane opens the line's edit dialog.
        if (_callbacks.onLongPressBlock) {
            _callbacks.onLongPressBlock(id);
        }
        if (_callbacks.onEditBlock) {
            _callbacks.onEditBlock(id);
        }
    };
    g.onTapEmpty = [this] {
        if (_callbacks.onTapEmpty) {
            _callbacks.onTapEmpty();
        }
    };
    g.onLongPress = [this](const QString& id) { stateFor(id).longPressStart(); };
    g.onBlockDragStart = [this](const QString& id) { stateFor(id)._begin(); };
    g.onBlockMove = [this](double dx) {
        if (_blockState) {
            _blockState->_move(dx);
        }
    };
    g.onGripMove = [this](SubtitleEdge edge, double dx) {
        if (_blockState) {
            if (edge == SubtitleEdge::start) {
                _blockState->_resizeLeft(dx);
            } else {
                _blockState->_resizeRight(dx);
            }
        }
    };
    g.onLongPressMove = [this](double dx) {
        if (_blockState) {
            _blockState->longPressMove(dx);
        }
    };
    g.onBlockGestureEnd = [this] {
        if (_blockState) {
            _blockState->_end();
        }
    };
    // The scrub measures from the playhead at its start. With snapping on, every line's edge is a
    // target, since no block moves.
    g.onScrubStart = [this] {
        _stopFling();
        _scaleStartPlayhead = playhead();
        _flingFrom = playhead();
        if (_snapping) {
            collectEdges({});
        }
    };
    g.onScrub = [this](double dx) {
        // Dragging to the right moves the playhead back in time.
        Duration t = _scaleStartPlayhead - _durationForPx(dx);
        if (snapsNow()) {
            t = _snap.land(SnapSubject::playhead, _clamp(t), pxPerSecond(), true).time;
        }
        _scrubTo(t);
    };
    // The release speed vx is in px/s.
    g.onScrubEnd = [this](double vx) { _startFling(vx); };
    g.onVerticalScroll = [this](double dy) {
        _renderer.scrollBy(-dy);
        update(trackRect().toAlignedRect());
    };
    g.onSecondTouch = [this] {
        if (_blockState) {
            _blockState->_live();
        }
    };
    // The pinch scale is relative to the zoom at its start, so each step replaces the previous one
    // instead of compounding.
    g.onPinchStart = [this] { _pinchStartZoom = pxPerSecond(); };
    g.onPinch = [this](double scale) { _zoomTo(_pinchStartZoom * scale); };
    _gestures.setCallbacks(std::move(g));
}

// --- fling ---------------------------------------------------------------------------------

void TimelineView::_stopFling()
{
    _flingTimer.stop();
}

void TimelineView::_startFling(double vx)
{
    // Releases slower than minFlingSpeed (50 px/s) do not fling.
    if (vx == 0 || std::abs(vx) < minFlingSpeed) {
        return;
    }
    _flingP = seconds(_flingFrom);
    // Negated like the scrub and converted to seconds per second. For example, 200 px/s to the
    // right at 100 px/s moves back 2 s each second at first.
    _flingV = -vx / pxPerSecond();
    _flingClock.restart();
    _flingTimer.start();
}

void TimelineView::_tickFlingAt(double tau)
{
    // If the playhead is not where the last scrub put it, something else moved it, and the fling
    // yields.
    if (_lastScrub && playhead() != *_lastScrub) {
        _stopFling();
        return;
    }
    // Position is the integral of the velocity V·drag^tau. For example, P = 10 s, V = -2 s/s and
    // tau = 1 give 10 - 2·(0.135 - 1)/ln 0.135 ≈ 9.14 s. The total travel tends to V/-ln 0.135,
    // about -1 s.
    const double decay = std::pow(flingDrag, tau);
    const double value = _flingP + _flingV * (decay - 1) / std::log(flingDrag);
    const Duration t{std::llround(value * 1e6)};
    _scrubTo(t);
    // The fling stops when its speed drops under 1 px/s, or when it reaches either end of the
    // length.
    const bool atRest = std::abs(_flingV * decay) * pxPerSecond() < 1.0;
    if (t <= Duration(0) || t >= _inputs.length || atRest) {
        _stopFling();
    }
}

// --- Qt events ----------------------------------------------------------------------------------

bool TimelineView::event(QEvent* e)
{
    // Tooltips show the block's reading reasons and hide when there are none. Touch points go to
    // the recogniser. A native zoom gesture's value is the relative change of the scale.
    switch (e->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(e);
        QString id;
        const QString reasons =
            _renderer.hitTest(help->pos(), &id) != BlockPart::none ? blockReadingReasons(id) : QString();
        if (reasons.isEmpty()) {
            QToolTip::hideText();
            e->ignore();
        } else {
            QToolTip::showText(help->globalPos(), reasons, this);
        }
        return true;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* te = static_cast<QTouchEvent*>(e);
        const bool cancel = e->type() == QEvent::TouchCancel;
        const qint64 time = static_cast<qint64>(te->timestamp());
        // Touch input carries no keyboard modifiers into taps.
        _pressModifiers = Qt::NoModifier;
        for (const QEventPoint& p : te->points()) {
            const int id = p.id();
            // Mapped from the screen position, which every source of touch events fills in.
            const QPointF pos = mapFromGlobal(p.globalPosition());
            if (p.state() == QEventPoint::Pressed) {
                _gestures.touchPress(id, pos, time);
            } else if (p.state() == QEventPoint::Updated) {
                _gestures.touchMove(id, pos, time);
            } else if (p.state() == QEventPoint::Released || cancel) {
                _gestures.touchRelease(id, pos, time, cancel);
            }
        }
        if (cancel) {
            _gestures.touchCancel();
        }
        e->accept();
        return true;
    }
    case QEvent::NativeGesture: {
        auto* ge = static_cast<QNativeGestureEvent*>(e);
        if (ge->gestureType() == Qt::ZoomNativeGesture) {
            _stopFling();
            _zoomTo(pxPerSecond() * (1.0 + ge->value()));
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(e);
}

void TimelineView::mousePressEvent(QMouseEvent* e)
{
    if (fromTouch(e) || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // The band's grip is checked before the recogniser, so a press there resizes instead of
    // scrubbing. The start point and height are recorded as the drag's base.
    if (waveformHandleRect().contains(e->position())) {
        _stopFling();
        _bandDragFrom = e->position();
        _bandDragHeight = waveformRect().height();
        e->accept();
        return;
    }
    _pressModifiers = e->modifiers();
    _gestures.mousePress(e->position(), static_cast<qint64>(e->timestamp()),
                         e->modifiers().testFlag(Qt::ShiftModifier));
}

// The window system sends the second press of a double click as this event alone.
void TimelineView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (fromTouch(e) || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    _pressModifiers = e->modifiers();
    _gestures.mouseDoubleClick(e->position(), static_cast<qint64>(e->timestamp()),
                               e->modifiers().testFlag(Qt::ShiftModifier));
}

void TimelineView::mouseMoveEvent(QMouseEvent* e)
{
    if (fromTouch(e)) {
        return;
    }
    // Dragging up makes the band taller. For example, a base height of 80 and a pointer 20 px
    // above the start ask for 100.
    if (_bandDragFrom) {
        setWaveformBandHeight(_bandDragHeight + _bandDragFrom->y() - e->position().y());
        return;
    }
    // With no button held, the move only updates the hover cursor.
    if (!(e->buttons() & Qt::LeftButton)) {
        // Hovering the band's grip shows that it resizes.
        if (waveformHandleRect().contains(e->position())) {
            setCursor(Qt::SizeVerCursor);
        } else {
            unsetCursor();
        }
        return;
    }
    _gestures.mouseMove(e->position(), static_cast<qint64>(e->timestamp()), e->modifiers().testFlag(Qt::ShiftModifier));
}

void TimelineView::mouseReleaseEvent(QMouseEvent* e)
{
    if (fromTouch(e) || e->button() != Qt::LeftButton) {
        return;
    }
    // The new height is reported once, when the drag ends, rather than on each move.
    if (_bandDragFrom) {
        _bandDragFrom.reset();
        if (_callbacks.onWaveformHeight) {
            _callbacks.onWaveformHeight(wantedWaveformBandHeight());
        }
        return;
    }
    _gestures.mouseRelease(e->position(), static_cast<qint64>(e->timestamp()),
                           e->modifiers().testFlag(Qt::ShiftModifier));
}

void TimelineView::wheelEvent(QWheelEvent* e)
{
    e->accept();
    _stopFling();
    double dx = 0;
    double dy = 0;
    // A touchpad's pixel delta is used as given. A notch of 120 angle units scrolls wheelNotchPx
    // (50 px), and both are negated.
    if (!e->pixelDelta().isNull()) {
        dx = -e->pixelDelta().x();
        dy = -e->pixelDelta().y();
    } else {
        dx = -e->angleDelta().x() / 120.0 * wheelNotchPx;
        dy = -e->angleDelta().y() / 120.0 * wheelNotchPx;
    }
    if ((e->modifiers() & Qt::ControlModifier) && waveformRect().contains(e->position())) {
        // Wheel away from the user: a taller outline.
        setWaveformGain(_waveformGain * std::exp2(-dy / wheelNotchPx / waveformGainNotches));
        if (_callbacks.onWaveformGain) {
            _callbacks.onWaveformGain(_waveformGain);
        }
        return;
    }
    if (e->modifiers() & Qt::ControlModifier) {
        // One notch away gives a zoom factor of exp(50/300), about 1.18; one notch toward the user
        // divides by the same factor.
        _zoomTo(pxPerSecond() * std::exp(-dy / 300.0));
        return;
    }
    // The larger axis of the scroll moves the playhead.
    const double delta = std::abs(dx) > std::abs(dy) ? dx : dy;
    _scrubTo(playhead() + _durationForPx(delta));
}

void TimelineView::contextMenuEvent(QContextMenuEvent* e)
{
    QString id;
    // Falls back to the base handler when no block is under the point, its id is empty, or no menu
    // callback is set.
    if (hitTest(e->pos(), &id) == BlockPart::none || id.isEmpty() || !_callbacks.onBlockMenu) {
        QWidget::contextMenuEvent(e);
        return;
    }
    e->accept();
    _callbacks.onBlockMenu(id, e->globalPos());
}

void TimelineView::keyPressEvent(QKeyEvent* e)
{
    // Only unmodified Left and Right step; other keys and combinations go to QWidget.
    if (e->modifiers() == Qt::NoModifier && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) {
        // Time runs left to right in every language.
        stepPosition(e->key() == Qt::Key_Right ? 1 : -1);
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TimelineView::hideEvent(QHideEvent* e)
{
    // Hiding stops a fling and abandons a band drag without reporting a height.
    _stopFling();
    _bandDragFrom.reset();
    QWidget::hideEvent(e);
}

void TimelineView::resizeEvent(QResizeEvent* e)
{
    // The renderer lays out for the new size.
    QWidget::resizeEvent(e);
    _rebuild();
}

// --- painting -------------------------------------------------------------------------------------

void TimelineView::paintEvent(QPaintEvent* e)
{
    // The scene is built afresh for each paint. Its marks point into the snap's own cut and
    // keyframe lists, and the audio band is drawn only when a waveform source is set.
    TimelineScene scene;
    scene.marks = FrameMarks{&_snap.cutMarks(), &_snap.keyframeMarks()};
    if (findingShots()) {
        scene.findingShots = _l10n->message(QStringLiteral("findingShotChanges"));
    }
    scene.rightToLeft = layoutDirection() == Qt::RightToLeft;
    if (_waveform) {
        scene.band =
            WaveformLaneInputs{_waveform->peaks(), _waveform->status() == WaveformStatus::reading, _waveformGain};
    }
    scene.snapGuide = _snapGuide;
    scene.window = palette().color(QPalette::Window);
    scene.font = font();
    scene.devicePixelRatio = devicePixelRatioF();
    QPainter p(this);
    _renderer.paint(p, e->rect(), QRectF(rect()), scene);
}

} // namespace lirenna
