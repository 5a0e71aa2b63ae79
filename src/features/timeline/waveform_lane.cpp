/*
 * Paints the waveform band. It shades time outside the project, draws a top rule and a centre line
 * across the project span, then draws one column per pixel. Each column spans the lowest to the
 * highest sample in that pixel's time, scaled by gain. Columns stop at the first pixel whose start
 * lies past what the peaks have read. While reading continues, the rest is hatched with lines tied
 * to time zero, so the hatching scrolls with the timeline.
 */
#include "features/timeline/waveform_lane.h"

#include "common/theme.h"
#include "features/timeline/timeline_layout.h"
#include "waveform/waveform_peaks.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace lirenna {

namespace {

Duration timeAtX(double x, const TimelinePaintInputs& in, double width)
{
    // This is the inverse of timeToX: the view's centre is the playhead, and each pixel is
    // 1/pxPerSecond seconds, counted in microseconds. For example, at 100 px/s, the pixel 50 right
    // of centre is playhead + 500000 µs.
    return in.playhead + Duration(std::llround((x - width / 2.0) / in.pxPerSecond * 1e6));
}

} // namespace

void paintWaveformLane(QPainter& painter, const QSizeF& size, const TimelinePaintInputs& in,
                       const WaveformLaneInputs& lane)
{
    const double w = size.width();
    const double h = size.height();
    _shadeOutside(painter, size, timeToX(Duration(0), in.playhead, in.pxPerSecond, w),
                  timeToX(in.length, in.playhead, in.pxPerSecond, w));
    painter.fillRect(QRectF(0, 0, w, 1), AppTheme::inkAt(20));
    const double mid = std::round(h / 2);
    // The column reaches at most half the height less 3 px from the centre line, and never less
    // than 1.
    const double half = std::max(h / 2 - 3, 1.0);

    // Floor and ceil take in the edge pixels the project only partly covers, clamped to the
    // visible width.
    const double startX = std::max(0.0, std::floor(timeToX(Duration(0), in.playhead, in.pxPerSecond, w)));
    const double endX = std::min(w, std::ceil(timeToX(in.length, in.playhead, in.pxPerSecond, w)));
    if (endX <= startX) {
        return;
    }
    painter.fillRect(QRectF(startX, mid, endX - startX, 1), AppTheme::inkAt(28));

    double unreadFrom = endX;
    if (lane.peaks) {
        const Duration read = lane.peaks->durationRead();
        const QColor color = QColor::fromRgba(AppTheme::wave);
        for (double x = startX; x < endX; x += 1) {
            const Duration t0 = timeAtX(x, in, w);
            // Time grows with x, so once one pixel starts past the read duration every later pixel
            // does too. The loop stops there and marks the rest unread.
            if (t0 >= read) {
                unreadFrom = x;
                break;
            }
            const auto r = lane.peaks->range(t0, timeAtX(x + 1, in, w));
            if (!r) {
                continue;
            }
            // Dividing by 32768 maps 16-bit samples to -1..1. Clamping after the gain keeps the
            // column inside the band. A higher sample gives a smaller y, so max gives the top.
            const double top = mid - std::clamp(r->max / 32768.0 * lane.gain, -1.0, 1.0) * half;
            const double bottom = mid - std::clamp(r->min / 32768.0 * lane.gain, -1.0, 1.0) * half;
            // Each column is at least 1 px tall, so silence still draws a line.
            painter.fillRect(QRectF(x, std::floor(top), 1, std::max(1.0, std::ceil(bottom) - std::floor(top))), color);
        }
    } else {
        // Without peaks, the whole project span counts as unread.
        unreadFrom = startX;
    }
    if (lane.reading && unreadFrom < endX) {
        // Not read yet: diagonal hatching, anchored to time so it scrolls with the rest.
        painter.save();
        painter.setClipRect(QRectF(unreadFrom, 1, endX - unreadFrom, h - 1), Qt::IntersectClip);
        painter.setPen(QPen(QColor::fromRgba(AppTheme::waveUnread), 1));
        const double spacing = 8;
        const double anchor = timeToX(Duration(0), in.playhead, in.pxPerSecond, w);
        // The start lies h to the left because each line leans h to the right across the band. The
        // double fmod snaps x down to the spacing grid anchored at time zero, even when x - anchor
        // is negative, since fmod keeps the sign.
        double x = unreadFrom - h;
        x -= std::fmod(std::fmod(x - anchor, spacing) + spacing, spacing);
        for (; x < endX; x += spacing) {
            painter.drawLine(QPointF(x, h), QPointF(x + h, 0));
        }
        painter.restore();
    }
}

} // namespace lirenna
