#pragma once

// The painted parts of the timeline around the blocks: ruler, grid, overview strip
// with its cached event marks, and the playhead label.

#include "ass/ass_document.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

class QFontMetricsF;
class QPainter;
class QRectF;
class QSizeF;

namespace lirenna {

class FrameTable;

struct TimelinePaintInputs {
    Duration playhead{0};
    double pxPerSecond = 80.0;
    Duration length{0};
};

struct RulerTick {
    double x = 0;
    bool major = false;
    QString label; // major ticks only
};
// The ruler's ticks for a ruler of that width.
std::vector<RulerTick> rulerTicks(double width, const TimelinePaintInputs& in);

// Ticks every minor step, labels every major step; nothing before 0 or after the end.
void paintRuler(QPainter& painter, const QSizeF& size, const TimelinePaintInputs& in);
// Faint full-height lines at the major steps behind the lanes.
void paintGrid(QPainter& painter, const QSizeF& size, const TimelinePaintInputs& in);

// The event marks of the overview strip, drawn once for an event list, a length
// and a size and reused until one of them changes. The marks are kept as an image
// rather than a list of drawing commands: replaying ten thousand rectangles on
// every frame would cost what drawing them does.
class OverviewMarks {
public:
    const QImage& picture(const AssEventList& events, Duration length, const QSize& size, qreal devicePixelRatio);
    void dispose() { _image = QImage(); }
    // How many times the marks were drawn anew (for tests and benchmarks).
    int recordings() const { return _recordings; }

private:
    QImage _image;
    AssEventList _events; // shares the chunks of the list it was made for
    bool _hasEvents = false;
    Duration _length{-1};
    QSize _size;
    qreal _dpr = 0;
    int _recordings = 0;
};

// The overview strip: the bar, the marks, the outline of what the track shows and
// the playhead mark.
void paintOverview(QPainter& painter, const QSizeF& size, const TimelinePaintInputs& in, const QImage& marks);
// The outline and playhead mark positions, in whole pixels, for deciding whether
// a playhead step needs the strip repainted.
QRect overviewDynamicPart(double width, const TimelinePaintInputs& in);

// Text with fixed-width figures, centred in rect, so a running time does not jitter.
void drawTabular(QPainter& painter, const QRectF& rect, const QString& text);
double tabularWidth(const QFontMetricsF& fm, const QString& text);

// The playhead pill's text: the time, or with frames the number of the frame shown then.
QString centerLabelText(Duration playhead, bool hours, const FrameTable* frames);
// The pill with the playhead's text, centred at the top of the surface; returns its rectangle.
QRectF paintCenterLabel(QPainter& painter, double width, const QString& text);
QRectF centerLabelRect(double width, const QString& text);

} // namespace lirenna
