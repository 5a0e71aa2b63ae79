#pragma once

#include "editor/editor_state.h"
#include "features/timeline/subtitle_block.h"
#include "features/timeline/timeline_gestures.h"
#include "features/timeline/timeline_renderer.h"
#include "features/timeline/timeline_snap.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lirenna {

class AppLocalizations;
class PlayheadValue;
class VideoFrameTiming;
class WaveformExtractor;

// What the view reports; the pane turns each into an editor command.
struct TimelineViewCallbacks {
    std::function<void(Duration)> onScrub;
    std::function<void(Duration)> onSeek;
    std::function<void(double)> onZoom;
    std::function<void(const QString&, Duration)> onMoveBlock;
    std::function<void(const QString&)> onTapBlock;
    // A click with Control held toggles the block in the selection; one with Shift
    // held selects the blocks from the last selected one to this one.
    std::function<void(const QString&)> onToggleBlock;
    std::function<void(const QString&)> onExtendToBlock;
    std::function<void(const QString&)> onLongPressBlock;
    std::function<void()> onTapEmpty;
    std::function<void(const QString&)> onEditBlock;
    std::function<void(const QString&, Duration, Duration)> onRetimeBlock;
    std::function<void()> onGestureStart;
    std::function<void()> onGestureEnd;
    // While snapping or frame timing is in force a drag reports where the line, or
    // the selection it belongs to, now lies relative to the gesture's start.
    std::function<void(const QString&, const BlockShift&)> onMoveBlockTo;
    // A right click (or the menu key) on a block, at a point on the screen.
    std::function<void(const QString&, const QPoint&)> onBlockMenu;
    // The audio band's gain after Control + wheel over it, and its height after a
    // drag of its top edge ends.
    std::function<void(double)> onWaveformGain;
    std::function<void(double)> onWaveformHeight;
};

// The interactive time scale: overview strip, ruler, and the track with one block
// per event in its lane, all in this one widget. The playhead sits at the
// horizontal centre; scrolling the timeline moves the playhead.
//
// The view wires two parts together: TimelineRenderer lays the blocks out and
// paints, TimelineGestures tells the pointer's gestures apart; the view carries
// the gestures out and reports them through its callbacks. Blocks are rebuilt
// only when the playhead enters another page or the inputs change; a playhead
// step only shifts the canvas and repaints.
//
// Pointer input: a press or drag on the ruler or the audio band puts the playhead
// under the pointer (the playhead's own mark is dragged without a jump); the wheel
// scrubs (one notch of 120 units is 50 px of scroll; a touchpad's pixel delta is
// used as it is), Control + wheel zooms (over the audio band it makes the outline
// taller or lower instead), a drag of the band's top edge resizes the band, a drag on the track scrubs and flings, two
// touch points pinch, blocks are tapped (Control toggles, Shift extends the
// selection), double-tapped or double-clicked, long-pressed and dragged. With
// snapping on, drags and scrubs are drawn to shot changes, keyframes, the playhead
// and other lines' edges; while the video's frame table is known, every time a drag
// writes is a frame boundary.
class TimelineView : public QWidget {
    Q_OBJECT
public:
    static constexpr double overviewHeight = TimelineRenderer::overviewHeight;
    static constexpr double rulerHeight = TimelineRenderer::rulerHeight;
    static constexpr double laneGap = TimelineRenderer::laneGap;
    static constexpr double minLaneHeight = TimelineRenderer::minLaneHeight;
    static constexpr double maxLaneHeight = TimelineRenderer::maxLaneHeight;
    static constexpr double wheelNotchPx = 50; // scroll distance of one wheel notch
    static constexpr double flingDrag = 0.135; // friction of a fling, per second
    static constexpr double minFlingSpeed = 50; // px/s
    static constexpr int tapWindowMs = static_cast<int>(TimelineGestureSettings{}.tapWindow.count());
    static constexpr int longPressMs = static_cast<int>(TimelineGestureSettings{}.longPress.count());
    static constexpr double waveformBandHeight = TimelineRenderer::waveformBandHeight;
    static constexpr double maxWaveformBandHeight = TimelineRenderer::maxWaveformBandHeight;
    // The audio band's vertical zoom: one wheel notch is a quarter of a doubling.
    static constexpr double minWaveformGain = 1;
    static constexpr double maxWaveformGain = 16;
    static constexpr double waveformGainNotches = 4; // notches per doubling
    static constexpr double waveformHandleHeight = 6; // the grip along the band's top edge
    // The height that shows the strip, the ruler and two lanes, and the audio band
    // under them while it shows.
    static int minimumHeightFor(bool band);

    using BlockPart = lirenna::BlockPart;

    TimelineView(std::shared_ptr<const AppLocalizations> l10n, PlayheadValue* playhead, QWidget* parent = nullptr);
    void setLocalizations(std::shared_ptr<const AppLocalizations> l10n);
    ~TimelineView() override;

    void setPlayhead(PlayheadValue* playhead);
    void setInputs(TimelineViewInputs inputs);
    void setCallbacks(TimelineViewCallbacks callbacks) { _callbacks = std::move(callbacks); }
    // The audio band under the lanes draws the peaks of source. It shows while it is
    // visible and the source reads or has read audio; the lanes give it its height.
    void setWaveform(WaveformExtractor* source);
    void setWaveformVisible(bool visible);
    bool isWaveformVisible() const { return _waveformVisible; }
    bool showsWaveform() const;
    // How many times taller than full scale the band draws the sound; clamped.
    void setWaveformGain(double gain);
    double waveformGain() const { return _waveformGain; }
    // The height the band asks for, from waveformBandHeight to maxWaveformBandHeight;
    // it never takes the room two lanes need.
    void setWaveformBandHeight(double height);
    double wantedWaveformBandHeight() const { return _renderer.wantedBandHeight(); }
    // The frames of the editor's video: shot changes and keyframes are marked, and
    // while its frame table is known every time a drag writes is a frame boundary.
    void setFrameTiming(VideoFrameTiming* timing);
    // The playhead's pill shows frame numbers by this table (null: the time). The
    // owner replaces or clears it before the table goes.
    void setFrameNumbers(const FrameTable* frames);
    // The text of the playhead's pill: its time or its frame's number.
    QString playheadLabel() const;
    // Drags and scrubs snap to shot changes, keyframes, the playhead and the edges
    // of other lines within TimelineSnap::tolerancePx; Shift held lets them go.
    void setSnapping(bool on);
    bool isSnapping() const { return _snapping; }
    void setEndGapFrames(int frames) { _snap.setEndGapFrames(frames); }
    // The lowest scene score that counts as a shot change; the kept scores are
    // filtered again, without reading the video anew.
    void setShotThreshold(double threshold);
    double shotThreshold() const { return _shotThreshold; }
    const TimelineSnap& snap() const { return _snap; }
    // The target the current drag snapped to, drawn as a guide line.
    std::optional<Duration> snapGuide() const { return _snapGuide; }
    // Whether shot changes are still being looked for.
    bool findingShots() const;
    const TimelineViewInputs& inputs() const { return _inputs; }
    Duration playhead() const;

    // --- queries for tests and accessibility --------------------------------------
    double pxPerSecond() const { return _renderer.pxPerSecond(); }
    double laneHeight() const { return _renderer.laneHeight(); }
    int laneCount() const { return _renderer.laneCount(); }
    // Ids of the blocks built for the canvas, in document order.
    QStringList builtBlockIds() const { return _renderer.builtBlockIds(); }
    // Ids of the blocks that lie (partly) inside the visible track.
    QStringList visibleBlockIds() const { return _renderer.visibleBlockIds(); }
    // The area that takes the pointer for a block ("timeline-block-<id>") or one of
    // its grips ("resize-start", "resize-end"), in widget coordinates.
    std::optional<QRectF> blockRect(const QString& id) const { return _renderer.blockRect(id); }
    std::optional<QRectF> gripRect(const QString& id, SubtitleEdge edge) const { return _renderer.gripRect(id, edge); }
    BlockPart hitTest(const QPointF& pos, QString* id = nullptr) const { return _renderer.hitTest(pos, id); }
    QRectF overviewRect() const { return _renderer.overviewRect(); }
    QRectF rulerRect() const { return _renderer.rulerRect(); }
    QRectF trackRect() const { return _renderer.trackRect(); }
    // The audio band, below the track; empty when it does not show.
    QRectF waveformRect() const { return _renderer.waveformRect(); }
    // The grip along the band's top edge that a drag resizes the band with; empty
    // when the band does not show.
    QRectF waveformHandleRect() const;
    int rebuildCount() const { return _rebuilds; }
    const OverviewMarks& overviewMarks() const { return _renderer.overviewMarks(); }
    bool isFlinging() const { return _flingTimer.isActive(); }
    bool isPinching() const { return _gestures.pinching(); }
    double scrollOffset() const { return _renderer.scroll(); }
    // The text an accessible client reads for the playhead, and its neighbours.
    QString positionText(int direction = 0) const;
    void stepPosition(int direction); // accessible increase / decrease
    QString blockName(const QString& id) const;
    QString blockValue(const QString& id) const;
    QString blockTimes(const QString& id) const; // "start → end"
    // The reading rules the block's line breaks, one a line; empty when none.
    QString blockReadingReasons(const QString& id) const;
    bool isBlockSelected(const QString& id) const { return _inputs.selectedIds.contains(id); }
    void tapBlock(const QString& id); // accessible press of a block
    const AppLocalizations& l10n() const { return *_l10n; }

    // Advances a running fling to tau seconds after its start; the frame timer calls
    // it with the elapsed time, tests with chosen times.
    void _tickFlingAt(double tau);
    // Sets the fling's start the way a release at horizontal speed vx (px/s) does.
    void _startFling(double vx);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void _onPlayhead(Duration t);
    void _rebuild();
    void _scrubTo(Duration t);
    Duration _clamp(Duration t) const;
    Duration _durationForPx(double px) const;
    void _zoomTo(double z);
    void _blockGestureStart();
    void _blockGestureEnd();
    Duration _overview_at(double x) const;
    Duration stripTime(double x) const;
    QRectF handleRect() const;
    void _stopFling();

    void connectGestures();
    SubtitleBlockState& stateFor(const QString& id);
    void dropBlockState();

    void repaintForPlayhead(Duration old, Duration now);
    void onWaveformChanged();
    void onFrameTableChanged();
    void onShotsChanged();
    bool snapsNow() const { return _snapping && !_gestures.shiftHeld(); } // Shift held: no snapping
    bool landsBlocks() const { return _snapping || _snap.table(); }
    void setSnapGuide(std::optional<Duration> guide);
    // The other lines' edges, for snapping; without those in skip.
    void collectEdges(const QSet<QString>& skip);

    std::shared_ptr<const AppLocalizations> _l10n;
    QPointer<PlayheadValue> _playheadCell;
    QMetaObject::Connection _playheadConnection;
    TimelineViewInputs _inputs;
    TimelineViewCallbacks _callbacks;

    TimelineRenderer _renderer;
    QPointer<WaveformExtractor> _waveform;
    QMetaObject::Connection _waveformConnection;
    QPointer<VideoFrameTiming> _timing;
    QList<QMetaObject::Connection> _timingConnections;
    TimelineSnap _snap;
    bool _snapping = false;
    double _shotThreshold;
    bool _gestureLands = false; // decided when a block gesture starts
    std::optional<Duration> _snapGuide;
    bool _waveformVisible = true;
    double _waveformGain = minWaveformGain;
    // A drag of the band's grip: where it started and the band's height then.
    std::optional<QPointF> _bandDragFrom;
    double _bandDragHeight = 0;
    int _rebuilds = 0;
    int _activeBlockGestures = 0;

    // Gestures.
    TimelineGestures _gestures;
    double _pinchStartZoom = 0;
    Duration _scaleStartPlayhead{0};
    Duration _flingFrom{0};
    // A press on the ruler or the band: the time at x is _stripStart + (x - _stripOrigin).
    Duration _stripStart{0};
    double _stripOrigin = 0;
    Qt::KeyboardModifiers _pressModifiers;
    std::optional<Duration> _lastScrub;
    QString _blockStateId;
    std::shared_ptr<SubtitleBlockState> _blockState;

    // Fling: position P + V (0.135^tau - 1) / ln 0.135, velocity V 0.135^tau.
    QTimer _flingTimer;
    QElapsedTimer _flingClock;
    double _flingP = 0;
    double _flingV = 0;
};

} // namespace lirenna
