#pragma once

// The timeline's picture and where its parts lie: the overview strip, the ruler,
// the track with one block per event in its lane, and the audio band.
//
// A rebuild lays the blocks out on a canvas three view widths wide around the
// playhead's page; a playhead step only shifts that canvas. Each block is drawn
// once into a picture and then only placed, so a playhead step costs a copy per
// visible block. No widget: the view hands it what to show and a painter.

#include "editor/editor_state.h"
#include "features/timeline/subtitle_block.h"
#include "features/timeline/timeline_index.h"
#include "features/timeline/timeline_layout.h"
#include "features/timeline/timeline_markers.h"
#include "features/timeline/timeline_painters.h"
#include "features/timeline/waveform_lane.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace lirenna {

// What the view shows; a new value replaces the old one on every rebuild of the pane.
struct TimelineViewInputs {
    AssEventList events;
    Duration length{timeline::emptyProjectLength};
    double zoom = 80.0; // the stored zoom; the view never shows less than the fit zoom
    QSet<QString> selectedIds;
    // The reading result of events[i]; without one, blocks show no badge.
    std::function<ReadingResult(const AssEventList&, qsizetype)> reading;
    // The reasons a result gives, in the current language (tooltip and accessible description).
    std::function<QString(const ReadingResult&)> readingReasons;
};

// One event's block on the canvas.
struct TimelineBlock {
    AssEventPtr event;
    QString label;
    BlockTexts texts;
    ReadingResult reading;
    QImage picture; // the block drawn once, made when it is first painted
    bool selected = false;
    double x = 0; // canvas coordinates
    double y = 0;
    double w = 0;
    BlockGeometry geometry;
};

// What a paint needs besides the layout.
struct TimelineScene {
    FrameMarks marks;
    std::optional<QString> findingShots; // shown in the ruler while shot changes are looked for
    bool rightToLeft = false;
    std::optional<WaveformLaneInputs> band; // the audio band's peaks, when there are any
    std::optional<Duration> snapGuide;
    QColor window; // behind the rounded panel
    QFont font;
    qreal devicePixelRatio = 1;
};

class TimelineRenderer {
public:
    static constexpr double overviewHeight = 32;
    static constexpr double rulerHeight = 28;
    static constexpr double laneGap = 4;
    static constexpr double minLaneHeight = 32;
    static constexpr double maxLaneHeight = 52;
    static constexpr double waveformBandHeight = 44;
    static constexpr double waveformBandShare = 0.4; // of the height below the ruler, at most
    static constexpr double maxWaveformBandHeight = 240;

    // playhead gives the time the picture is centred on.
    explicit TimelineRenderer(std::function<Duration()> playhead) : _playhead(std::move(playhead)) { }

    // Lays out a view of that size (with its 1 px border) for the inputs: zoom,
    // page, lane height, and the blocks of the canvas. band: whether the audio band
    // takes room under the lanes.
    void rebuild(const TimelineViewInputs& inputs, const QSizeF& size, bool band, const QFont& font);
    // The lanes stay as they are until thawed, even when the events would pack otherwise.
    void freezeLanes();
    void thawLanes();
    // The height the audio band asks for from the next rebuild on. A band taller
    // than its share takes only what leaves room for two lanes.
    void setBandHeight(double height) { _wantedBandHeight = height; }
    double wantedBandHeight() const { return _wantedBandHeight; }
    // The playhead's pill shows the number of the frame shown at the playhead by
    // this table, or the time without one. The table must outlive its use here.
    void setFrameNumbers(const FrameTable* frames) { _frameNumbers = frames; }
    const FrameTable* frameNumbers() const { return _frameNumbers; }

    double width() const { return _width; }
    double pxPerSecond() const { return _pxPerSecond; }
    qint64 bucket() const { return _bucket; }
    double laneHeight() const { return _laneHeight; }
    bool bandShown() const { return _bandShown; }
    int laneCount() const { return (_frozenLanes ? *_frozenLanes : _lanes).count; }
    double scroll() const { return _scroll; }
    void scrollBy(double dy);
    double maxScroll() const;

    QRectF overviewRect() const;
    QRectF rulerRect() const;
    QRectF trackRect() const;
    QRectF waveformRect() const; // empty when the band takes no room

    const TimelineBlock* block(const QString& id) const;
    QStringList builtBlockIds() const;
    QStringList visibleBlockIds() const;
    BlockPart hitTest(const QPointF& pos, QString* id = nullptr) const;
    std::optional<QRectF> blockRect(const QString& id) const;
    std::optional<QRectF> gripRect(const QString& id, SubtitleEdge edge) const;

    // Whether the overview strip's outline or playhead mark moved since it was
    // last painted, for a playhead now at t; remembers t's.
    bool overviewMoved(Duration t);

    const OverviewMarks& overviewMarks() const { return _marks; }
    void paint(QPainter& painter, const QRect& dirty, const QRectF& bounds, const TimelineScene& scene);

private:
    double contentLeft() const { return 1; }
    double contentHeight() const;
    double canvasShift() const;
    QRectF blockBox(const TimelineBlock& b) const; // the painted box in widget coordinates
    void paintBlocks(QPainter& painter, const QRectF& dirty, const TimelineScene& scene);

    std::function<Duration()> _playhead;
    Duration _length{0};
    AssEventList _events;
    const FrameTable* _frameNumbers = nullptr;

    // The geometry of the last rebuild.
    double _width = 0;
    double _pxPerSecond = 80;
    qint64 _bucket = 0;
    double _laneHeight = minLaneHeight;
    double _trackHeight = 0;
    double _bandHeight = 0;
    double _wantedBandHeight = waveformBandHeight;
    bool _bandShown = false;
    double _scroll = 0;
    std::vector<TimelineBlock> _blocks;

    std::optional<AssEventList> _lanesSource;
    LaneLayout _lanes;
    std::optional<LaneLayout> _frozenLanes;
    TimelineIndex _index;
    bool _indexDirty = true;
    OverviewMarks _marks;
    QRect _overviewDynamic;
};

} // namespace lirenna
