#pragma once

#include "video/hard_burn_files.h"

#include <QString>

#include <optional>

class QWidget;

namespace lirenna {

class Scope;

// "Export video": options, destination, progress with cancel, delivery.
void exportHardBurn(QWidget* context, Scope& scope);

// Asked when the window is about to close: true when it may close (no export
// runs, or the user agreed and the export was cancelled and cleaned up).
bool confirmCloseWhileExporting(QWidget* window, Scope& scope);

// Whether an export of this scope is past its preparation and not yet cleaned up.
bool hardBurnRunning(Scope& scope);

} // namespace lirenna
