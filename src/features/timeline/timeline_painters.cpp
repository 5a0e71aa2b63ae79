/*
 * Paints the timeline's ruler, background grid, overview strip and centred playhead label, and
 * computes the ticks and overview regions those need. All positions come from timeline_layout's
 * time-to-x mapping with the playhead at the horizontal centre, and ticks are walked only over the
 * visible part of the project. OverviewMarks caches a density picture of the events and reuses it
 * while length, size, pixel ratio and event times stay the same. Digits are laid out at the widest
 * digit's advance, so changing numbers keep a steady width.
 */
#include "features/timeline/timeline_painters.h"

#include "common/theme.h"
#include "features/timeline/subtitle_block.h"
#include "features/timeline/timeline_layout.h"
#include "frames/frame_table.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lirenna {

namespace {

constexpr double overviewBarHeight = 12.0;

// Opacity 0–1 becomes a 0–255 level passed to AppTheme::inkAt.
QColor white(double opacity)
{
    return AppTheme::inkAt(qRound(opacity * 255));
}

// Calls tick(t in ms) for every multiple of stepMs inside the visible part of the project.
template <typename Tick>
void forEachStep(const TimelinePaintInputs& in, double width, qint64 stepMs, Tick tick)
{
    const TimeWindow window = visibleWindow(in.playhead, in.pxPerSecond, width);
    // Clamped to 0 and to the project length, so no tick is produced before time zero or past the
    // end.
    const qint64 fromMs = std::max<qint64>(window.start.count(), 0) / 1000;
    const qint64 toMs = std::min(in.length, window.end).count() / 1000;
    // A zero step would divide by zero and never end the loop.
    if (stepMs <= 0) {
        return;
    }
    // First multiple at or after fromMs: window start 12300 ms with step 5000 gives k 3, ticks
    // 15000, 20000 and so on.
    auto k = static_cast<qint64>(std::ceil(static_cast<double>(fromMs) / static_cast<double>(stepMs)));
    for (; k * stepMs <= toMs; ++k) {
        tick(k * stepMs);
    }
}

QFont labelFont()
{
    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

// Every digit counts as the widest digit, so "1:11" and "8:88" measure the same.
double tabularWidth(const QFontMetricsF& fm, const QString& text)
{
    double digit = 0;
    for (char c = '0'; c <= '9'; ++c) {
        digit = std::max(digit, fm.horizontalAdvance(QLatin1Char(c)));
    }
    double w = 0;
    for (QChar c : text) {
        w += c.isDigit() ? digit : fm.horizontalAdvance(c);
    }
    return w;
}

void drawTabular(QPainter& painter, const QRectF& rect, const QString& text)
{
    const QFontMetricsF fm(painter.font());
    double digit = 0;
    for (char c = '0'; c <= '9'; ++c) {
        digit = std::max(digit, fm.horizontalAdvance(QLatin1Char(c)));
    }
    double x = rect.center().x() - tabularWidth(fm, text) / 2;
    // Half of ascent minus descent puts the glyphs' vertical middle on the rect's centre.
    const double baseline = rect.center().y() + (fm.ascent() - fm.descent()) / 2;
    for (QChar c : text) {
        const double advance = c.isDigit() ? digit : fm.horizontalAdvance(c);
        // A narrower digit is centred in its widest-digit cell.
        painter.drawText(QPointF(x + (advance - fm.horizontalAdvance(c)) / 2, baseline), QString(c));
        x += advance;
    }
}

std::vector<RulerTick> rulerTicks(double width, const TimelinePaintInputs& in)
{
    const RulerSteps steps = rulerSteps(in.pxPerSecond);
    const qint64 majorMs = steps.major.count() / 1000;
    const qint64 minorMs = steps.minor.count() / 1000;
    // Tenths only when labels fall under a second apart: at 400 px/s minor is 100 ms and major 500
    // ms, giving labels like "0:01.5".
    const bool tenths = majorMs < 1000;
    const bool hours = usesHours(in.length);
    std::vector<RulerTick> ticks;
    forEachStep(in, width, minorMs, [&](qint64 ms) {
        const Duration t(ms * 1000);
        RulerTick tick;
        tick.x = timeToX(t, in.playhead, in.pxPerSecond, width);
        // Relies on major being a multiple of minor; majorMs is at least the 100 ms table minimum,
        // never zero.
        tick.major = ms % majorMs == 0;
        if (tick.major) {
            tick.label = formatRulerLabel(t, hours, tenths);
        }
        ticks.push_back(std::move(tick));
    });
    return ticks;
}

void paintRuler(QPainter& painter, const QSizeF& size, const TimelinePaintInputs& in)
{
    const double w = size.width();
    const double h = size.height();
    // Shading goes down first so the ticks and labels are drawn over it.
    _shadeOutside(painter, size, timeToX(Duration(0), in.playhead, in.pxPerSecond, w),
                  timeToX(in.length, in.playhead, in.pxPerSecond, w));
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    const QColor tickColor = white(0.24);
    painter.setPen(white(0.54));
    for (const RulerTick& tick : rulerTicks(w, in)) {
        // Flooring to a whole pixel keeps the one-pixel ticks sharp.
        const double x = std::floor(tick.x);
        painter.fillRect(QRectF(x, h - (tick.major ? 14 : 5), 1, tick.major ? 14 : 5), tickColor);
        if (tick.major) {
            // AlignAbsolute keeps the label to the right of its tick even under a right-to-left
            // layout.
            painter.drawText(QRectF(x + 3, h - 14, 200, 14), Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop,
                             tick.label);
        }
    }
}

void paintGrid(QPainter& painter, const QSizeF& size, const TimelinePaintInputs& in)
{
    const double w = size.width();
    _shadeOutside(painter, size, timeToX(Duration(0), in.playhead, in.pxPerSecond, w),
                  timeToX(in.length, in.playhead, in.pxPerSecond, w));
    const qint64 majorMs = rulerSteps(in.pxPerSecond).major.count() / 1000;
    const QColor lineColor = white(0.04);
    // Grid lines fall only on labelled steps.
    forEachStep(in, w, majorMs, [&](qint64 ms) {
        const double x = std::floor(timeToX(Duration(ms * 1000), in.playhead, in.pxPerSecond, w));
        painter.fillRect(QRectF(x, 0, 1, size.height()), lineColor);
    });
}

const QImage& OverviewMarks::picture(const AssEventList& events, Duration length, const QSize& size,
                                     qreal devicePixelRatio)
{
    // Reused when nothing that sets the picture changed; lists that differ still match if
    // sameTimesInPlace finds the same ids and times at the same positions.
    if (!_image.isNull() && _hasEvents && _length == length && _size == size && _dpr == devicePixelRatio
        && (_events == events || sameTimesInPlace(_events, events))) {
        _events = events; // the marks show times only
        return _image;
    }
    ++_recordings;
    _events = events;
    _hasEvents = true;
    _length = length;
    _size = size;
    _dpr = devicePixelRatio;
    // Sized in device pixels, then tagged with the ratio so it draws at the logical size.
    _image = QImage(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    _image.setDevicePixelRatio(devicePixelRatio);
    _image.fill(Qt::transparent);
    // Density, not every block: each pixel column is as bright as the share of its
    // time that lines cover (at most fully), so thousands of lines do not pile
    // up into a solid band. A column with any line in it stays half visible. Linear in the
    // lines and the columns.
    const int columns = _image.width();
    if (columns <= 0) {
        return _image;
    }
    // A length of at least 1 keeps the divisions below finite.
    const double l = static_cast<double>(std::max<qint64>(length.count(), 1));
    // cover holds the partial shares of each line's end columns; full marks the whole columns
    // between them: x0 2.25 and x1 5.5 add 0.75 to column 2, 0.5 to column 5, and 1 to columns 3
    // and 4 through full[3] and full[5].
    std::vector<double> cover(static_cast<std::size_t>(columns) + 1, 0.0);
    std::vector<double> full(static_cast<std::size_t>(columns) + 1, 0.0); // difference array of whole columns
    for (const auto& e : events) {
        const double x0 = std::clamp(static_cast<double>(e->start.count()) / l * columns, 0.0, double(columns));
        // x1 is clamped to at least x0, so an inverted line collapses to zero width.
        const double x1 = std::clamp(static_cast<double>(e->end.count()) / l * columns, x0, double(columns));
        // An end exactly at the length stays in the last column instead of past it.
        const int c0 = std::min(static_cast<int>(x0), columns - 1);
        const int c1 = std::min(static_cast<int>(x1), columns - 1);
        if (c0 == c1) {
            // A line within one column still marks it.
            cover[static_cast<std::size_t>(c0)] += std::max(x1 - x0, 1e-6);
            continue;
        }
        cover[static_cast<std::size_t>(c0)] += c0 + 1 - x0;
        cover[static_cast<std::size_t>(c1)] += x1 - c1;
        full[static_cast<std::size_t>(c0) + 1] += 1;
        full[static_cast<std::size_t>(c1)] -= 1;
    }
    const QColor mark = white(0.38);
    // Two logical pixels of margin above and below, scaled to device pixels.
    const int top = qRound(2 * devicePixelRatio);
    const int height = std::max(1, _image.height() - 2 * top);
    double running = 0;
    for (int c = 0; c < columns; ++c) {
        running += full[static_cast<std::size_t>(c)];
        // Overlapping lines can sum past 1, so the share is capped.
        const double share = std::min(1.0, cover[static_cast<std::size_t>(c)] + running);
        if (share <= 0) {
            continue;
        }
        QColor color = mark;
        // Any covered column keeps at least half of the mark's alpha.
        color.setAlphaF(mark.alphaF() * std::max(share, 0.5));
        // The image is premultiplied, so the pixel is premultiplied before being written straight
        // into the scanlines.
        const QRgb pixel = qPremultiply(color.rgba());
        for (int y = top; y < top + height; ++y) {
            reinterpret_cast<QRgb*>(_image.scanLine(y))[c] = pixel;
        }
    }
    return _image;
}

void paintOverview(QPainter& painter, const QSizeF& size, const TimelinePaintInputs& in, const QImage& marks)
{
    const double w = size.width();
    const double barTop = (size.height() - overviewBarHeight) / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(0, barTop, w, overviewBarHeight), 3, 3);
    painter.fillPath(bar, white(0.10));
    painter.drawImage(QPointF(0, barTop), marks);
    // The whole project maps onto the bar's width, and the window edges and playhead are clamped
    // so they stay on it.
    const double l = static_cast<double>(std::max<qint64>(in.length.count(), 1));
    const TimeWindow window = visibleWindow(in.playhead, in.pxPerSecond, w);
    const double x0 = std::clamp(static_cast<double>(window.start.count()) / l * w, 0.0, w);
    const double x1 = std::clamp(static_cast<double>(window.end.count()) / l * w, 0.0, w);
    painter.setPen(QPen(QColor::fromRgba(AppTheme::accent), 1.5));
    painter.setBrush(Qt::NoBrush);
    // 16 pixels tall, reaching 2 pixels beyond the 12-pixel bar on each side.
    painter.drawRect(QRectF(x0, barTop - 2, x1 - x0, 16));
    const double px = std::clamp(static_cast<double>(in.playhead.count()) / l * w, 0.0, w);
    // Antialiasing off keeps the 2-pixel playhead line crisp; it reaches 4 pixels beyond the bar
    // at top and bottom.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(px - 1, barTop - 4, 2, 20), QColor::fromRgba(AppTheme::ink));
    painter.restore();
}

QRect overviewDynamicPart(double width, const TimelinePaintInputs& in)
{
    const double l = static_cast<double>(std::max<qint64>(in.length.count(), 1));
    const TimeWindow window = visibleWindow(in.playhead, in.pxPerSecond, width);
    // Window edges and playhead in quarter pixels, packed into a QRect; equal results mean those
    // parts of paintOverview would land at the same quarter-pixel places.
    const int x0 = qRound(std::clamp(static_cast<double>(window.start.count()) / l * width, 0.0, width) * 4);
    const int x1 = qRound(std::clamp(static_cast<double>(window.end.count()) / l * width, 0.0, width) * 4);
    const int px = qRound(std::clamp(static_cast<double>(in.playhead.count()) / l * width, 0.0, width) * 4);
    // Quarter pixels: enough to follow what antialiased painting shows.
    return QRect(QPoint(x0, px), QPoint(x1, px));
}

QString centerLabelText(Duration playhead, bool hours, const FrameTable* frames)
{
    // A frame number when a frame table is given, otherwise the clock text.
    return frames ? QString::number(frames->frameAt(playhead)) : formatTimelineTime(playhead, hours);
}

QRectF centerLabelRect(double width, const QString& text)
{
    const QFontMetricsF fm(labelFont());
    const double textWidth = tabularWidth(fm, text);
    // Six pixels of padding on each side of the tabular width, matching how drawTabular lays the
    // text out.
    const double w = textWidth + 12;
    const double h = fm.height() + 2;
    return QRectF(width / 2 - w / 2, 1, w, h);
}

// Returns the pill's rectangle so the caller knows the area it covered.
QRectF paintCenterLabel(QPainter& painter, double width, const QString& text)
{
    const QRectF r = centerLabelRect(width, text);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath pill;
    pill.addRoundedRect(r, 8, 8);
    painter.fillPath(pill, QColor::fromRgba(AppTheme::accent));
    painter.setFont(labelFont());
    painter.setPen(QColor::fromRgba(AppTheme::ink));
    drawTabular(painter, r, text);
    painter.restore();
    return r;
}

} // namespace lirenna
