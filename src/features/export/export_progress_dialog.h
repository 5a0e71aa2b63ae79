#pragma once

#include "video/ffmpeg_types.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace lirenna {

class AppLocalizations;

// The latest progress report of the running export (none before the first).
class ExportProgressValue : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<FfmpegProgress>& value() const { return _value; }
    void set(std::optional<FfmpegProgress> value);

Q_SIGNALS:
    void changed();

private:
    std::optional<FfmpegProgress> _value;
};

// "42.5%  1.3x": the share done with one decimal and, when the speed is known, two
// spaces and the speed with one decimal. Empty before the first report.
QString exportProgressText(const std::optional<FfmpegProgress>& progress);

// "Exporting…" with a progress bar (running without a goal until a share is known),
// the share and speed under it, and Cancel ("Cancelling…" in place of the share once
// pressed). Not modal, so that the window under it can be closed (it asks first); neither Escape nor the window's
// close button dismisses it: only finish() does, when the flow is done.
class ExportProgressDialog : public QDialog {
    Q_OBJECT
public:
    ExportProgressDialog(const AppLocalizations& l10n, ExportProgressValue* progress, std::function<void()> onCancel,
                         QWidget* parent = nullptr);

    // Closes the dialog (the only way it closes).
    void finish();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();

    ExportProgressValue* _progress;
    std::function<void()> _onCancel;
    QProgressBar* _bar;
    QLabel* _text;
    QPushButton* _cancel;
    QString _cancellingText;
    bool _cancelling = false;
    bool _finishing = false;
};

} // namespace lirenna
