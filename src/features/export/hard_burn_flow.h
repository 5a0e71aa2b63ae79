#pragma once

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

// What would make an export to destination fail, in the system's words ("No space
// left on device"), found before the render: a folder that is missing or cannot be
// written (a probe file is created there and removed), or less free space than the
// estimate (bytes) there or in the temporary folder FFmpeg writes to first.
std::optional<QString> exportDestinationProblem(const QString& destination, qint64 estimate);

// At start-up: removes from folder the temporary files of exports whose program is
// no longer running (it crashed or was killed mid-export). Returns how many went.
int removeDeadExportFiles(const QString& folder);

} // namespace lirenna
