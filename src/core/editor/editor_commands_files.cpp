// Opening, importing, exporting and dropping files; the video; the repairs after opening.
#include "editor/editor_controller.h"

#include "ass/ass_parser.h"
#include "ass/subtitle_import.h"
#include "editor/editor_services.h"
#include "l10n/app_localizations.h"
#include "state/diagnostic_log.h"
#include "storage/preferences.h"
#include "video/video_export_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <stdexcept>

namespace lirenna {

namespace {

// Lower-cased and starting with a dot, so entries compare directly with what extensionOf returns;
// patternsOf turns them into the filter of the video picker.
const QStringList videoExtensions{".mp4", ".mkv", ".mov", ".webm", ".avi",  ".m4v",
                                  ".wmv", ".flv", ".ts",  ".mpg",  ".mpeg", ".3gp"};

// The name shown in loss warnings, save dialog titles and export messages; ass breaks out of the
// switch to the shared return, so it reads "ASS" too.
QString formatName(SubtitleFormat format)
{
    switch (format) {
    case SubtitleFormat::srt:
        return QStringLiteral("SRT");
    case SubtitleFormat::webVtt:
        return QStringLiteral("WebVTT");
    case SubtitleFormat::ass:
        break;
    }
    return QStringLiteral("ASS");
}

// Only the last part of the path, folder dropped; status texts and questions show files by this
// name.
QString baseName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The lower-cased text from the last "." of the file name; a leading dot is no extension.
QString extensionOf(const QString& path)
{
    const QString name = baseName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // lastIndexOf gives -1 without a dot and 0 for a name that starts with one, so both yield an
    // empty extension; "Clip.Final.MP4" gives ".mp4".
    if (dot <= 0) {
        return {};
    }
    return name.mid(dot).toLower();
}

QString errorText(const std::exception& e)
{
    // what() is read as UTF-8 for both the diagnostic log and the status line.
    return QString::fromUtf8(e.what());
}

// The import dialog filter; openDroppedFiles imports the same two extensions.
const QStringList subtitlePatterns{QStringLiteral("*.ass"), QStringLiteral("*.srt")};

// Each extension gets a leading star: ".mkv" becomes "*.mkv".
QStringList patternsOf(const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& e : extensions) {
        patterns << QLatin1Char('*') + e;
    }
    return patterns;
}

} // namespace

// A null document is ignored. The commit is labelled "import" and carries an explicitly empty
// selection list.
void EditorController::loadDocument(AssDocumentPtr document)
{
    if (!document) {
        return;
    }
    CommitOptions o;
    o.selectedIds = QStringList();
    _commit(std::move(document), QStringLiteral("import"), std::move(o));
}

namespace {

// The latest time a line may have after an import: 99:59:59.99, which the timeline lays
// out at every zoom and every player reads. Later times are typing slips
// ("999999999:00:00,000").
constexpr Duration latestImportedTime = std::chrono::hours(100) - std::chrono::milliseconds(10);

// Sets the times past latestImportedTime to it; how many lines had one.
int clampAbsurdTimes(AssDocument& document)
{
    // Edits a copy of the list, replacing only the pointers of affected lines; the document's list
    // is assigned back only when at least one line changed.
    QList<AssEventPtr> lines = document.events.toList();
    int clamped = 0;
    for (AssEventPtr& e : lines) {
        // Each end is clamped on its own: a line from 99:00:00 to 200:00:00 keeps its start and
        // ends at 99:59:59.99; one from 120:00:00 to 121:00:00 gets that time for both.
        if (e->start > latestImportedTime || e->end > latestImportedTime) {
            AssEvent::Changes c;
            c.start = std::min(e->start, latestImportedTime);
            c.end = std::min(e->end, latestImportedTime);
            e = e->copyWith(c);
            ++clamped;
        }
    }
    if (clamped > 0) {
        document.events = AssEventList(lines);
    }
    return clamped;
}

} // namespace

// Exceptions from reading or committing are not caught here; importAss and openDroppedFiles catch
// them and report the file as unsupported.
void EditorController::importSubtitleFile(const QString& path)
{
    int skipped = 0;
    // Any locale name beginning with "tr", such as "tr_TR", turns on the reader's Turkish
    // handling.
    const bool turkish = _l10n().localeName().startsWith(QStringLiteral("tr"));
    // skipped receives the number of blocks the reader could not use; it is only reported, never
    // fatal.
    const std::shared_ptr<AssDocument> document = readSubtitleFile(path, turkish, _uiLanguage(), &skipped);
    // The document is clamped in place before loadDocument commits it, so the committed version
    // already holds the clamped times.
    const int clamped = clampAbsurdTimes(*document);
    loadDocument(document);
    // Built as a function of the localizations so the text can be produced again in another
    // language; counts and the file name are captured now, and the optional parts are joined with
    // " · ".
    const StatusText imported =
        [count = document->events.size(), name = baseName(path), skipped, clamped](const AppLocalizations& l) {
        QString text = l.linesImported(count, name);
        if (skipped > 0) {
            text += QStringLiteral(" · ") + l.blocksSkipped(skipped);
        }
        if (clamped > 0) {
            text +=
                QStringLiteral(" · ") + l.message(QStringLiteral("timesClamped"), {{QStringLiteral("count"), clamped}});
        }
        return text;
    };
    setStatus(imported);
    // The import text is handed on so that a repair's own messages are appended after it rather
    // than replacing it.
    repairAfterOpen(imported);
    // The file as read is what Save writes back to, in its own format.
    _savedDocument = _state.document;
    _importedPath = path;
    _savePath = path;
}

bool EditorController::confirmImportOver(const QString& name)
{
    // With nothing unsaved the import goes ahead without a question.
    if (!hasUnsavedChanges()) {
        return true;
    }
    try {
        const auto& l10n = _l10n();
        return fileDialogs().confirm(l10n.importOverUnsavedTitle(), l10n.importOverUnsavedBody(name),
                                     l10n.importAnyway());
    } catch (const std::exception& e) {
        // A dialog that throws counts as a refusal, so nothing is imported over the unsaved work.
        logDiagnostic(QStringLiteral("import question failed: ") + errorText(e), errorText(e),
                      QStringLiteral("editor"));
        return false;
    }
}

FileDialogs& EditorController::fileDialogs() const
{
    // Without the toolkit's dialogs (a headless controller) every question is cancelled.
    class Cancelled final : public FileDialogs {
    public:
        std::optional<QString> openFile(const QString&, const FileFilter&) override { return std::nullopt; }
        std::optional<QString> saveFile(const QString&, const QString&, const FileFilter&, const QByteArray&) override
        {
            return std::nullopt;
        }
    };
    // One function-local static shared by all controllers; since a reference is returned, it has
    // to live as long as the program.
    static Cancelled cancelled;
    return _services->dialogs ? *_services->dialogs : cancelled;
}

// Order: pick a file, confirm over unsaved work, clear the old status, then import; a cancelled or
// refused step leaves document and status untouched.
void EditorController::importAss()
{
    std::optional<QString> path;
    try {
        path =
            fileDialogs().openFile(_l10n().importSubtitles(), FileFilter{_l10n().filterSubtitles(), subtitlePatterns});
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("import failed: ") + errorText(e), errorText(e), QStringLiteral("editor"));
        return;
    }
    if (!path || !confirmImportOver(baseName(*path))) {
        return;
    }
    // A message about an earlier file no longer applies once another one is chosen.
    clearStatus();
    try {
        importSubtitleFile(*path);
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("import failed for ") + *path + QStringLiteral(": ") + errorText(e), errorText(e),
                      QStringLiteral("editor"));
        // The status only names the file; the error text goes to the diagnostic log.
        setStatus([name = baseName(*path)](const AppLocalizations& l) { return l.unsupportedFiles(name); });
    }
}

bool EditorController::exportAss()
{
    // With a save path, writes there in that path's own format without a dialog, so a file
    // imported as "a.srt" is saved back as SRT; without one, _saveTo asks for an ASS file.
    return _saveTo(_savePath, _savePath ? subtitleFormatOf(*_savePath) : SubtitleFormat::ass, true);
}

bool EditorController::saveAssAs()
{
    // Always asks for a place, always writes ASS, and the chosen file becomes the save target.
    return _saveTo(std::nullopt, SubtitleFormat::ass, true);
}

bool EditorController::exportSubtitles(SubtitleFormat format)
{
    // Only an ASS export becomes the save target; SRT or WebVTT exports leave the save path and
    // the saved baseline alone and instead remember their folder.
    return _saveTo(std::nullopt, format, format == SubtitleFormat::ass);
}

bool EditorController::_acceptLosses(SubtitleFormat format)
{
    // With nothing lost in the target format, no question is asked.
    const QList<FormatLoss> losses = formatLosses(*_state.document, format);
    if (losses.isEmpty()) {
        return true;
    }
    const auto& l10n = _l10n();
    const QString name = formatName(format);
    QStringList lines{l10n.formatLossIntro(name)};
    for (const FormatLoss& loss : losses) {
        // One bullet per kind of loss, followed by how many lines it touches.
        lines << QStringLiteral("• ") + l10n.formatLossKind(loss.kind) + QStringLiteral(": ")
                + l10n.formatLossLines(loss.eventIds.size());
    }
    return fileDialogs().confirm(l10n.formatLossTitle(name), lines.join(u'\n'), l10n.exportAnyway());
}

bool EditorController::_saveTo(std::optional<QString> path, SubtitleFormat format, bool becomesSaveTarget)
{
    static const QString exportFolderKey = QStringLiteral("subtitleExportFolder");
    try {
        const AssDocument& document = *_state.document;
        // Serialising comes first, so a writer that throws ends in the failure status before any
        // question or dialog.
        const QByteArray bytes = writeSubtitles(document, format);
        if (!_acceptLosses(format)) {
            return false;
        }
        const QString extension = subtitleFormatExtension(format);
        if (path) {
            // A known path is written without any dialog.
            writeFileAtomically(*path, bytes);
        } else {
            // The current file, else a file named after the imported file or the video,
            // in the folder of the last export when this is one.
            QString proposed = QStringLiteral("lirenna.") + extension;
            // The imported file takes precedence over the video as the source of the proposed
            // name.
            const std::optional<QString> namesake = _importedPath ? _importedPath : _state.videoPath;
            // For a target save in the same format the current file is proposed; otherwise the
            // namesake's folder and name are kept and only the extension changes:
            // "/v/show.ep1.srt" saved as ASS proposes "/v/show.ep1.ass", since completeBaseName
            // keeps all but the last suffix.
            if (becomesSaveTarget && _savePath && subtitleFormatOf(*_savePath) == format) {
                proposed = *_savePath;
            } else if (namesake && !namesake->isEmpty()) {
                const QFileInfo info(*namesake);
                proposed = info.dir().filePath(info.completeBaseName() + u'.' + extension);
            }
            if (!becomesSaveTarget) {
                // Plain exports move the proposal into the last export folder, if that folder
                // still exists, keeping its file name.
                if (const auto folder = Preferences::getString(exportFolderKey); folder && QDir(*folder).exists()) {
                    proposed = QDir(*folder).filePath(QFileInfo(proposed).fileName());
                }
            }
            const auto& l10n = _l10n();
            const QString name = formatName(format);
            const FileFilter filter = format == SubtitleFormat::ass
                ? FileFilter{l10n.filterAssSubtitles(), {QStringLiteral("*.ass")}}
                : FileFilter{l10n.filterFormatSubtitles(name), {QStringLiteral("*.") + extension}};
            const QString title =
                format == SubtitleFormat::ass ? l10n.saveAssDialogTitle() : l10n.saveFormatDialogTitle(name);
            // The dialog receives the bytes as well; a cancelled dialog ends the save with false.
            path = fileDialogs().saveFile(title, proposed, filter, bytes);
            if (!path) {
                return false;
            }
            const QFileInfo written(*path);
            // If the chosen path holds no file, or an empty one, after the dialog, the bytes are
            // written here.
            if (!written.exists() || written.size() == 0) {
                writeFileAtomically(*path, bytes);
            }
        }
        // A save target also becomes the new saved baseline; a plain export only records its
        // folder for next time.
        if (becomesSaveTarget) {
            _savePath = path;
            _savedDocument = _state.document;
        } else {
            Preferences::setString(exportFolderKey, QFileInfo(*path).absolutePath());
        }
        if (format == SubtitleFormat::ass) {
            setStatus([written = *path](const AppLocalizations& l) { return l.assExported(written); });
        } else {
            setStatus([written = *path, name = formatName(format)](const AppLocalizations& l) {
                return l.subtitlesExported(name, written);
            });
        }
        return true;
    } catch (const std::exception& e) {
        // Any std::exception from writing, dialogs or preferences ends here: the error text is
        // shown and false returned.
        setStatus([error = errorText(e)](const AppLocalizations& l) { return l.assExportFailed(error); });
        return false;
    }
}

void EditorController::openDroppedFiles(const QStringList& paths)
{
    QStringList opened;
    QStringList unsupported;
    // Each path is handled on its own, so one failing file is listed as unsupported while the rest
    // still open.
    for (const QString& path : paths) {
        const QString ext = extensionOf(path);
        try {
            // Extensions are compared lower-cased, so "CLIP.MKV" opens as a video.
            if (videoExtensions.contains(ext)) {
                setVideoPath(path);
                opened << baseName(path);
            } else if (ext == QStringLiteral(".ass") || ext == QStringLiteral(".srt")) {
                // Declined: the file is left out of the message, as it was not opened.
                if (confirmImportOver(baseName(path))) {
                    importSubtitleFile(path);
                    opened << baseName(path);
                }
            } else if ((ext == QStringLiteral(".ttf") || ext == QStringLiteral(".otf")) && _services->importFontFile
                       && _services->importFontFile(path)) {
                opened << baseName(path);
            } else {
                unsupported << baseName(path);
            }
        } catch (const std::exception& e) {
            logDiagnostic(QStringLiteral("drop failed for ") + path + QStringLiteral(": ") + errorText(e), errorText(e),
                          QStringLiteral("editor"));
            unsupported << baseName(path);
        }
    }
    // This status replaces those set by each import. With nothing opened and nothing unsupported,
    // for instance when every subtitle was declined, the text is empty.
    setStatus([opened, unsupported](const AppLocalizations& l) {
        QStringList parts;
        if (!opened.isEmpty()) {
            parts << l.filesOpened(opened.join(QStringLiteral(", ")));
        }
        if (!unsupported.isEmpty()) {
            parts << l.unsupportedFiles(unsupported.join(QStringLiteral(", ")));
        }
        return parts.join(QStringLiteral(" · "));
    });
}

void EditorController::pickVideo()
{
    std::optional<QString> path;
    try {
        path = fileDialogs().openFile(_l10n().pickVideo(),
                                      FileFilter{_l10n().filterVideos(), patternsOf(videoExtensions)});
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("video pick failed: ") + errorText(e), errorText(e), QStringLiteral("editor"));
        return;
    }
    // A cancelled picker leaves the status and the video unchanged.
    if (path) {
        clearStatus();
        setVideoPath(*path);
    }
}

void EditorController::remuxVideoForPreview(const QString& path)
{
    // The callbacks may run after this controller is gone; the guarded pointer turns them into
    // no-ops then.
    QPointer<EditorController> self(this);
    auto failed = [self, path](const QString& error) {
        if (!self) {
            return;
        }
        logDiagnostic(QStringLiteral("remux for preview failed for ") + path + QStringLiteral(": ") + error, error,
                      QStringLiteral("editor"));
        // A failure for a video that is no longer the current one is only logged, not shown.
        if (self->_state.videoPath == path) {
            self->setStatus([name = baseName(path)](const AppLocalizations& l) { return l.videoOpenFailed(name); });
        }
    };
    auto done = [self, path](const QString& result) {
        // The remuxed file replaces the video only if the user has not opened another one
        // meanwhile.
        if (self && self->_state.videoPath == path) {
            self->setVideoPath(result);
        }
    };
    // Every remux targets this same file name in the system's temporary folder.
    const QString target = QDir(QDir::tempPath()).filePath(QStringLiteral("lirenna_playback"));
    try {
        // An injected remux service takes precedence and is left to call done or failed itself.
        if (_services->remuxForPlayback) {
            _services->remuxForPlayback(path, target, done, failed);
            return;
        }
        // The program's export service; the result arrives later on this thread.
        _scope.read(videoExportServiceProvider)
            ->remuxForPlayback(path, target, [done, failed](Outcome<QString> outcome) {
                // Any exception from reading the outcome or from switching the video is reported
                // through failed.
                try {
                    done(outcome.value());
                } catch (const std::exception& e) {
                    failed(errorText(e));
                }
            });
    } catch (const std::exception& e) {
        // Errors thrown while starting the remux go through the same failure path as later ones.
        failed(errorText(e));
    }
}

void EditorController::repairAfterOpen(StatusText leading)
{
    // With no repair service, no repair step runs.
    if (!_services->repairDocument) {
        return;
    }
    DocumentRepair repair;
    try {
        repair = _services->repairDocument(*_state.document);
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("repair failed: ") + errorText(e), errorText(e), QStringLiteral("editor"));
        return;
    }
    // A repair without a document commits nothing and the import status stays.
    if (!repair.document) {
        return;
    }
    CommitOptions o;
    // A repair that says nothing leaves the status line as it is.
    if (leading || !repair.messages.isEmpty()) {
        // The leading text comes first, then each repair message, all joined with " · ".
        o.status = [leading = std::move(leading), messages = repair.messages](const AppLocalizations& l) {
            QStringList parts;
            if (leading) {
                parts << leading(l);
            }
            return (parts + messages).join(QStringLiteral(" · "));
        };
    } else {
        o.keepStatus = true;
    }
    // The repair is its own step in the history, labelled "repair", after the "import" step.
    _commit(repair.document, QStringLiteral("repair"), std::move(o));
}

} // namespace lirenna
