// The timeline's audio band: its source, visibility, gain and height.
#include "features/timeline/timeline_view.h"

#include "waveform/waveform_extractor.h"

#include <algorithm>
#include <cmath>

namespace lirenna {

// The band counts as shown only when it is switched on, a source is set, and that source is
// reading or ready. Any other status hides it just as a missing source does.
bool TimelineView::showsWaveform() const
{
    if (!_waveformVisible || !_waveform) {
        return false;
    }
    const WaveformStatus s = _waveform->status();
    return s == WaveformStatus::reading || s == WaveformStatus::ready;
}

void TimelineView::setWaveform(WaveformExtractor* source)
{
    // The old source's connection is dropped first so that its peaksChanged no longer reaches this
    // view. The call at the end also runs for a null source, so the minimum height and the lane
    // layout follow at once.
    disconnect(_waveformConnection);
    _waveform = source;
    if (source) {
        _waveformConnection = connect(source, &WaveformExtractor::peaksChanged, this, &TimelineView::onWaveformChanged);
    }
    onWaveformChanged();
}

void TimelineView::setWaveformVisible(bool visible)
{
    if (visible != _waveformVisible) {
        _waveformVisible = visible;
        onWaveformChanged();
    }
}

void TimelineView::setWaveformGain(double gain)
{
    // The gain is clamped before it is compared. A request outside the range that clamps to the
    // current gain therefore does nothing.
    gain = std::clamp(gain, minWaveformGain, maxWaveformGain);
    if (gain != _waveformGain) {
        _waveformGain = gain;
        update(waveformRect().toAlignedRect());
    }
}

void TimelineView::setWaveformBandHeight(double height)
{
    // The lower bound is waveformBandHeight, the same constant minimumHeightFor adds for the band.
    height = std::clamp(height, waveformBandHeight, maxWaveformBandHeight);
    if (height != _renderer.wantedBandHeight()) {
        // A new band height changes how the renderer splits the area, so the layout is rebuilt and
        // the whole view repainted, not only the band.
        _renderer.setBandHeight(height);
        _rebuild();
        update();
    }
}

QRectF TimelineView::waveformHandleRect() const
{
    const QRectF band = waveformRect();
    // The handle is a strip waveformHandleHeight tall along the band's top edge. A hidden band
    // gives an empty handle.
    return band.isEmpty() ? QRectF() : QRectF(band.left(), band.top(), band.width(), waveformHandleHeight);
}

int TimelineView::minimumHeightFor(bool band)
{
    // With the band, below is the larger of two values: the lanes scaled up so they keep (1 -
    // share) of the space, and the lanes plus the band's own minimum. For example, with lanes of
    // 100 and a share of 0.25, the first value is 133.3.
    const double lanes = 2 * minLaneHeight + 3 * laneGap;
    // The band takes at most its share of what lies below the ruler.
    const double below =
        band ? std::max(lanes / (1 - TimelineRenderer::waveformBandShare), lanes + waveformBandHeight) : lanes;
    return static_cast<int>(std::ceil(2 + overviewHeight + rulerHeight + below));
}

// New peaks repaint the band; the band coming or going gives the lanes a new height.
void TimelineView::onWaveformChanged()
{
    setMinimumHeight(minimumHeightFor(showsWaveform()));
    // Only a change in whether the band is shown rebuilds the lanes. New peaks alone repaint the
    // band's rectangle, and nothing is repainted when that rectangle is empty.
    if (showsWaveform() != _renderer.bandShown()) {
        _rebuild();
        update();
    } else if (!waveformRect().isEmpty()) {
        update(waveformRect().toAlignedRect());
    }
}

} // namespace lirenna
