/*
 * Lays out the timeline from a TimelineViewInputs and paints it with a QPainter. rebuild sets the
 * zoom, the page bucket, the split of the height between overview strip, ruler, track and audio
 * band, and the lane height. It also builds the blocks of a canvas three widths wide, starting one
 * width before the bucket's page, and every later query and paint reads that state. Blocks keep
 * canvas coordinates, and blockBox adds canvasShift, which reads the live playhead, so a playhead
 * step moves blocks without a rebuild. Hit tests, block rectangles and painting all use the same
 * boxes, and each block's picture is drawn on its first paint after a rebuild.
 */
#include "features/timeline/timeline_renderer.h"

#include "common/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace lirenna {

namespace {

// Extra span on each side of the canvas within which blocks are still built, so a block just
// outside the canvas but within touch reach of it exists for hit tests and painting.
constexpr double canvasMargin = timeline::touchWidth;
// Each block picture is larger than the block by this much on every side, and the dirty test
// widens the box by the same amount.
constexpr double blockPictureMargin = 8; // room for the selection glow
// Keeps picture sizes bounded: at 4096 px plus margins and a device pixel ratio of 2, an image is
// already 8224 px wide.
constexpr double maxBlockPictureWidth = 4096; // wider blocks are drawn directly

} // namespace

// --- layout ------------------------------------------------------------------------------

void TimelineRenderer::rebuild(const TimelineViewInputs& inputs, const QSizeF& size, bool band, const QFont& font)
{
    // Kept for the overview marks, which paint draws later from them.
    _events = inputs.events;
    _length = inputs.length;
    const Duration playhead = _playhead();
    // Two pixels go to the 1 px border on each side, and the 1 px floor keeps later divisions by
    // the width finite.
    _width = std::max(size.width() - 2, 1.0);
    _pxPerSecond = std::max(inputs.zoom, fitPxPerSecond(inputs.length, _width));
    _bucket = bucketFor(playhead, _pxPerSecond, _width);
    // Height left for the track and band after the border, overview strip and ruler; 0 when the
    // view is too short.
    const double below = std::max(size.height() - 2 - overviewHeight - rulerHeight, 0.0);
    _bandShown = band;
    const double twoLanes = 2 * minLaneHeight + 3 * laneGap;
    // The band may take the larger of its 40% share and all but two minimal lanes with their gaps
    // (76 px). With 300 px below, room = max(120, 224) = 224; with 100 px below, room = max(40,
    // 24) = 40.
    const double room = std::max(std::floor(below * waveformBandShare), std::floor(below - twoLanes));
    _bandHeight = _bandShown ? std::min(_wantedBandHeight, room) : 0;
    _trackHeight = below - _bandHeight;

    // When the event list differs from the one the lanes came from, lanes are packed anew only if
    // sameTimesInPlace rejects the pair. Either way the new list becomes the source for the next
    // comparison.
    if (!_lanesSource || !(*_lanesSource == inputs.events)) {
        if (!_lanesSource || !sameTimesInPlace(*_lanesSource, inputs.events)) {
            _lanes = assignLanes(inputs.events);
            // New lanes make the index stale; it is rebuilt below against whichever layout is in
            // force.
            _indexDirty = true;
        }
        _lanesSource = inputs.events;
    }
    // While frozen, lanes come from the frozen copy, so blocks keep their rows even when the live
    // packing changes.
    const LaneLayout& layout = _frozenLanes ? *_frozenLanes : _lanes;
    if (_indexDirty) {
        _index = TimelineIndex(inputs.events, layout);
        _indexDirty = false;
    }
    // An empty layout counts as one lane, so the lane height is still defined and there is no
    // division by zero.
    const int n = std::max(layout.count, 1);
    // The track height, less n+1 gaps, is shared by n lanes and clamped to 32–52 px. A 224 px
    // track with 3 lanes gives (224 − 16) / 3 ≈ 69 → 52; with 5 lanes it gives (224 − 24) / 5 =
    // 40.
    _laneHeight = std::clamp((_trackHeight - (n + 1) * laneGap) / n, minLaneHeight, maxLaneHeight);
    // Clamped again because a smaller track or fewer lanes may have lowered maxScroll.
    _scroll = std::clamp(_scroll, 0.0, maxScroll());

    // The canvas runs from the page before the bucket's page to the page after it, three widths in
    // all.
    const double origin = static_cast<double>(_bucket - 1) * _width;
    // Pixels become microseconds for the index query; at 80 px/s, an origin of 800 px maps to 10 s
    // before the margin is taken off.
    const Duration from{std::llround((origin - canvasMargin) / _pxPerSecond * 1e6)};
    const Duration to{std::llround((origin + 3 * _width + canvasMargin) / _pxPerSecond * 1e6)};
    _blocks.clear();
    // The index gives positions in events, and each candidate is checked again against the canvas
    // in pixels.
    for (int position : _index.overlapping(from, to)) {
        const AssEventPtr& e = inputs.events.at(position);
        const double endX = seconds(e->end) * _pxPerSecond - origin;
        if (endX + canvasMargin < 0) {
            continue;
        }
        const double startX = seconds(e->start) * _pxPerSecond - origin;
        if (startX - canvasMargin > 3 * _width) {
            continue;
        }
        TimelineBlock b;
        b.event = e;
        b.label = blockLabel(*e);
        b.selected = inputs.selectedIds.contains(e->id);
        b.x = startX;
        // The layout gives the lane by id, and lane 0 when the id has none; each lane has a gap
        // above it.
        b.y = layout.lanes.value(e->id, 0) * (_laneHeight + laneGap) + laneGap;
        // At least 2 px, so zero-length or very short lines still show and can be hit.
        b.w = std::max(endX - startX, 2.0);
        b.geometry = BlockGeometry::of(b.w, b.selected);
        if (inputs.reading) {
            // Without a reading callback the block keeps a default-constructed result.
            b.reading = inputs.reading(inputs.events, position);
        }
        // The texts are fitted to the block's width and lane height, and whether the reading is
        // anything but ok is passed in too.
        b.texts = blockTexts(font, b.label, *e, b.selected, b.w, _laneHeight, b.reading.worst() != ReadingLevel::ok);
        _blocks.push_back(std::move(b));
    }
    // Stored so overviewMoved can compare a later playhead against what was last painted.
    _overviewDynamic = overviewDynamicPart(_width, {playhead, _pxPerSecond, _length});
}

void TimelineRenderer::freezeLanes()
{
    // Copies the live lanes only on the first call, so a repeated freeze keeps the first snapshot.
    if (!_frozenLanes) {
        _frozenLanes = _lanes;
        // Lines may change places while the lanes stay frozen: look them up by id.
        _frozenLanes->byPosition.clear();
    }
}

void TimelineRenderer::thawLanes()
{
    // A thaw without a freeze does nothing. Otherwise the index is marked stale so the next
    // rebuild indexes against the live lanes again.
    if (_frozenLanes) {
        _frozenLanes.reset();
        _indexDirty = true;
    }
}

QRectF TimelineRenderer::overviewRect() const
{
    // The four areas stack down from the 1 px top border (overview strip, ruler, track, band),
    // each the full content width.
    return QRectF(contentLeft(), 1, _width, overviewHeight);
}

QRectF TimelineRenderer::rulerRect() const
{
    return QRectF(contentLeft(), 1 + overviewHeight, _width, rulerHeight);
}

QRectF TimelineRenderer::trackRect() const
{
    return QRectF(contentLeft(), 1 + overviewHeight + rulerHeight, _width, _trackHeight);
}

QRectF TimelineRenderer::waveformRect() const
{
    // Zero height when the band is hidden, since _bandHeight is then 0.
    return QRectF(contentLeft(), 1 + overviewHeight + rulerHeight + _trackHeight, _width, _bandHeight);
}

double TimelineRenderer::contentHeight() const
{
    const int n = std::max(laneCount(), 1);
    // Each lane counts with the gap above it, plus one gap below the last lane.
    return n * (_laneHeight + laneGap) + laneGap;
}

double TimelineRenderer::maxScroll() const
{
    const double h = contentHeight();
    // Half a pixel of slack keeps rounding from producing a scroll range when the content fits.
    return h > _trackHeight + 0.5 ? h - _trackHeight : 0;
}

void TimelineRenderer::scrollBy(double dy)
{
    _scroll = std::clamp(_scroll + dy, 0.0, maxScroll());
}

double TimelineRenderer::canvasShift() const
{
    const double origin = static_cast<double>(_bucket - 1) * _width;
    // Added to a canvas x to get a content x, with the playhead time at the view centre. At 80
    // px/s with the playhead at 10 s, a block starting at 12 s lands 160 px right of centre;
    // origin cancels out, so the bucket does not matter.
    return _width / 2 - seconds(_playhead()) * _pxPerSecond + origin;
}

QRectF TimelineRenderer::blockBox(const TimelineBlock& b) const
{
    const QRectF track = trackRect();
    // The lane's y goes below the track top and moves up by the scroll.
    return QRectF(contentLeft() + b.x + canvasShift(), track.top() + b.y - _scroll, b.w, _laneHeight);
}

bool TimelineRenderer::overviewMoved(Duration t)
{
    const QRect dynamic = overviewDynamicPart(_width, {t, _pxPerSecond, _length});
    // The stored part changes only when the rectangle differs, so repeated calls with an unmoved
    // playhead return false.
    if (dynamic == _overviewDynamic) {
        return false;
    }
    _overviewDynamic = dynamic;
    return true;
}

// --- blocks under the pointer ------------------------------------------------------------

const TimelineBlock* TimelineRenderer::block(const QString& id) const
{
    // Searches only the blocks built in the last rebuild, so an event off the canvas gives null.
    for (const TimelineBlock& b : _blocks) {
        if (b.event->id == id) {
            return &b;
        }
    }
    return nullptr;
}

BlockPart TimelineRenderer::hitTest(const QPointF& pos, QString* id) const
{
    const QRectF track = trackRect();
    // Only the track answers; points in the overview, ruler or band never hit a block.
    if (!track.contains(pos)) {
        return BlockPart::none;
    }
    // A selected block's grips come first, even where a neighbour's touch area
    // reaches over them: a tiny neighbour must not take the resize.
    for (auto it = _blocks.rbegin(); it != _blocks.rend(); ++it) {
        // Only selected blocks have grips, so this pass skips the others.
        if (!it->selected) {
            continue;
        }
        const QRectF box = blockBox(*it);
        const double pad = it->geometry.pad;
        const double grip = it->geometry.grip;
        // The touch area is the box widened by pad on both sides.
        if (pos.y() < box.top() || pos.y() >= box.bottom() || pos.x() < box.left() - pad
            || pos.x() >= box.right() + pad) {
            continue;
        }
        // In a block narrower than two grips the zones overlap, and the start grip wins.
        const bool start = pos.x() < box.left() + grip;
        const bool end = pos.x() >= box.right() - grip;
        if (start || end) {
            if (id) {
                *id = it->event->id;
            }
            return start ? BlockPart::startGrip : BlockPart::endGrip;
        }
    }
    // Later blocks are drawn over earlier ones, so they take the pointer first.
    for (auto it = _blocks.rbegin(); it != _blocks.rend(); ++it) {
        const QRectF box = blockBox(*it);
        const double pad = it->geometry.pad;
        if (pos.y() < box.top() || pos.y() >= box.bottom() || pos.x() < box.left() - pad
            || pos.x() >= box.right() + pad) {
            continue;
        }
        if (id) {
            *id = it->event->id;
        }
        // An unselected block is all body, even at its edges.
        if (it->selected) {
            if (pos.x() < box.left() + it->geometry.grip) {
                return BlockPart::startGrip;
            }
            if (pos.x() >= box.right() - it->geometry.grip) {
                return BlockPart::endGrip;
            }
        }
        return BlockPart::body;
    }
    return BlockPart::none;
}

std::optional<QRectF> TimelineRenderer::blockRect(const QString& id) const
{
    const TimelineBlock* b = block(id);
    // Null when the block was not built in the last rebuild; the rectangle includes the touch pad
    // on both sides.
    if (!b) {
        return std::nullopt;
    }
    const QRectF box = blockBox(*b);
    return box.adjusted(-b->geometry.pad, 0, b->geometry.pad, 0);
}

std::optional<QRectF> TimelineRenderer::gripRect(const QString& id, SubtitleEdge edge) const
{
    const TimelineBlock* b = block(id);
    // Grips exist only on selected blocks.
    if (!b || !b->selected) {
        return std::nullopt;
    }
    const QRectF box = blockBox(*b);
    const double pad = b->geometry.pad;
    const double grip = b->geometry.grip;
    if (edge == SubtitleEdge::start) {
        // Each grip runs from pad outside the edge to grip inside it, the same zones hitTest uses.
        return QRectF(box.left() - pad, box.top(), pad + grip, box.height());
    }
    return QRectF(box.right() - grip, box.top(), pad + grip, box.height());
}

QStringList TimelineRenderer::builtBlockIds() const
{
    QStringList out;
    // Includes blocks built on the canvas but scrolled or shifted out of the view.
    for (const TimelineBlock& b : _blocks) {
        out << b.event->id;
    }
    return out;
}

QStringList TimelineRenderer::visibleBlockIds() const
{
    QStringList out;
    const QRectF track = trackRect();
    for (const TimelineBlock& b : _blocks) {
        // A block counts as visible when its padded box touches the track after scroll and
        // playhead shift.
        if (blockBox(b).adjusted(-b.geometry.pad, 0, b.geometry.pad, 0).intersects(track)) {
            out << b.event->id;
        }
    }
    return out;
}

// --- painting -------------------------------------------------------------------------------

void TimelineRenderer::paint(QPainter& p, const QRect& dirty, const QRectF& bounds, const TimelineScene& scene)
{
    // Inset by half a pixel so the 1 px border stroke drawn at the end lies on whole pixels.
    const QRectF outer = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    // The window colour fills first; the panel fill is clipped to the rounded outline, so the
    // corners keep the window colour.
    p.fillRect(dirty, scene.window);
    QPainterPath panel;
    panel.addRoundedRect(outer, 12, 12);
    p.setClipPath(panel);
    p.fillRect(dirty, QColor(AppTheme::darkSurface));

    const Duration ph = _playhead();
    const TimelinePaintInputs in{ph, _pxPerSecond, _length};
    const QRectF overview = overviewRect();
    // Each area is painted only when the dirty rectangle reaches it, so a repaint of the track
    // alone skips the overview.
    if (dirty.intersects(overview.toAlignedRect())) {
        p.save();
        p.translate(overview.topLeft());
        const QImage& marks = _marks.picture(_events, _length, QSize(qRound(_width), 12), scene.devicePixelRatio);
        paintOverview(p, overview.size(), in, marks);
        p.restore();
    }
    const QRectF ruler = rulerRect();
    const QRectF track = trackRect();
    const QRectF band = waveformRect();
    // Ruler, track and band are painted together because the snap guide and the playhead line
    // cross all three.
    if (dirty.intersects(ruler.united(track).united(band).toAlignedRect())) {
        p.save();
        p.translate(ruler.topLeft());
        // IntersectClip keeps the panel's rounded clip and also confines each painter to its own
        // area.
        p.setClipRect(QRectF(QPointF(0, 0), ruler.size()), Qt::IntersectClip);
        paintRuler(p, ruler.size(), in);
        paintFrameMarks(p, ruler.size(), in, scene.marks, MarkBand::ruler);
        if (scene.findingShots) {
            paintFindingShots(p, ruler.size(), *scene.findingShots, scene.rightToLeft);
        }
        p.restore();

        p.save();
        p.translate(track.topLeft());
        p.setClipRect(QRectF(QPointF(0, 0), track.size()), Qt::IntersectClip);
        paintGrid(p, track.size(), in);
        paintFrameMarks(p, track.size(), in, scene.marks, MarkBand::track);
        p.restore();

        // Blocks use widget coordinates, so there is no translate here; only the part of the dirty
        // rectangle inside the track is passed on.
        paintBlocks(p, QRectF(dirty).intersected(track), scene);

        // Drawn only when the band takes room and its peaks are given.
        if (_bandHeight > 0 && scene.band) {
            p.save();
            p.translate(band.topLeft());
            p.setClipRect(QRectF(QPointF(0, 0), band.size()), Qt::IntersectClip);
            paintWaveformLane(p, band.size(), in, *scene.band);
            paintFrameMarks(p, band.size(), in, scene.marks, MarkBand::audio);
            p.restore();
        }
        if (scene.snapGuide) {
            paintSnapGuide(p, contentLeft() + timeToX(*scene.snapGuide, ph, _pxPerSecond, _width), ruler.top(),
                           ruler.height() + track.height() + band.height());
        }

        // The playhead line and its label over everything below the overview strip.
        p.fillRect(
            QRectF(contentLeft() + _width / 2 - 1, ruler.top(), 2, ruler.height() + track.height() + band.height()),
            QColor(timeline::accent));
        p.save();
        p.translate(contentLeft(), ruler.top());
        paintCenterLabel(p, _width, centerLabelText(ph, usesHours(_length), _frameNumbers));
        p.restore();
    }
    // Clipping is turned off so the panel clip, whose edge the border straddles, does not cut the
    // stroke.
    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(255, 255, 255, qRound(0.10 * 255)), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(outer, 12, 12);
}

// The blocks that touch the dirty part of the track, each from its picture, and
// where the track is scrolled to.
void TimelineRenderer::paintBlocks(QPainter& p, const QRectF& dirty, const TimelineScene& scene)
{
    const QRectF track = trackRect();
    p.save();
    p.setClipRect(track, Qt::IntersectClip);
    const qreal dpr = scene.devicePixelRatio;
    // Pictures are made lazily here, and rebuild clears _blocks, so every rebuild leads to fresh
    // pictures.
    for (TimelineBlock& b : _blocks) {
        const QRectF box = blockBox(b);
        // The box is widened by the picture margin so that a glow reaching into the dirty area is
        // repainted.
        if (!box.adjusted(-blockPictureMargin, -blockPictureMargin, blockPictureMargin, blockPictureMargin)
                 .intersects(dirty)) {
            continue;
        }
        // Blocks this wide get no picture and are painted straight onto p on every paint.
        if (b.w > maxBlockPictureWidth) {
            paintSubtitleBlock(p, box, b.texts, b.selected, b.reading.worst());
            continue;
        }
        if (b.picture.isNull()) {
            const QSizeF size(b.w + 2 * blockPictureMargin, _laneHeight + 2 * blockPictureMargin);
            // Sized in device pixels and tagged with the ratio, so drawImage places it at its
            // logical size.
            b.picture = QImage((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            b.picture.setDevicePixelRatio(dpr);
            b.picture.fill(Qt::transparent);
            QPainter bp(&b.picture);
            bp.setFont(scene.font);
            paintSubtitleBlock(bp, QRectF(blockPictureMargin, blockPictureMargin, b.w, _laneHeight), b.texts,
                               b.selected, b.reading.worst());
        }
        // Placed at whole logical pixels so the stored image is not drawn at a fractional offset.
        p.drawImage(QPointF(std::round(box.left()) - blockPictureMargin, std::round(box.top()) - blockPictureMargin),
                    b.picture);
    }
    if (maxScroll() > 0) {
        // Where the track is scrolled to: a thin bar at the right edge.
        const double frac = _trackHeight / contentHeight();
        // The bar shows the visible share of the content, at least 16 px tall, and its top follows
        // the scroll fraction. A 200 px track over 400 px of content gives a 100 px bar, which
        // sits at top + 50 when scrolled halfway.
        const double barH = std::max(16.0, _trackHeight * frac);
        const double barY = track.top() + (_trackHeight - barH) * (_scroll / maxScroll());
        p.fillRect(QRectF(track.right() - 4, barY, 3, barH), QColor(255, 255, 255, 60));
    }
    p.restore();
}

} // namespace lirenna
