#pragma once

#include "video/export_options.h"

#include <QDialog>

#include <functional>
#include <optional>

class QButtonGroup;

namespace lirenna {

class AppLocalizations;

// "Burn into video": the container (three segments) and the speed/quality preset
// (three radio rows with a hint each), then Render or Cancel.
class ExportOptionsDialog : public QDialog {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<ExportOptions>)>;

    ExportOptionsDialog(const AppLocalizations& l10n, const ExportOptions& initial, QWidget* parent = nullptr);

    // Opens the dialog over context's window with the remembered options and returns
    // at once. done gets the options when Render closed it (they are remembered
    // first), nothing when it was cancelled or context has gone.
    static void show(QWidget* context, const AppLocalizations& l10n, Done done);
    using QDialog::show;

    ExportOptions options() const { return {_container, _preset}; }

    // Control names: "export-format-<container>", "export-preset-<preset>".

private:
    ExportContainer _container;
    ExportPreset _preset;
};

} // namespace lirenna
