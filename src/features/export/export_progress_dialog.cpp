#include "features/export/export_progress_dialog.h"

#include "common/dialog_frame.h"
#include "l10n/app_localizations.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace lirenna {

namespace {

constexpr int kBarSteps = 1000;

} // namespace

void ExportProgressValue::set(std::optional<FfmpegProgress> value)
{
    if (_value == value) {
        return;
    }
    _value = std::move(value);
    Q_EMIT changed();
}

QString exportProgressText(const std::optional<FfmpegProgress>& progress)
{
    if (!progress) {
        return {};
    }
    // Plain digits whatever the language, like every number the catalogue writes.
    QString text = QString::number(progress->ratio * 100.0, 'f', 1) + u'%';
    if (progress->speed) {
        text += QStringLiteral("  ") + QString::number(*progress->speed, 'f', 1) + u'x';
    }
    return text;
}

ExportProgressDialog::ExportProgressDialog(const AppLocalizations& l10n, ExportProgressValue* progress,
                                           std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , _progress(progress)
    , _onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("export-progress-dialog"));
    setWindowTitle(l10n.exporting());
    // Not modal: the system drops a request to close a window that a modal dialog
    // blocks, and closing the main window during an export must reach its question
    // (stop and close?). The dialog stays above the window it belongs to.
    setModal(false);

    auto* column = DialogFrame::column(this);
    auto* title = DialogFrame::title(l10n.exporting(), this);
    title->setObjectName(QStringLiteral("export-progress-title"));
    column->addWidget(title);

    _bar = new QProgressBar(this);
    _bar->setObjectName(QStringLiteral("export-progress-bar"));
    _bar->setAccessibleName(l10n.exporting());
    _bar->setTextVisible(false);
    _bar->setFixedHeight(6);
    _bar->setProperty("role", "progress");
    column->addWidget(_bar);

    _text = new QLabel(this);
    _text->setObjectName(QStringLiteral("export-progress-text"));
    QFont small = _text->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    _text->setFont(small);
    _text->setProperty("role", "progress-text");
    _text->setTextFormat(Qt::PlainText);
    column->addWidget(_text);

    _cancel = DialogFrame::button(l10n.cancel(), QStringLiteral("export-progress-cancel"), this);
    _cancel->setAutoDefault(false);
    _cancellingText = l10n.cancelling();
    connect(_cancel, &QPushButton::clicked, this, [this] {
        // One request is enough; the dialog stays until the export has stopped, and
        // says at once that it is stopping.
        _cancel->setEnabled(false);
        _cancelling = true;
        refresh();
        if (_onCancel) {
            _onCancel();
        }
    });
    column->addLayout(DialogFrame::buttonRow({_cancel}));

    connect(_progress, &ExportProgressValue::changed, this, &ExportProgressDialog::refresh);
    refresh();
    setMinimumWidth(360);
    resize(400, sizeHint().height());
}

void ExportProgressDialog::refresh()
{
    const auto& progress = _progress->value();
    if (!progress || progress->ratio <= 0) {
        _bar->setRange(0, 0);
    } else {
        _bar->setRange(0, kBarSteps);
        _bar->setValue(int(std::lround(progress->ratio * kBarSteps)));
    }
    const QString text = _cancelling ? _cancellingText : exportProgressText(progress);
    _text->setText(text);
    _bar->setAccessibleDescription(text);
}

void ExportProgressDialog::finish()
{
    _finishing = true;
    done(QDialog::Accepted);
}

void ExportProgressDialog::reject()
{
    // Escape and the window's close button: the export decides when this closes.
    if (_finishing) {
        QDialog::reject();
    }
}

void ExportProgressDialog::closeEvent(QCloseEvent* event)
{
    if (!_finishing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace lirenna
