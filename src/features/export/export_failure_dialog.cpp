#include "features/export/export_failure_dialog.h"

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
        break;
    }
    return l10n.exportFailedTitle();
}

QString exportFailureText(const AppLocalizations& l10n, const ExportException& error)
{
    QString text = _exportErrorText(l10n, error.code());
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

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);

    auto* title = new QLabel(l10n.exportFailedTitle(), this);
    title->setObjectName(QStringLiteral("export-failure-title"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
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
    small.setPointSizeF(font().pointSizeF() * 0.85);
    body->setFont(small);
    body->setPlainText(exportFailureText(l10n, error));
    body->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: rgba(0,0,0,0.25); border: 1px solid rgba(255,255,255,0.10);"
                       " border-radius: 8px; padding: 6px; }"));
    column->addWidget(body, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(l10n.close(), this);
    close->setObjectName(QStringLiteral("export-failure-close"));
    close->setAccessibleName(l10n.close());
    close->setProperty("filled", true);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    column->addLayout(buttons);

    resize(520, 360);
    close->setFocus();
}

} // namespace lirenna
