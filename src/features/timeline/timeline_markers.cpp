#include "features/timeline/timeline_markers.h"

#include "features/timeline/timeline_layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace lirenna {

namespace {

// Calls draw(x) for every time of sorted that lies inside the band and the project.
template<typename Draw>
void forEachVisible(const std::vector<Duration>* sorted, double width, const TimelinePaintInputs& in, Draw draw)
{
    if (!sorted || sorted->empty() || in.pxPerSecond <= 0) {
        return;
    }
    const TimeWindow window = visibleWindow(in.playhead, in.pxPerSecond, width);
    const Duration margin(std::llround(6 / in.pxPerSecond * 1e6));
    const Duration last = std::min(window.end + margin, in.length);
    for (auto it = std::lower_bound(sorted->begin(), sorted->end(), std::max(window.start - margin, Duration(0)));
         it != sorted->end() && *it <= last; ++it) {
        draw(std::round(timeToX(*it, in.playhead, in.pxPerSecond, width)));
    }
}

QColor withAlpha(QRgb rgb, double opacity)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

} // namespace

// All lines of one kind are filled as one path: each separate fill of a tall, thin
// translucent rectangle costs the raster engine a round of its worker threads.
void paintFrameMarks(QPainter& painter, const QSizeF& size, const TimelinePaintInputs& in, const FrameMarks& marks, MarkBand band)
{
    const double w = size.width();
    const double h = size.height();
    auto lines = [&](const std::vector<Duration>* times, double top, double height, double width) {
        QPainterPath path;
        forEachVisible(times, w, in, [&](double x) { path.addRect(QRectF(x - std::floor(width / 2), top, width, height)); });
        return path;
    };
    painter.save();
    painter.setPen(Qt::NoPen);
    switch (band) {
    case MarkBand::ruler: {
        // Keyframes: a small notch at the foot of the ruler. Shot changes: a line
        // through the ruler with a flag at its foot.
        painter.fillPath(lines(marks.keyframes, h - 6, 6, 1), withAlpha(timeline::keyframeColour, 0.85));
        painter.fillPath(lines(marks.cuts, 0, h, 2), withAlpha(timeline::cutColour, 0.55));
        QPainterPath flags;
        forEachVisible(marks.cuts, w, in, [&](double x) {
            flags.addPolygon(QPolygonF({QPointF(x - 4, h), QPointF(x + 4, h), QPointF(x, h - 6), QPointF(x - 4, h)}));
        });
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(flags, QColor::fromRgba(timeline::cutColour));
        break;
    }
    case MarkBand::track:
        painter.fillPath(lines(marks.keyframes, 0, h, 1), withAlpha(timeline::keyframeColour, 0.22));
        painter.fillPath(lines(marks.cuts, 0, h, 2), withAlpha(timeline::cutColour, 0.8));
        break;
    case MarkBand::audio:
        painter.fillPath(lines(marks.cuts, 0, h, 2), withAlpha(timeline::cutColour, 0.5));
        break;
    }
    painter.restore();
}

void paintSnapGuide(QPainter& painter, double x, double top, double height)
{
    const double at = std::round(x);
    painter.fillRect(QRectF(at - 2, top, 5, height), QColor(255, 255, 255, 40));
    painter.fillRect(QRectF(at, top, 1, height), QColor(255, 255, 255, 235));
}

void paintFindingShots(QPainter& painter, const QSizeF& rulerSize, const QString& text, bool rightToLeft)
{
    QFont font = painter.font();
    font.setPixelSize(10);
    const QFontMetricsF fm(font);
    const double textWidth = fm.horizontalAdvance(text);
    const double pillWidth = std::min(textWidth + 12, std::max(rulerSize.width() / 2 - 50, 0.0));
    if (pillWidth < 24) {
        return;
    }
    const QRectF pill(rightToLeft ? 4 : rulerSize.width() - 4 - pillWidth, 1, pillWidth, fm.height() + 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setFont(font);
    painter.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    painter.setPen(withAlpha(timeline::cutColour, 0.95));
    const QString shown = fm.elidedText(text, Qt::ElideRight, pill.width() - 12);
    painter.drawText(pill.adjusted(6, 0, -6, 0), Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft), shown);
    painter.restore();
}

} // namespace lirenna
