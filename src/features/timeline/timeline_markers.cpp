#include "features/timeline/timeline_markers.h"

#include "common/theme.h"
#include "features/timeline/timeline_layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lirenna {

namespace {

// Calls draw(x) for the times of sorted that lie inside the band and the project.
template <typename Draw>
void forEachVisible(const std::vector<Duration>* sorted, double width, const TimelinePaintInputs& in, Draw draw)
{
    if (!sorted || sorted->empty() || in.pxPerSecond <= 0) {
        return;
    }
    const TimeWindow window = visibleWindow(in.playhead, in.pxPerSecond, width);
    const Duration margin(std::llround(6 / in.pxPerSecond * 1e6));
    const Duration last = std::min(window.end + margin, in.length);
    // Zoomed far out, marks closer than a few pixels are drawn once.
    double drawn = -1e9;
    for (auto it = std::lower_bound(sorted->begin(), sorted->end(), std::max(window.start - margin, Duration(0)));
         it != sorted->end() && *it <= last; ++it) {
        const double x = std::round(timeToX(*it, in.playhead, in.pxPerSecond, width));
        if (x - drawn >= 3) {
            draw(x);
            drawn = x;
        }
    }
}

QColor withAlpha(QRgb rgb, double opacity)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

// The color rgb at that opacity shows over the timeline's surface, made opaque: the
// raster engine fills an opaque rectangle directly, while every translucent one it
// blends line by line in a round of its worker threads.
QColor over(QRgb rgb, double opacity)
{
    const QColor top = QColor::fromRgba(rgb);
    const QColor bottom = QColor::fromRgba(AppTheme::darkSurface);
    auto mix = [&](int a, int b) { return qRound(a * opacity + b * (1 - opacity)); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

} // namespace

void paintFrameMarks(QPainter& painter, const QSizeF& size, const TimelinePaintInputs& in, const FrameMarks& marks,
                     MarkBand band)
{
    const double w = size.width();
    const double h = size.height();
    switch (band) {
    case MarkBand::ruler: {
        // Keyframes: a small notch at the foot of the ruler. Shot changes: a line
        // through the ruler with a flag at its foot.
        const QColor key = over(timeline::keyframeColor, 0.85);
        forEachVisible(marks.keyframes, w, in, [&](double x) { painter.fillRect(QRectF(x, h - 6, 1, 6), key); });
        const QColor line = over(timeline::cutColor, 0.55);
        const QColor flag = QColor::fromRgba(timeline::cutColor);
        forEachVisible(marks.cuts, w, in, [&](double x) {
            painter.fillRect(QRectF(x - 1, 0, 2, h - 6), line);
            for (int row = 0; row < 3; ++row) {
                painter.fillRect(QRectF(x - 1 - row, h - 6 + 2 * row, 2 + 2 * row, 2), flag);
            }
        });
        break;
    }
    case MarkBand::track: {
        const QColor key = over(timeline::keyframeColor, 0.22);
        forEachVisible(marks.keyframes, w, in, [&](double x) { painter.fillRect(QRectF(x, 0, 1, h), key); });
        const QColor cut = over(timeline::cutColor, 0.8);
        forEachVisible(marks.cuts, w, in, [&](double x) { painter.fillRect(QRectF(x - 1, 0, 2, h), cut); });
        break;
    }
    case MarkBand::audio: {
        const QColor cut = over(timeline::cutColor, 0.5);
        forEachVisible(marks.cuts, w, in, [&](double x) { painter.fillRect(QRectF(x - 1, 0, 2, h), cut); });
        break;
    }
    }
}

void paintSnapGuide(QPainter& painter, double x, double top, double height)
{
    const double at = std::round(x);
    painter.fillRect(QRectF(at - 2, top, 5, height), AppTheme::inkAt(40));
    painter.fillRect(QRectF(at, top, 1, height), AppTheme::inkAt(235));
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
    painter.setBrush(AppTheme::shadeAt(150));
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setFont(font);
    painter.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    painter.setPen(withAlpha(timeline::cutColor, 0.95));
    const QString shown = fm.elidedText(text, Qt::ElideRight, pill.width() - 12);
    painter.drawText(pill.adjusted(6, 0, -6, 0), Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft),
                     shown);
    painter.restore();
}

} // namespace lirenna
