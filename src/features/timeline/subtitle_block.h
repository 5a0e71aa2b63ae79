#pragma once

// One subtitle's block on the timeline: its touch geometry, its appearance and the
// state of a drag or resize of it. Blocks are painted by the timeline view; this
// file holds what one block computes, never a widget.

#include "ass/ass_document.h"
#include "common/theme.h"
#include "editor/editor_state.h"
#include "features/timeline/timeline_snap.h"
#include "reading/reading_rules.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QFont;
class QPainter;

namespace lirenna {

namespace timeline {
inline constexpr double touchWidth = 32.0; // a block is never narrower than this to the pointer
inline constexpr double maxGrip = 16.0;
inline constexpr Duration moveStep{100'000}; // drags move in these steps
inline constexpr Duration minimumLength{200'000};
inline constexpr QRgb accent = AppTheme::accent;
} // namespace timeline

// The parts of a block that take the pointer: its body and, while it is
// selected, the grips at its edges.
enum class BlockPart { none, body, startGrip, endGrip };

// The outer margin and grip width of a block w pixels wide.
struct BlockGeometry {
    double grip = 0;
    double pad = 0;

    static BlockGeometry of(double w, bool selected);
};

// The first line of the event's plain text.
QString blockLabel(const AssEvent& event);

// The texts a block shows, already cut to its width: the label, and the times
// when the lane is high enough. Both empty when the block is too narrow for text.
struct BlockTexts {
    QString label;
    QString times;
};
// With badge, the texts leave room for the reading badge at the block's end.
BlockTexts blockTexts(const QFont& base, const QString& label, const AssEvent& event, bool selected, double boxWidth,
                      double laneHeight, bool badge = false);

// Paints a block whose box (without its touch margin) is box, with the reading
// badge of level in its top end corner (none for ok).
void paintSubtitleBlock(QPainter& painter, const QRectF& box, const BlockTexts& texts, bool selected,
                        ReadingLevel badge = ReadingLevel::ok);
// Where a block whose box is box shows its reading badge.
QRectF readingBadgeRect(const QRectF& box);

// What a block reports; the view connects these to its own callbacks.
struct SubtitleBlockCallbacks {
    std::function<bool()> isMultiTouch;
    std::function<void()> onTap;
    std::function<void()> onLongPress;
    std::function<void(Duration)> onMove;
    std::function<void(Duration, Duration)> onRetime;
    std::function<void()> onGestureStart;
    std::function<void()> onGestureEnd;
    // Moves the line (or the lines moving with it) by shift from where they were
    // when the gesture began; used while planMove is in force.
    std::function<void(const BlockShift&)> onMoveTo;
};

// Where a drag lands when snapping or frame timing is in force. Each returns
// nothing when neither is, and the block then keeps to its plain steps.
struct BlockLandings {
    // A move by d from where the line was when the gesture began.
    std::function<std::optional<BlockShift>(const AssEvent& original, Duration d)> planMove;
    // The time to write for an edge the pointer put at t.
    std::function<std::optional<Duration>(SubtitleEdge edge, Duration t)> landEdge;
    // The first writable time at or after t (after true), or the last at or before it.
    std::function<Duration(Duration t, bool after)> limit;
};

// The gesture state of one block: moves in whole 100 ms steps with the leftover
// carried, resizes that keep the unclamped edge following the pointer, and one
// start and one end around each active period.
class SubtitleBlockState {
public:
    explicit SubtitleBlockState(SubtitleBlockCallbacks callbacks, BlockLandings landings = {})
        : _callbacks(std::move(callbacks))
        , _landings(std::move(landings))
    {
    }

    // The block's current event and zoom; set on every rebuild.
    void setInputs(AssEventPtr event, double pxPerSecond)
    {
        _event = std::move(event);
        _pxPerSecond = pxPerSecond;
    }
    const AssEventPtr& event() const { return _event; }
    bool active() const { return _active; }

    void _begin();
    void _end();
    bool _live();
    void _move(double dx);
    void _resizeLeft(double dx);
    void _resizeRight(double dx);
    Duration _px(double dx) const;

    // Long press: the press itself, then its movement relative to where it began.
    void longPressStart();
    void longPressMove(double dxFromStart);

private:
    SubtitleBlockCallbacks _callbacks;
    BlockLandings _landings;
    AssEventPtr _event;
    AssEventPtr _origin; // the event when the gesture began
    double _moveTotal = 0; // px since the gesture began
    std::optional<BlockShift> _shift; // the last shift reported
    double _pxPerSecond = 80.0;
    bool _active = false;
    double _moveRemainder = 0;
    double _lastLongPressX = 0;
    std::optional<Duration> _liveStart;
    std::optional<Duration> _liveEnd;
};

} // namespace lirenna
