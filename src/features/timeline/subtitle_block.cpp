/*
 * Computes and paints one subtitle block on the timeline and tracks a drag or resize of it. The
 * free functions hold no state: blockTexts cuts the label and times to the width a block has,
 * using the same fonts and margins that paintSubtitleBlock later draws with, so the cut text fits.
 * SubtitleBlockState runs each gesture as one active period: _begin opens it, _move and the
 * resizes act only while _live holds, and _end closes it, with onGestureStart and onGestureEnd
 * fired once each. Moves ask planMove first, measured from the event as it was at the start;
 * without an answer they fall back to whole steps.
 */
#include "features/timeline/subtitle_block.h"

#include "common/reading_badge.h"
#include "features/timeline/timeline_layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace lirenna {

BlockGeometry BlockGeometry::of(double w, bool selected)
{
    BlockGeometry g;
    // A third of the block, capped: 30 px gives a 10 px grip, 90 px gives 16.
    g.grip = std::min(w / 3.0, timeline::maxGrip);
    // A selected block's margin reaches touchWidth past its grip (grip 16 gives pad 16); an
    // unselected one pads half its shortfall from touchWidth, so 20 px gives 6 and 32 px or more
    // gives 0.
    g.pad = selected ? timeline::touchWidth - g.grip : std::max((timeline::touchWidth - w) / 2.0, 0.0);
    return g;
}

QString blockLabel(const AssEvent& event)
{
    const QString plain = event.plainText();
    const qsizetype nl = plain.indexOf(QLatin1Char('\n'));
    // Text with no newline is returned whole.
    return nl < 0 ? plain : plain.left(nl);
}

namespace {

// Shared by measuring in blockTexts and drawing in paintSubtitleBlock, so elided text is cut for
// the font it is drawn in.
QFont labelFont(const QFont& base, bool selected)
{
    QFont font = base;
    font.setPixelSize(10);
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    return font;
}

QFont timesFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(8);
    return font;
}

// The wider margin of a selected block keeps text off the grip bars, which lie 3 to 7 px inside
// each edge.
double innerMargin(bool selected)
{
    return selected ? 12.0 : 6.0;
}

} // namespace

BlockTexts blockTexts(const QFont& base, const QString& label, const AssEvent& event, bool selected, double boxWidth,
                      double laneHeight, bool badge)
{
    BlockTexts texts;
    // Width left for text, e.g. a selected 100 px block without badge has 100 - 24 = 76 px.
    const double width = boxWidth - 2 * innerMargin(selected) - (badge ? readingBadge::size + 2 : 0);
    // Too narrow: both texts stay empty, which makes the painter skip text altogether.
    if (boxWidth < 28 || width <= 0) {
        return texts;
    }
    texts.label = QFontMetricsF(labelFont(base, selected)).elidedText(label, Qt::ElideRight, width);
    if (laneHeight >= 40) {
        const QString times = _fmtShort(event.start) + QStringLiteral(" - ") + _fmtShort(event.end);
        texts.times = QFontMetricsF(timesFont(base)).elidedText(times, Qt::ElideRight, width);
    }
    return texts;
}

QRectF readingBadgeRect(const QRectF& box)
{
    const double side = readingBadge::size;
    // Inset 4 px from the end when the box has room; otherwise the badge is centred, overhanging
    // both sides if the box is narrower than it.
    const double inset = box.width() >= side + 8 ? 4 : (box.width() - side) / 2;
    return QRectF(box.right() - inset - side, box.top() + 3, side, side);
}

void paintSubtitleBlock(QPainter& painter, const QRectF& box, const BlockTexts& texts, bool selected,
                        ReadingLevel badge)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    if (selected) {
        // A soft glow: a few widening translucent outlines around the box.
        QColor glow(timeline::accent);
        // Drawn from the widest ring inward: grown 6 px at alpha 0.10, 4 px at about 0.13, 2 px at
        // 0.20, so the translucent fills stack darker toward the box.
        for (int i = 3; i >= 1; --i) {
            glow.setAlphaF(0.40 / (i + 1));
            QPainterPath halo;
            const double grow = i * 2.0;
            halo.addRoundedRect(box.adjusted(-grow, -grow, grow, grow), 8 + grow, 8 + grow);
            painter.fillPath(halo, glow);
        }
        painter.fillPath(shape, QColor::fromRgba(AppTheme::accent));
        painter.setPen(QPen(QColor::fromRgba(AppTheme::ink), 1.5));
    } else {
        painter.fillPath(shape, QColor::fromRgba(AppTheme::block));
        painter.setPen(QPen(AppTheme::inkAt(qRound(0.12 * 255)), 1.0));
    }
    painter.drawPath(shape);

    if (!texts.label.isEmpty() || !texts.times.isEmpty()) {
        const double inner = innerMargin(selected);
        const QFont font = labelFont(painter.font(), selected);
        const QFont small = timesFont(painter.font());
        const QFontMetricsF fm(font);
        const QFontMetricsF sm(small);
        const bool second = !texts.times.isEmpty();
        const double total = fm.height() + (second ? sm.height() : 0);
        // Centres the one or two text lines as a whole on the box's vertical middle.
        double y = box.center().y() - total / 2;
        const double left = box.left() + inner;
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(AppTheme::ink));
        painter.drawText(QPointF(left, y + fm.ascent()), texts.label);
        if (second) {
            y += fm.height();
            painter.setFont(small);
            painter.setPen(AppTheme::inkAt(qRound(0.54 * 255)));
            painter.drawText(QPointF(left, y + sm.ascent()), texts.times);
        }
    }
    if (selected) {
        // The grips: 4 x 18 bars, 3 px inside each edge, vertically centred.
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::inkAt(qRound(0.70 * 255)));
        const double gy = box.center().y() - 9;
        painter.drawRoundedRect(QRectF(box.left() + 3, gy, 4, 18), 2, 2);
        painter.drawRoundedRect(QRectF(box.right() - 3 - 4, gy, 4, 18), 2, 2);
    }
    // Painted after the text and grips so it stays on top of both.
    paintReadingBadge(painter, readingBadgeRect(box), badge);
    // Restores the caller's font, pen, brush and antialiasing set above.
    painter.restore();
}

void SubtitleBlockState::_begin()
{
    if (_active) {
        return;
    }
    // A gesture never starts while more than one touch is down.
    if (_callbacks.isMultiTouch && _callbacks.isMultiTouch()) {
        return;
    }
    _active = true;
    _moveRemainder = 0;
    _moveTotal = 0;
    // The event at the start is kept so planMove always measures from it rather than from the
    // moved line.
    _origin = _event;
    _shift.reset();
    if (_callbacks.onGestureStart) {
        _callbacks.onGestureStart();
    }
}

void SubtitleBlockState::_end()
{
    if (!_active) {
        return;
    }
    _active = false;
    _liveStart.reset();
    _liveEnd.reset();
    _origin.reset();
    _shift.reset();
    if (_callbacks.onGestureEnd) {
        _callbacks.onGestureEnd();
    }
}

bool SubtitleBlockState::_live()
{
    if (!_active) {
        return false;
    }
    // A second finger ending up on the screen ends the gesture midway, firing onGestureEnd.
    if (_callbacks.isMultiTouch && _callbacks.isMultiTouch()) {
        _end();
        return false;
    }
    return true;
}

void SubtitleBlockState::_move(double dx)
{
    if (!_live()) {
        return;
    }
    _moveTotal += dx;
    if (_landings.planMove && _origin) {
        // Placed from where the gesture began, so a snap can let go again.
        if (const auto shift = _landings.planMove(*_origin, Duration(std::llround(_moveTotal / _pxPerSecond * 1e6)))) {
            // Reports only a changed shift, so a pointer held on one snap target yields one
            // onMoveTo.
            if (shift != _shift) {
                _shift = shift;
                if (_callbacks.onMoveTo) {
                    _callbacks.onMoveTo(*shift);
                }
            }
            return;
        }
    }
    _moveRemainder += dx;
    // Whole 100 ms steps in the carried pixels, truncated toward zero: at 80 px per second a step
    // is 8 px, so 20 px gives 2 steps and -20 px gives -2.
    const auto steps = static_cast<qint64>(std::trunc(_moveRemainder / _pxPerSecond * 1000.0 / 100.0));
    if (steps != 0) {
        // Removes only the pixels used, so 20 px leaves 4 carried into the next move.
        _moveRemainder -= static_cast<double>(steps) * 100.0 / 1000.0 * _pxPerSecond;
        if (_callbacks.onMove) {
            _callbacks.onMove(steps * timeline::moveStep);
        }
    }
}

Duration SubtitleBlockState::_px(double dx) const
{
    // Rounded to whole milliseconds before scaling: 1 px at 80 px per second is 12.5 ms, which
    // rounds to 13,000.
    return Duration(std::llround(dx / _pxPerSecond * 1000.0) * 1000);
}

void SubtitleBlockState::_resizeRight(double dx)
{
    if (!_live() || !_event) {
        return;
    }
    // The unclamped edge keeps following the pointer, so after the minimum length stops it, the
    // edge moves again only once the pointer is back past that point.
    _liveEnd = _liveEnd.value_or(_event->end) + _px(dx);
    Duration newEnd = std::max(*_liveEnd, _event->start + timeline::minimumLength);
    if (const auto landed = _landings.landEdge ? _landings.landEdge(SubtitleEdge::end, *_liveEnd) : std::nullopt) {
        // A landed edge is still kept at least minimumLength after the start, moved to the first
        // writable time at or after that point.
        newEnd = std::max(*landed, _landings.limit(_event->start + timeline::minimumLength, true));
    }
    // No callback when the clamped or landed end equals the current one.
    if (newEnd != _event->end && _callbacks.onRetime) {
        _callbacks.onRetime(_event->start, newEnd);
    }
}

void SubtitleBlockState::_resizeLeft(double dx)
{
    if (!_live() || !_event) {
        return;
    }
    _liveStart = _liveStart.value_or(_event->start) + _px(dx);
    // The start stays between 0 and minimumLength before the end.
    Duration newStart = std::min(std::max(*_liveStart, Duration(0)), _event->end - timeline::minimumLength);
    if (const auto landed = _landings.landEdge ? _landings.landEdge(SubtitleEdge::start, *_liveStart) : std::nullopt) {
        // A landed start obeys the same bounds, with the upper bound moved to the last writable
        // time at or before it.
        newStart =
            std::min(std::max(*landed, Duration(0)), _landings.limit(_event->end - timeline::minimumLength, false));
    }
    if (newStart != _event->start && _callbacks.onRetime) {
        _callbacks.onRetime(newStart, _event->end);
    }
}

void SubtitleBlockState::longPressStart()
{
    if (_callbacks.onLongPress) {
        _callbacks.onLongPress();
    }
    // onLongPress fires even when _begin then declines a multi-touch press.
    _lastLongPressX = 0;
    _begin();
}

void SubtitleBlockState::longPressMove(double dxFromStart)
{
    // Offsets come from the press point, so they become deltas: 10 then 25 moves by 10 and then by
    // 15.
    _move(dxFromStart - _lastLongPressX);
    _lastLongPressX = dxFromStart;
}

} // namespace lirenna
