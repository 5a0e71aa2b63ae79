#pragma once

#include "video/export_options.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace lirenna {

// The files of one run: the subtitle script FFmpeg reads and the video it writes.
struct HardBurnFiles {
    QString assPath;
    QString outputPath;
};

// Creates both temporary files under names nobody else holds: "lirenna_burn_<P>_<T>.ass"
// and "lirenna_hardburn_<P>_<T>.<extension>" (P the program's process id, with "_<n>"
// after T when taken). Throws std::runtime_error with the reason when it cannot.
HardBurnFiles createHardBurnFiles(const QByteArray& script, ExportContainer container);

// A modest guess at the burnt-in video's size (bytes).
qint64 estimatedBurnSize(const QString& videoPath);

// Whether two paths name the same file (through links where both exist).
bool sameExportFile(const QString& a, const QString& b);

// What would make an export to destination fail, in the system's words ("No space
// left on device"), found before the render: a folder that is missing or cannot be
// written (a probe file is created there and removed), or less free space than the
// estimate (bytes) there or in the temporary folder FFmpeg writes to first.
std::optional<QString> exportDestinationProblem(const QString& destination, qint64 estimate);

// At start-up: removes from folder the temporary files of exports whose program is
// no longer running (it crashed or was killed mid-export). Returns how many went.
int removeDeadExportFiles(const QString& folder);

} // namespace lirenna
