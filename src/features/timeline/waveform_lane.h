#pragma once

// The audio band under the lanes: the outline of the sound on the timeline's time
// axis, with the part FFmpeg has not reached yet hatched.

#include "features/timeline/timeline_painters.h"

class QPainter;
class QSizeF;

namespace lirenna {

class WaveformPeaks;

struct WaveformLaneInputs {
    const WaveformPeaks* peaks = nullptr;
    bool reading = false; // more is coming: the rest of the project is drawn as not read yet
    double gain = 1; // the outline is drawn this many times taller, cut at the band's edges
};

// Paints the band into a rectangle of that size at the origin: one column per
// pixel from the lowest to the highest sample of the time the pixel covers, read
// from the level that gives a few values per pixel, so the cost does not depend
// on the film's length.
void paintWaveformLane(QPainter& painter, const QSizeF& size, const TimelinePaintInputs& in,
                       const WaveformLaneInputs& lane);

} // namespace lirenna
