/*
 * Burns the subtitles into a copy of the video. exportHardBurn asks for options, then
 * continueWithOptions asks for a destination, checks it, and writes the ASS script and font
 * configuration to temporary files before handing everything to a HardBurnRun. The run streams
 * FFmpeg progress into a dialog, delivers the output to the destination, and reports the result on
 * the editor's status line or in a failure dialog. Each scope has one HardBurnExports holder, made
 * by hardBurnExportsProvider, that points at the run in flight. A second press of "Export video"
 * therefore only raises the progress dialog, and closing the window can stop the run. end and
 * abandon remove the run's temporary files and clear that pointer.
 */
#include "features/export/hard_burn_flow.h"

#include "ass/ass_generator.h"
#include "common/snack_bar.h"
#include "editor/editor_controller.h"
#include "features/export/export_failure_dialog.h"
#include "features/export/export_options_dialog.h"
#include "features/export/export_progress_dialog.h"
#include "fonts/font_library.h"
#include "fonts/han_fallback_choice.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "state/diagnostic_log.h"
#include "state/scope.h"
#include "video/ffmpeg_export_service.h"
#include "video/hard_burn_files.h"
#include "video/video_export_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

namespace lirenna {

namespace {

using namespace std::chrono_literals;

// How long closing the window waits for FFmpeg to stop and the files to go.
constexpr auto kStopWait = 30s;

class HardBurnRun;

// The export of one scope that is past its preparation, if any.
struct HardBurnExports {
    // A QPointer, so it turns null by itself once the run is deleted. The run's constructor sets
    // it, and end or abandon clear it. While it is non-null, exportHardBurn raises the existing
    // progress instead of starting anew, and continueWithOptions drops a newly picked destination.
    QPointer<HardBurnRun> current;
};

// One export from the moment its progress dialog opens until its temporary files
// are gone. It deletes itself at the end.
class HardBurnRun : public QObject {
    Q_OBJECT
public:
    // Everything a run needs, gathered by continueWithOptions. files and fontConfig start empty
    // and are filled in a try block before the run is constructed.
    struct Setup {
        QPointer<QWidget> context;
        std::shared_ptr<VideoExportService> service;
        std::shared_ptr<const AppLocalizations> l10n;
        std::shared_ptr<EditorController> editor;
        std::shared_ptr<HardBurnExports> exports;
        ExportOptions options;
        ExportDestination destination;
        QString videoPath;
        HardBurnFiles files;
        QString fontConfig;
    };

    // Registering at construction makes the run visible to hardBurnRunning,
    // confirmCloseWhileExporting and the provider's dispose hook even before start() opens
    // anything. exports must not be null.
    explicit HardBurnRun(Setup setup) : _s(std::move(setup)) { _s.exports->current = this; }

    void start()
    {
        // Parented to the run, so the progress value lives exactly as long as the run does.
        _progress = new ExportProgressValue(this);
        // The dialog is parented to the top-level window. context was checked for null in
        // continueWithOptions just before the run was made.
        QWidget* window = _s.context->window();
        _dialog = new ExportProgressDialog(
            *_s.l10n, _progress, [service = _s.service] { service->cancel(); }, window);
        _dialog->setAttribute(Qt::WA_DeleteOnClose);
        // show(), not open(): open() would make it modal to the window.
        _dialog->show();

        // failed only records the error. The outcome is decided once, in streamEnded on closed,
        // which reads _streamError: an error recorded before closed makes the run fail.
        _stream =
            _s.service->exportStream(_s.files.assPath, _s.fontConfig, _s.options, _s.files.outputPath, _s.videoPath);
        connect(_stream, &ExportStream::progress, this, [this](const FfmpegProgress& p) { _progress->set(p); });
        connect(_stream, &ExportStream::failed, this, [this](const ExportException& e) { _streamError = e; });
        connect(_stream, &ExportStream::closed, this, &HardBurnRun::streamEnded);
    }

    // True once stopAndWait or abandon has begun. confirmCloseWhileExporting reads it to refuse a
    // second close request.
    bool stopping() const { return _stopping; }

    // Brings the progress to the front (a second press of "Export video").
    void showProgress()
    {
        if (_dialog) {
            _dialog->raise();
            _dialog->activateWindow();
        }
    }

Q_SIGNALS:
    void finished();

public:
    // The window is closing: stop FFmpeg and wait (the window keeps painting) until
    // the run has cleaned up, or give up waiting and remove the files now.
    void stopAndWait()
    {
        // Set first so that a stream closing during the wait counts as cancelled in streamEnded,
        // and failed shows no report.
        _stopping = true;
        // The run may delete itself (end's deleteLater) while the nested loop processes events.
        // self tells whether members may still be touched after the wait.
        QPointer<HardBurnRun> self(this);
        // During delivery FFmpeg has already finished, so cancel is skipped. The wait then lasts
        // until the delivery callback ends the run, or until the time limit.
        if (!_delivering) {
            _s.service->cancel();
        }
        // A nested loop keeps the window painting. It quits on finished or after kStopWait (30 s),
        // whichever comes first.
        QEventLoop loop;
        connect(this, &HardBurnRun::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(kStopWait, &loop, &QEventLoop::quit);
        // If the run has already ended, finished was emitted before this connection existed, and
        // the loop would only quit after the full 30 s.
        if (!_ended) {
            loop.exec();
        }
        // Reached after the timeout with the run still alive and not ended. abandon deletes it at
        // once, so nothing may touch it afterwards.
        if (self && !_ended) {
            logDiagnostic(QStringLiteral("export did not stop in time; removing its files"));
            abandon();
        }
    }

    // The program ends under a running export: stop FFmpeg and remove the files now.
    void abandon()
    {
        _stopping = true;
        if (_stream) {
            // No later progress, failed or closed signal from the stream may reach this run once
            // it is deleted below.
            _stream->disconnect(this);
        }
        if (!_delivering) {
            _s.service->cancel();
        }
        if (_dialog) {
            _dialog->finish();
        }
        removeFiles();
        if (_s.exports->current == this) {
            _s.exports->current = nullptr;
        }
        // Deletes the run immediately, unlike end's deleteLater. A pending delivery callback sees
        // its QPointer null and returns without acting.
        delete this;
    }

private:
    // There are three outcomes. A recorded stream error fails the run. A stop request turns a
    // finished stream into a cancellation. Otherwise the output is delivered to the chosen
    // destination.
    void streamEnded()
    {
        if (_streamError) {
            failed(std::make_exception_ptr(*_streamError));
            return;
        }
        if (_stopping) {
            // FFmpeg finished just as the window asked it to stop: keep nothing.
            failed(std::make_exception_ptr(
                ExportException(ExportErrorCode::cancelled, QStringLiteral("Export cancelled"))));
            return;
        }
        _delivering = true;
        // Read before delivery starts. The stream may already be gone (null QPointer), in which
        // case the count is 0.
        const int leftOut = _stream ? _stream->subtitleTracksLeftOut() : 0;
        // Delivery is asynchronous. If abandon deleted the run meanwhile, self is null and the
        // callback does nothing.
        QPointer<HardBurnRun> self(this);
        _s.service->deliver(_s.files.outputPath, _s.destination, [self, leftOut](const Outcome<QString>& outcome) {
            if (!self) {
                return;
            }
            self->_delivering = false;
            if (!outcome.ok()) {
                self->failed(outcome.error());
                return;
            }
            self->closeDialog();
            QString status = self->_s.l10n->videoCreated(outcome.value());
            // For example, leftOut 2 gives "<video created> · <subtitleTracksLeftOut with count
            // 2>".
            if (leftOut > 0) {
                status += QStringLiteral(" · ")
                    + self->_s.l10n->message(QStringLiteral("subtitleTracksLeftOut"),
                                             {{QStringLiteral("count"), leftOut}});
            }
            self->_s.editor->setStatus(status);
            self->end();
        });
    }

    // Rethrows the error to tell an ExportException from anything else. Other exceptions only set
    // a status with errorText, and a cancellation only sets the cancelled status. Any other export
    // error is logged, the run ends, and a report dialog follows.
    void failed(const std::exception_ptr& error)
    {
        closeDialog();
        std::optional<ExportException> exportError;
        try {
            std::rethrow_exception(error);
        } catch (const ExportException& e) {
            exportError = e;
        } catch (...) {
            logCaughtException(QStringLiteral("HardBurnRun::failed"));
        }
        if (!exportError) {
            _s.editor->setStatus(_s.l10n->exportFailed(errorText(error)));
            end();
            return;
        }
        if (exportError->code() == ExportErrorCode::cancelled) {
            _s.editor->setStatus(_s.l10n->exportCancelled());
            end();
            return;
        }
        logDiagnostic(QStringLiteral("export failed: ") + exportError->message(), exportError->toString(),
                      QStringLiteral("export"));
        // The files go before the report is shown: the report waits for the user.
        QPointer<QWidget> context = _s.context;
        // The values needed after end() are copied first, since end() schedules the run's
        // deletion.
        auto l10n = _s.l10n;
        const bool stopping = _stopping;
        end();
        // No report while the window is closing (stopping) or once the window has gone.
        if (context && !stopping) {
            auto* dialog = new ExportFailureDialog(*l10n, *exportError, context->window());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            // open() makes the report modal to the window.
            dialog->open();
        }
    }

    void closeDialog()
    {
        if (_dialog) {
            _dialog->finish();
        }
    }

    void removeFiles()
    {
        FfmpegExportService::_deleteQuietly(_s.files.assPath);
        FfmpegExportService::_deleteQuietly(_s.files.outputPath);
    }

    // The normal way out of a run. The holder's pointer is cleared before finished is emitted, so
    // listeners already see no run. _ended lets stopAndWait skip or leave its wait. deleteLater
    // lets callers up the stack, such as streamEnded, the delivery callback and failed, return
    // safely.
    void end()
    {
        removeFiles();
        if (_s.exports->current == this) {
            _s.exports->current = nullptr;
        }
        _ended = true;
        Q_EMIT finished();
        deleteLater();
    }

    Setup _s;
    ExportProgressValue* _progress = nullptr;
    QPointer<ExportProgressDialog> _dialog;
    QPointer<ExportStream> _stream;
    std::optional<ExportException> _streamError;
    // True from the deliver call until its callback runs. While it is true, cancel is not sent.
    bool _delivering = false;
    bool _stopping = false;
    // Set only by end. stopAndWait uses it to tell a finished run from one that timed out.
    bool _ended = false;
};

// One holder per scope. When the scope disposes of it, a run still registered is abandoned, which
// removes its files and deletes it.
const Provider<std::shared_ptr<HardBurnExports>> hardBurnExportsProvider{"hardBurnExportsProvider", [](Ref& ref) {
                                                                             auto exports =
                                                                                 std::make_shared<HardBurnExports>();
                                                                             HardBurnExports* raw = exports.get();
                                                                             ref.onDispose([raw] {
                                                                                 if (raw->current) {
                                                                                     raw->current->abandon();
                                                                                 }
                                                                             });
                                                                             return exports;
                                                                         }};

// Steps 3 to 6, once the options are known.
void continueWithOptions(QPointer<QWidget> context, Scope& scope, ExportOptions options)
{
    // Steps 3 to 6 need a video. Without a video path, nothing happens.
    auto service = scope.read(videoExportServiceProvider);
    auto l10n = scope.read(appLocalizationsProvider);
    auto editor = scope.read(editorControllerProvider);
    const auto videoPath = editor->state().videoPath;
    if (!videoPath) {
        return;
    }
    const QString name = FfmpegExportService::suggestedExportName(*videoPath, options.container);
    service->pickDestination(
        options.container, l10n->saveVideoDialogTitle(), name,
        [context, &scope, service, l10n, editor, options](const Outcome<std::optional<ExportDestination>>& picked) {
        if (!context) {
            return;
        }
        if (!picked.ok()) {
            // A failed picker is reported as an export failure. A cancelled picker (no value) is
            // reported as "video not saved".
            editor->setStatus(l10n->exportFailed(errorText(picked.error())));
            return;
        }
        if (!picked.value()) {
            editor->setStatus(l10n->videoNotSaved());
            return;
        }
        const ExportDestination destination = *picked.value();
        // The state may have changed while the dialog was open.
        const EditorState state = editor->state();
        if (!state.videoPath) {
            return;
        }
        // Writing over the source video is refused.
        if (sameExportFile(destination.path, *state.videoPath)) {
            editor->setStatus(l10n->exportErrSameAsSource());
            return;
        }
        auto exports = scope.read(hardBurnExportsProvider);
        // Another export may have started while this dialog was open. This destination is then
        // dropped without a message.
        if (exports->current) {
            return;
        }
        // exportDestinationProblem receives the estimated size of the burned video and returns a
        // message when the destination will not do. That message becomes the status.
        if (const std::optional<QString> problem =
                exportDestinationProblem(destination.path, estimatedBurnSize(*state.videoPath))) {
            editor->setStatus(l10n->exportFailed(*problem));
            return;
        }
        HardBurnRun::Setup setup{context,     service,          l10n, editor, exports, options,
                                 destination, *state.videoPath, {},   {}};
        try {
            const QByteArray script = AssGenerator::generate(*state.document).toUtf8();
            const FontConfigFiles conf = scope.read(fontLibraryProvider)->confFiles();
            // The font configuration depends on the script's language and the interface locale,
            // combined through hanFallbackOf.
            setup.fontConfig = conf.full(hanFallbackOf(state.document->scriptInfo->language, l10n->localeName()));
            setup.files = createHardBurnFiles(script, options.container);
        } catch (...) {
            logCaughtException(QStringLiteral("hard burn set-up"));
            editor->setStatus(l10n->exportFailed(errorText(std::current_exception())));
            return;
        }
        (new HardBurnRun(std::move(setup)))->start();
        });
}

} // namespace

// Without a video there is only a snack bar hint. With a run already in flight, its progress is
// raised instead of starting a second export.
void exportHardBurn(QWidget* context, Scope& scope)
{
    auto editor = scope.read(editorControllerProvider);
    auto l10n = scope.read(appLocalizationsProvider);
    if (!editor->state().videoPath) {
        SnackBar::show(context, l10n->selectVideoFirst());
        return;
    }
    if (QPointer<HardBurnRun> run = scope.read(hardBurnExportsProvider)->current) {
        run->showProgress();
        return;
    }
    // Guards against the widget being destroyed while the options dialog is open.
    QPointer<QWidget> screen(context);
    ExportOptionsDialog::show(context, *l10n, [screen, &scope](std::optional<ExportOptions> options) {
        if (!options || !screen) {
            return;
        }
        continueWithOptions(screen, scope, *options);
    });
}

bool confirmCloseWhileExporting(QWidget* window, Scope& scope)
{
    // A scope that never exported answers true at once, without reading the provider.
    if (!scope.exists(hardBurnExportsProvider)) {
        return true;
    }
    QPointer<HardBurnRun> run = scope.read(hardBurnExportsProvider)->current;
    if (!run) {
        return true;
    }
    // While a run is already stopping for an earlier close, that earlier close finishes the job.
    if (run->stopping()) {
        // Already stopping for an earlier close; that close finishes the job.
        return false;
    }
    const auto l10n = scope.read(appLocalizationsProvider);
    QMessageBox box(QMessageBox::Warning, l10n->exporting(), l10n->closeWhileExporting(), QMessageBox::NoButton,
                    window);
    box.setObjectName(QStringLiteral("export-close-confirm"));
    QPushButton* stop = box.addButton(l10n->stopExportAndClose(), QMessageBox::DestructiveRole);
    stop->setObjectName(QStringLiteral("export-close-stop"));
    QPushButton* keep = box.addButton(l10n->cancel(), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("export-close-keep"));
    // Cancel is both the default and the Escape button, so anything but an explicit "stop" keeps
    // the export running.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    if (box.clickedButton() != stop) {
        return false;
    }
    // The run may have ended while the box was open. run is a QPointer, so the window may then
    // close straight away.
    if (run) {
        run->stopAndWait();
    }
    return true;
}

bool hardBurnRunning(Scope& scope)
{
    // exists is checked before read, so the query does not depend on whether the scope has ever
    // created the holder.
    return scope.exists(hardBurnExportsProvider) && scope.read(hardBurnExportsProvider)->current;
}

} // namespace lirenna

#include "hard_burn_flow.moc"
