#pragma once

#include "frames/video_frame_timing.h"
#include "state/scope.h"

#include <memory>

namespace lirenna {

// The frame timing of the editor's video: opened again whenever the editor's video
// changes. Its cell changes when the table or the shot changes change.
extern const Provider<std::shared_ptr<VideoFrameTiming>> videoFrameTimingProvider;

} // namespace lirenna
