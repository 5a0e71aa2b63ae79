#pragma once

#include "preview/subtitle_engine.h"
#include "state/scope.h"

#include <QString>

#include <memory>
#include <optional>

namespace lirenna {

// The font configuration the preview renders with.
struct PreviewConf {
    QString path;
    int revision = 0;
    bool operator==(const PreviewConf&) const = default;
};

// The configuration file for the document's Han fallback: the local one until the
// scan with system fonts completed, then the full one; absent until written.
extern const Provider<std::optional<PreviewConf>> previewConfProvider;

// The one render engine; it follows previewConfProvider and is disposed with its cell.
extern const Provider<std::shared_ptr<SubtitleEngine>> subtitleEngineProvider;

// The "preview.forceApproximate" preference: the approximate renderer even when
// the engine works. False when absent or unreadable.
extern const Provider<bool> previewForceApproximateProvider;

} // namespace lirenna
