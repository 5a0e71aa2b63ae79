#pragma once

#include "ass/ass_document.h"
#include "ass/ass_time.h"

#include <QString>

#include <optional>

namespace lirenna {

// The one form of a playhead time in the window (the preview's badge, the controls'
// readout, the timeline's readout): m:ss.cc, or h:mm:ss.cc with hours; negative times
// read as zero.
QString formatPlayheadTime(Duration t, bool hours);

// Whether playhead times are written with hours: when the span they run over (see
// playheadSpan) reaches an hour.
bool playheadTimeUsesHours(Duration span);

// What the playhead runs over: to the video's end or the latest line's end, whichever is later.
Duration playheadSpan(const AssEventList& events, std::optional<Duration> videoDuration);

} // namespace lirenna
