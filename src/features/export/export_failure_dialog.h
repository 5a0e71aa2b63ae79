#pragma once

#include "video/export_exception.h"

#include <QDialog>

namespace lirenna {

class AppLocalizations;

// The user's text for why an export failed.
QString _exportErrorText(const AppLocalizations& l10n, ExportErrorCode code);

// The failure report's body: the error text (": " and the reason when known) and, when the exception has a detail
// (FFmpeg's last lines), a blank line and the detail.
QString exportFailureText(const AppLocalizations& l10n, const ExportException& error);

// "Export failed": the report in small selectable text that scrolls, and Close.
class ExportFailureDialog : public QDialog {
    Q_OBJECT
public:
    ExportFailureDialog(const AppLocalizations& l10n, const ExportException& error, QWidget* parent = nullptr);
};

} // namespace lirenna
