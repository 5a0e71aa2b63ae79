#pragma once

#include "state/scope.h"
#include "video/video_export_service.h"

namespace lirenna {

// The toolkit's save dialog for export destinations. It opens window-modal over the
// active window and returns at once; the answer arrives when the dialog closes, so
// the window keeps painting while the user chooses. The typed name is taken as it
// stands (every character the file system allows) and gets the extension before
// the question about replacing an existing file.
class QtExportSaveDialog final : public ExportSaveDialog {
public:
    void askSavePath(const QString& title, const QString& fileName, const QString& extension,
                     std::function<void(std::optional<QString>)> done) override;
};

// At start-up, before the export service is first read: the service's save dialog.
void installExportServices(Scope& scope);

} // namespace lirenna
