#pragma once

#include "state/scope.h"
#include "video/export_exception.h"
#include "video/export_options.h"
#include "video/ffmpeg_types.h"
#include "video/outcome.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lirenna {

// The progress of one export as a stream of events on the UI thread: any number of
// progress() reports with a ratio that never falls, then either a last report with
// ratio 1 or exactly one failed(), then closed(). After closed() the stream deletes
// itself (deleteLater); keep it in a QPointer if you hold on to it. A listener that
// is no longer interested calls close(): no further events are delivered.
class ExportStream : public QObject {
    Q_OBJECT

public:
    explicit ExportStream(QObject* parent = nullptr) : QObject(parent) { }
    bool isClosed() const { return _closed; }
    // Subtitle tracks of the source the finished video does not hold (MP4 and MOV
    // cannot); known when the last progress report arrives.
    int subtitleTracksLeftOut() const { return _subtitleTracksLeftOut; }
    void setSubtitleTracksLeftOut(int count) { _subtitleTracksLeftOut = count; }

    // Producer side.
    void add(const FfmpegProgress& report);
    void addError(const ExportException& error);
    void close();

Q_SIGNALS:
    void progress(const lirenna::FfmpegProgress& report);
    void failed(const lirenna::ExportException& error);
    void closed();

private:
    bool _closed = false;
    int _subtitleTracksLeftOut = 0;
};

// Asks the user for the file to save to (the native save dialog in the program; a
// scripted answer in tests). done gets the chosen path, or nothing when cancelled.
// extension (without the dot) is the one the file will have: a dialog that asks
// before replacing a file asks about the name with it.
class ExportSaveDialog {
public:
    virtual ~ExportSaveDialog() = default;
    virtual void askSavePath(const QString& title, const QString& fileName, const QString& extension,
                             std::function<void(std::optional<QString>)> done) = 0;
};

// Burns subtitles into videos, rewrites unplayable videos into playable copies, and
// chooses and fills the destination file. Every completion runs on the UI thread,
// after the call has returned.
class VideoExportService {
public:
    virtual ~VideoExportService() = default;

    // Starts an export at once; see ExportStream. Every failure reaches the stream as
    // one ExportException and leaves no file at outputPath.
    virtual ExportStream* exportStream(const QString& assPath, const std::optional<QString>& fontConfigPath,
                                       const ExportOptions& options, const QString& outputPath,
                                       const QString& videoPath) = 0;

    // Copies all streams of the video, without re-encoding, into targetDir; done gets
    // the copy's path or an ExportException.
    virtual void remuxForPlayback(const QString& videoPath, const QString& targetDir, Completion<QString> done) = 0;

    // Asks for the destination; nothing when the user cancelled. A path whose name
    // does not end in the container's extension gets it appended.
    virtual void pickDestination(ExportContainer container, const QString& dialogTitle, const QString& fileName,
                                 Completion<std::optional<ExportDestination>> done) = 0;

    // Moves the finished file to the destination (also across file systems, without
    // blocking the UI thread); done gets the final path.
    virtual void deliver(const QString& tempPath, const ExportDestination& destination, Completion<QString> done) = 0;

    // Stops the running export or remux.
    virtual void cancel() = 0;
};

// The save dialog the export service uses. The program's UI layer overrides this cell
// before the service is first read; without it pickDestination fails.
inline const Provider<std::shared_ptr<ExportSaveDialog>> exportSaveDialogProvider{
    "exportSaveDialogProvider", [](Ref&) { return std::shared_ptr<ExportSaveDialog>(); }};

std::shared_ptr<VideoExportService> createVideoExportService(Ref& ref);

// The one export service of the program, over the FFmpeg beside the program.
inline const Provider<std::shared_ptr<VideoExportService>> videoExportServiceProvider{"videoExportServiceProvider",
                                                                                      createVideoExportService};

} // namespace lirenna
