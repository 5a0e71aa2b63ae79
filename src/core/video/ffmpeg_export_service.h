#pragma once

#include "ass/ass_time.h"
#include "video/bundled_binary_runner.h"
#include "video/ffmpeg_input_streams.h"
#include "video/video_export_service.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace lirenna {

// The export service over one BundledBinaryRunner (which becomes its child).
class FfmpegExportService : public QObject, public VideoExportService {
    Q_OBJECT

public:
    FfmpegExportService(BundledBinaryRunner* runner, std::shared_ptr<ExportSaveDialog> saveDialog,
                        QObject* parent = nullptr);

    ExportStream* exportStream(const QString& assPath, const std::optional<QString>& fontConfigPath,
                               const ExportOptions& options, const QString& outputPath,
                               const QString& videoPath) override;
    void remuxForPlayback(const QString& videoPath, const QString& targetDir, Completion<QString> done) override;
    void pickDestination(ExportContainer container, const QString& dialogTitle, const QString& fileName,
                         Completion<std::optional<ExportDestination>> done) override;
    void deliver(const QString& tempPath, const ExportDestination& destination, Completion<QString> done) override;
    void cancel() override;

    BundledBinaryRunner& runner() { return *_runner; }

    // -y -i <video> -map 0:V:0? -map 0:a? [mkv: -map 0:s? -map 0:t?] -vf ass='<escaped>'
    // -c:v libx264 -crf <crf> -preset <preset> -pix_fmt yuv420p -profile:v high
    // -fps_mode passthrough -c:a copy [-c:a:<k> aac -b:a:<k> 192k per choices.audioToAac]
    // [mkv: -c:s copy [-c:s:<k> srt per choices.subtitlesToSrt]] [-movflags +faststart
    // unless mkv] <output>
    // The picture leaves as 8-bit 4:2:0 H.264 (what phones and browsers play) with the
    // source's frame times; every sound track is kept.
    // FFmpeg counts the input's frames from its start time; playerShift is what to add to
    // those times to get the player's clock. When it is not 0 the subtitles are drawn at
    // the shifted times: -vf setpts=round(PTS+S/TB),ass='<escaped>',setpts=round(PTS-S/TB),
    // so the output keeps the times it would have had without the shift.
    static QStringList buildFfmpegArgs(const QString& assPath, const ExportOptions& options, const QString& outputPath,
                                       const QString& videoPath, Duration playerShift = Duration{0},
                                       const StreamChoices& choices = {});
    // What to add to the times FFmpeg gives the filters of videoPath to get the player's,
    // read from the input description FFmpeg prints before it encodes. Nothing when the
    // description is incomplete.
    static std::optional<Duration> playerShiftFromDescription(const QString& log);
    // The subtitle path as it stands between the single quotes of the ass filter.
    static QString _escapeAss(const QString& path);
    // time / total in whole milliseconds, clamped to 0..1; 0 when total is unknown or not positive.
    static double progressRatio(Duration time, std::optional<Duration> total);
    // "<video name without extension>.<extension>", "lirenna_hardburn.<extension>" when blank.
    static QString suggestedExportName(const QString& videoPath, ExportContainer container);
    // The last 12 lines of a log, trailing white space removed.
    static QString logTail(const QString& log);
    // The last 12 lines of FFmpeg's log that say something about the run: the
    // encoder's closing statistics are left out.
    static QString failureLog(const QString& log);
    // Why FFmpeg failed, in the system's or FFmpeg's own words, when the log says it
    // ("No space left on device"); the most telling one when there are several.
    static std::optional<QString> failureReason(const QString& log);
    // FFmpeg could not write the whole output. It says so, and yet exits with 0,
    // when the disk fills while it writes the trailer of some containers.
    static bool outputIncomplete(const QString& log);
    // Renames from to to (replacing it); across file systems copies and deletes. Throws on failure.
    static void _move(const QString& from, const QString& to);
    // Deletes the file if it exists; ignores every error.
    static void _deleteQuietly(const QString& path);

private:
    struct Job;
    void _start(const std::shared_ptr<Job>& job);
    void _encode(const std::shared_ptr<Job>& job);
    void _fail(const std::shared_ptr<Job>& job, std::exception_ptr error);
    void _end(const std::shared_ptr<Job>& job);

    BundledBinaryRunner* _runner;
    std::shared_ptr<ExportSaveDialog> _saveDialog;
    int _activeExports = 0;
    bool _cancelRequested = false;
};

} // namespace lirenna
