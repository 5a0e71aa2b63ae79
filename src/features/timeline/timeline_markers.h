#pragma once

// The video's shot changes and keyframes on the timeline: thin lines across the
// ruler, the lanes and the audio band, at the frame boundaries where a line
// snapped to them starts. Shot changes stand out; keyframes stay in the background.

#include "common/theme.h"
#include "features/timeline/timeline_painters.h"

#include <vector>

class QPainter;
class QSizeF;

namespace lirenna {

namespace timeline {
inline constexpr QRgb cutColor = AppTheme::shotCut;
inline constexpr QRgb keyframeColor = AppTheme::keyframe;
} // namespace timeline

struct FrameMarks {
    const std::vector<Duration>* cuts = nullptr; // ascending
    const std::vector<Duration>* keyframes = nullptr; // ascending
};

enum class MarkBand { ruler, track, audio };

// Draws the marks that fall inside a band of that size at the origin; finds the
// first visible one by binary search, so the cost follows what is on screen.
void paintFrameMarks(QPainter& painter, const QSizeF& size, const TimelinePaintInputs& in, const FrameMarks& marks,
                     MarkBand band);

// The line at the target a drag snapped to, x in the painter's coordinates.
void paintSnapGuide(QPainter& painter, double x, double top, double height);

// "Finding shot changes…" in the ruler's upper corner on the reading side.
void paintFindingShots(QPainter& painter, const QSizeF& rulerSize, const QString& text, bool rightToLeft);

} // namespace lirenna
