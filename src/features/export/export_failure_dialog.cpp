/*
 * Turns an ExportException into the text the user reads and shows it in a modal dialog.
 * _exportErrorText maps the error code to a localized line, and exportFailureText appends the
 * reason and the detail. The dialog puts that text into a read-only, selectable plain-text box
 * under a title, with a single Close button that accepts the dialog.
 */
#include "features/export/export_failure_dialog.h"

#include "common/dialog_frame.h"
#include "l10n/app_localizations.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirenna {

QString _exportErrorText(const AppLocalizations& l10n, ExportErrorCode code)
{
    switch (code) {
    case ExportErrorCode::fileNotFound:
        return l10n.exportErrVideoNotFound();
    case ExportErrorCode::invalidAss:
        return l10n.exportErrAssNotFound();
    case ExportErrorCode::codecError:
        return l10n.exportErrFfmpeg();
    case ExportErrorCode::ffmpegMissing:
        return l10n.exportErrFfmpegMissing();
    case ExportErrorCode::cancelled:
        return l10n.exportCancelled();
    case ExportErrorCode::unknown:
        // unknown leaves the switch and gets the generic failure title; so does any code value
        // without a case.
        break;
    }
    return l10n.exportFailedTitle();
}

QString exportFailureText(const AppLocalizations& l10n, const ExportException& error)
{
    // The reason first, where it is read; FFmpeg's lines below it.
    QString text = _exportErrorText(l10n, error.code());
    if (error.reason()) {
        // Example: fileNotFound with the reason "clip.mp4" gives the not-found line followed by ":
        // clip.mp4"; a detail would follow after an empty line.
        text += QStringLiteral(": ") + *error.reason();
    }
    if (error.detail()) {
        text += QStringLiteral("\n\n") + *error.detail();
    }
    return text;
}

ExportFailureDialog::ExportFailureDialog(const AppLocalizations& l10n, const ExportException& error, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("export-failure-dialog"));
    setWindowTitle(l10n.exportFailedTitle());
    setModal(true);

    auto* column = DialogFrame::column(this);
    auto* title = DialogFrame::title(l10n.exportFailedTitle(), this);
    title->setObjectName(QStringLiteral("export-failure-title"));
    column->addWidget(title);

    // FFmpeg's lines keep their columns in a fixed-width face; the message above
    // them stays readable in any script through the font fallback.
    auto* body = new QPlainTextEdit(this);
    body->setObjectName(QStringLiteral("export-failure-text"));
    body->setAccessibleName(l10n.exportFailedTitle());
    body->setReadOnly(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    body->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont small = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The fixed-width system face is scaled to 85% of the dialog's own point size, so a 10 pt
    // dialog font gives 8.5 pt.
    small.setPointSizeF(font().pointSizeF() * 0.85);
    body->setFont(small);
    body->setPlainText(exportFailureText(l10n, error));
    body->setProperty("role", "log");
    // Stretch 1 gives the text box all the height that the title and the button row leave.
    column->addWidget(body, 1);

    auto* close = DialogFrame::button(l10n.close(), QStringLiteral("export-failure-close"), this, true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    column->addLayout(DialogFrame::buttonRow({close}));

    resize(520, 360);
    // Close takes focus so that a key press dismisses the dialog without first tabbing out of the
    // text box.
    close->setFocus();
}

} // namespace lirenna
