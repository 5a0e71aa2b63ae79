/*
 * Paints a three-lane strip for the sync dialog: speech activity as a band on top, each line at
 * its current times in the middle and, when a mapping is set, each line at its mapped times below.
 * Every setter only stores its input and schedules a repaint, so paintEvent works only from the
 * stored state. The speech pointer is stored but never deleted here, so its owner must keep it
 * alive while it is set.
 */
#include "features/sync/sync_overlay.h"

#include "common/theme.h"

#include <QPainter>

#include <algorithm>

namespace lirenna {

SyncOverlay::SyncOverlay(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sync-overlay"));
    // Matches the height of sizeHint; with 96 px each lane is (96 - 8) / 3 = 29 px tall.
    setMinimumHeight(96);
}

void SyncOverlay::setSpeech(const SpeechActivity* speech)
{
    _speech = speech;
    update();
}

void SyncOverlay::setLines(std::vector<SyncSpan> lines)
{
    _lines = std::move(lines);
    update();
}

void SyncOverlay::setMapping(std::optional<TimeMapping> mapping)
{
    _mapping = mapping;
    update();
}

void SyncOverlay::setLabels(QString speech, QString before, QString after)
{
    _speechLabel = std::move(speech);
    _beforeLabel = std::move(before);
    _afterLabel = std::move(after);
    // The accessible name joins the three lane labels in the order they are drawn, top to bottom.
    setAccessibleName(_speechLabel + QStringLiteral(", ") + _beforeLabel + QStringLiteral(", ") + _afterLabel);
    update();
}

void SyncOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    // The time shown: from 0 to the last of the speech, the lines and their new places.
    qint64 last = _speech ? _speech->duration().count() : 0;
    for (const SyncSpan& l : _lines) {
        // A mapping can push a line past the speech's end, so mapped ends widen the scale as well;
        // otherwise their blocks would run off the area.
        last = std::max<qint64>(last, l.end.count());
        if (_mapping) {
            last = std::max<qint64>(last, _mapping->map(l.end).count());
        }
    }
    // Nothing is known to place, and xOf would divide by zero, so only the base fill stays.
    if (last <= 0) {
        return;
    }
    // Room for the speech label plus two letters of padding, capped at a quarter of the width: in
    // a 560 px widget at most 140 px.
    const int labelWidth = std::min(width() / 4, fontMetrics().horizontalAdvance(_speechLabel + QStringLiteral("MM")));
    const int lane = (height() - 8) / 3;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The labels lead each lane: on the left, or on the right in a right-to-left language,
    // where time runs from right to left too.
    const QRectF area(rtl ? 4 : labelWidth, 4, width() - labelWidth - 4, lane * 3);
    // Maps a time linearly onto the area: with last = 10,000,000 and a 400 px area, 5,000,000
    // falls 200 px from its left edge.
    const auto xOf = [&](qint64 us) { return area.left() + area.width() * double(us) / double(last); };
    // In right-to-left layouts a span is mirrored across the area (x becomes left + right - x) and
    // its ends are swapped, so x0 stays the smaller.
    const auto place = [&](double x0, double x1) {
        return rtl ? std::pair{area.left() + area.right() - x1, area.left() + area.right() - x0} : std::pair{x0, x1};
    };
    p.setPen(pal.color(QPalette::Text));
    const QStringList labels{_speechLabel, _beforeLabel, _afterLabel};
    for (int row = 0; row < 3; ++row) {
        const QRect r = rtl ? QRect(width() - labelWidth, int(area.top()) + row * lane, labelWidth - 4, lane)
                            : QRect(4, int(area.top()) + row * lane, labelWidth - 4, lane);
        p.drawText(r, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), labels[row]);
    }
    // Lane 0; a run of active frames from i up to j (exclusive) covers times i × 10'000 to j ×
    // 10'000, so frames 3 to 6 give 30'000 to 70'000.
    if (_speech && _speech->frameCount() > 0) {
        // One run of speech a rectangle, at most a pixel's worth of frames merged.
        const QColor band = QColor::fromRgba(AppTheme::accent);
        const double top = area.top() + 4;
        const std::size_t n = _speech->frameCount();
        std::size_t i = 0;
        while (i < n) {
            if (!_speech->at(i)) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < n && _speech->at(j)) {
                ++j;
            }
            const auto [x0, x1] = place(xOf(qint64(i) * 10'000), xOf(qint64(j) * 10'000));
            // At least one pixel wide so a single short run still shows; lane - 8 leaves 4 px
            // clear above and below.
            p.fillRect(QRectF(x0, top, std::max(1.0, x1 - x0), lane - 8), band);
            i = j;
        }
    }
    // Lane 1 takes the stored times and lane 2 the mapped ones; mapped may only be true when
    // _mapping holds a value, because it is dereferenced without a check.
    const auto drawLines = [&](int row, const QColor& color, bool mapped) {
        const double top = area.top() + row * lane + 4;
        for (const SyncSpan& l : _lines) {
            const qint64 s = mapped ? _mapping->map(l.start).count() : l.start.count();
            const qint64 e = mapped ? _mapping->map(l.end).count() : l.end.count();
            const auto [x0, x1] = place(xOf(s), xOf(e));
            p.fillRect(QRectF(x0, top, std::max(1.0, x1 - x0), lane - 8), color);
        }
    };
    drawLines(1, QColor::fromRgba(AppTheme::block), false);
    if (_mapping) {
        drawLines(2, pal.color(QPalette::Highlight), true);
    }
}

} // namespace lirenna
