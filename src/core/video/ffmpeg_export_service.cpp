#include "video/ffmpeg_export_service.h"

#include "frames/ffmpeg_listing_readers.h"
#include "state/diagnostic_log.h"
#include "video/ffmpeg_input_streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <utility>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace lirenna {

namespace fs = std::filesystem;

// --- ExportStream --------------------------------------------------------------

void ExportStream::add(const FfmpegProgress& report)
{
    if (!_closed) {
        Q_EMIT progress(report);
    }
}

void ExportStream::addError(const ExportException& error)
{
    if (!_closed) {
        Q_EMIT failed(error);
    }
}

void ExportStream::close()
{
    if (_closed) {
        return;
    }
    _closed = true;
    Q_EMIT closed();
    deleteLater();
}

// --- FfmpegExportService -------------------------------------------------------

struct FfmpegExportService::Job {
    QPointer<ExportStream> stream;
    QString assPath;
    std::optional<QString> fontConfigPath;
    ExportOptions options;
    QString outputPath;
    QString videoPath;
    std::optional<Duration> duration;
    Duration playerShift{0};
    FfmpegInputHeader header; // the running encode's description of its input
    FfmpegInputStreams streams; // the same, for its streams
    bool noPicture = false; // the input has no moving picture: the run was stopped
    std::optional<Duration> restartShift; // the shift the run being stopped is to be run again with
    StreamChoices choices; // what the running encode does with sound and subtitle tracks
    std::optional<StreamChoices> restartChoices; // the choices the run being stopped is to be run again with
    bool restarted = false; // at most one run again
    double lastRatio = 0;

    bool open() const { return stream && !stream->isClosed(); }
};

namespace {

template <typename T>
void completeLater(QObject* context, Completion<T> done, Outcome<T> outcome)
{
    QTimer::singleShot(0, context, [done = std::move(done), outcome = std::move(outcome)]() { done(outcome); });
}

fs::path toFsPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// A duration as decimal seconds with all six digits of its microseconds, e.g. "1.476009".
QString exactSeconds(Duration d)
{
    const qint64 us = d.count();
    const qint64 magnitude = us < 0 ? -us : us;
    return QStringLiteral("%1%2.%3")
        .arg(us < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 1'000'000)
        .arg(magnitude % 1'000'000, 6, 10, QLatin1Char('0'));
}

bool sameFolder(const QString& a, const QString& b)
{
    if (QDir::cleanPath(QDir(a).absolutePath()) == QDir::cleanPath(QDir(b).absolutePath())) {
        return true;
    }
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

FfmpegExportService::FfmpegExportService(BundledBinaryRunner* runner, std::shared_ptr<ExportSaveDialog> saveDialog,
                                         QObject* parent)
    : QObject(parent)
    , _runner(runner)
    , _saveDialog(std::move(saveDialog))
{
    _runner->setParent(this);
}

QString FfmpegExportService::_escapeAss(const QString& path)
{
    // Two parsers read the text. The filter's option parser needs "\", ":" and "'"
    // escaped with a backslash, and white space too (it would trim a trailing blank).
    // Around that, the filter-graph parser reads the quoted text literally up to the
    // next "'": a quote is therefore written as close quote, escaped quote, open
    // quote. Verified against the real executable.
    QString option;
    option.reserve(path.size() + 8);
    for (const QChar c : path) {
        if (c == u'\\' || c == u':' || c == u'\'' || c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            option += u'\\';
        }
        option += c;
    }
    option.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    return option;
}

QStringList FfmpegExportService::buildFfmpegArgs(const QString& assPath, const ExportOptions& options,
                                                 const QString& outputPath, const QString& videoPath,
                                                 Duration playerShift, const StreamChoices& choices)
{
    QString filter = QStringLiteral("ass='") + _escapeAss(assPath) + QStringLiteral("'");
    if (playerShift != Duration{0}) {
        // FFmpeg moved every frame back by the start time rounded to the stream's time
        // base; adding the exact start and rounding gives the frame its own time again,
        // and the way back gives it the time it would have had without the shift.
        const QString s = exactSeconds(playerShift);
        filter = QStringLiteral("setpts=round(PTS+(%1)/TB),%2,setpts=round(PTS-(%1)/TB)").arg(s, filter);
    }
    const bool matroska = options.container == ExportContainer::mkv;
    // The first moving picture (not cover art), every sound track and, in Matroska,
    // every subtitle track with the fonts attached for it.
    QStringList args{QStringLiteral("-y"),   QStringLiteral("-i"),     videoPath,
                     QStringLiteral("-map"), QStringLiteral("0:V:0?"), QStringLiteral("-map"),
                     QStringLiteral("0:a?")};
    if (matroska) {
        args << QStringLiteral("-map") << QStringLiteral("0:s?") << QStringLiteral("-map") << QStringLiteral("0:t?");
    }
    args << QStringLiteral("-vf") << filter << QStringLiteral("-c:v") << QStringLiteral("libx264")
         << QStringLiteral("-crf") << QString::number(presetCrf(options.preset)) << QStringLiteral("-preset")
         << presetX264Preset(options.preset) << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
         << QStringLiteral("-profile:v") << QStringLiteral("high") << QStringLiteral("-fps_mode")
         << QStringLiteral("passthrough") << QStringLiteral("-c:a") << QStringLiteral("copy");
    for (const int k : choices.audioToAac) {
        args << QStringLiteral("-c:a:%1").arg(k) << QStringLiteral("aac") << QStringLiteral("-b:a:%1").arg(k)
             << QStringLiteral("192k");
    }
    if (matroska) {
        args << QStringLiteral("-c:s") << QStringLiteral("copy");
        for (const int k : choices.subtitlesToSrt) {
            args << QStringLiteral("-c:s:%1").arg(k) << QStringLiteral("srt");
        }
    } else {
        args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    }
    args << outputPath;
    return args;
}

std::optional<Duration> FfmpegExportService::playerShiftFromDescription(const QString& log)
{
    FfmpegInputHeader header;
    for (const QStringView line : QStringView(log).split(u'\n')) {
        header.readLine(line.toUtf8());
        if (header.complete()) {
            // FFmpeg counts from the start; the player from its origin.
            return header.start() - header.playerOrigin();
        }
    }
    return std::nullopt;
}

double FfmpegExportService::progressRatio(Duration time, std::optional<Duration> total)
{
    if (!total) {
        return 0;
    }
    const qint64 totalMs = total->count() / 1000;
    if (totalMs <= 0) {
        return 0;
    }
    const double ratio = double(time.count() / 1000) / double(totalMs);
    return std::clamp(ratio, 0.0, 1.0);
}

QString FfmpegExportService::suggestedExportName(const QString& videoPath, ExportContainer container)
{
    QString name = QFileInfo(videoPath).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) {
        name.truncate(dot);
    }
    name = name.trimmed();
    if (name.isEmpty()) {
        name = QStringLiteral("lirenna_hardburn");
    }
    return name + u'.' + containerExtension(container);
}

QString FfmpegExportService::logTail(const QString& log)
{
    qsizetype end = log.size();
    while (end > 0 && log.at(end - 1).isSpace()) {
        --end;
    }
    const QStringList lines = log.left(end).split(u'\n');
    return lines.mid(std::max<qsizetype>(0, lines.size() - 12)).join(u'\n');
}

QString FfmpegExportService::failureLog(const QString& log)
{
    // The encoder's summary after the run ("[libx264 @ 0x…] frame I:…", "kb/s:…") and
    // the muxer's totals say nothing about a failure; they would push the reason out
    // of the lines shown.
    static const QRegularExpression statistics(QStringLiteral(
        R"(^\[libx264 @ [^\]]*\] (frame [IPB]|mb [IPB]|final ratefactor|8x8 transform|coded y,u,v|i16 |i8 |i4 |)"
        R"(i8c |Weighted P|ref [PB]|kb/s|consecutive B|direct mvs|using cpu|264 - core|profile |using SAR))"
        R"(|^video:\S+ audio:\S+ subtitle:)"));
    QStringList kept;
    for (const QString& line : log.split(u'\n')) {
        if (!statistics.match(line).hasMatch()) {
            kept << line;
        }
    }
    return logTail(kept.join(u'\n'));
}

std::optional<QString> FfmpegExportService::failureReason(const QString& log)
{
    // Most telling first: a full disk also shows as a failed write further on.
    static const char* const reasons[] = {
        "No space left on device",
        "Disk quota exceeded",
        "File too large",
        "Read-only file system",
        "Permission denied",
        "No such file or directory",
        "Invalid data found when processing input",
        "Input/output error",
    };
    for (const char* reason : reasons) {
        if (log.contains(QLatin1String(reason))) {
            return QString::fromLatin1(reason);
        }
    }
    return std::nullopt;
}

bool FfmpegExportService::outputIncomplete(const QString& log)
{
    static const QRegularExpression failedWrite(
        QStringLiteral(R"(^(Error writing trailer of |Error closing file |av_interleaved_write_frame\(\): ))"),
        QRegularExpression::MultilineOption);
    return failedWrite.match(log).hasMatch();
}

void FfmpegExportService::_deleteQuietly(const QString& path)
{
    std::error_code ec;
    fs::remove(toFsPath(path), ec);
}

void FfmpegExportService::_move(const QString& from, const QString& to)
{
    const fs::path source = toFsPath(from);
    const fs::path target = toFsPath(to);
    std::error_code ec;
    fs::rename(source, target, ec);
    if (!ec) {
        return;
    }
    // Another file system (or a rename refused): copy beside the target under a
    // temporary name, put it in place with a rename, then remove the source. The
    // target never holds a half-written file.
    fs::path partial = target;
    partial += ".lirenna_part";
    try {
        fs::copy_file(source, partial, fs::copy_options::overwrite_existing);
        fs::rename(partial, target);
    } catch (const fs::filesystem_error& e) {
        fs::remove(partial, ec);
        // The reason alone ("No space left on device"): the paths are our temporary names.
        throw std::runtime_error(e.code().message());
    } catch (...) {
        logCaughtException(QStringLiteral("export move, copy removed"));
        fs::remove(partial, ec);
        throw;
    }
    fs::remove(source, ec);
}

ExportStream* FfmpegExportService::exportStream(const QString& assPath, const std::optional<QString>& fontConfigPath,
                                                const ExportOptions& options, const QString& outputPath,
                                                const QString& videoPath)
{
    auto* stream = new ExportStream(this);
    auto job = std::make_shared<Job>();
    job->stream = stream;
    job->assPath = assPath;
    job->fontConfigPath = fontConfigPath;
    job->options = options;
    job->outputPath = outputPath;
    job->videoPath = videoPath;
    ++_activeExports;
    _cancelRequested = false;
    QTimer::singleShot(0, this, [this, job]() { _start(job); });
    return stream;
}

void FfmpegExportService::_start(const std::shared_ptr<Job>& job)
{
    try {
        if (!QFileInfo(job->videoPath).isFile()) {
            throw ExportException(ExportErrorCode::fileNotFound, QStringLiteral("Video not found"), job->videoPath);
        }
        if (!QFileInfo(job->assPath).isFile()) {
            throw ExportException(ExportErrorCode::invalidAss, QStringLiteral("ASS not found"), job->assPath);
        }
        const QString folder = QFileInfo(job->outputPath).absolutePath();
        if (!QDir().mkpath(folder)) {
            throw std::runtime_error(("Could not create the folder " + folder).toStdString());
        }
        _runner->setFontConfig(job->fontConfigPath);
    } catch (...) {
        logCaughtException(QStringLiteral("FfmpegExportService::_start"));
        _fail(job, std::current_exception());
        return;
    }
    _encode(job);
}

void FfmpegExportService::_encode(const std::shared_ptr<Job>& job)
{
    if (_cancelRequested) {
        // Cancelled before FFmpeg started: nothing to stop, but the export must not go on.
        _fail(job,
              std::make_exception_ptr(ExportException(ExportErrorCode::cancelled, QStringLiteral("Export cancelled"))));
        return;
    }
    auto onTime = [job](Duration time, double speed) {
        const double ratio = progressRatio(time, job->duration);
        if (job->restartShift || job->restartChoices || job->noPicture || ratio < job->lastRatio || !job->open()) {
            return;
        }
        job->lastRatio = ratio;
        job->stream->add(FfmpegProgress{ratio, speed > 0 ? std::optional<double>(speed) : std::nullopt});
    };
    // The input description FFmpeg prints before its first progress line gives the
    // video's duration (the same "Duration:" line a separate probe would read, without
    // starting FFmpeg twice: a start costs about a quarter of a second) and where the
    // player's clock starts. When that clock differs from FFmpeg's (an MP4 or MOV that
    // does not start at 0), this run stops before it encodes anything and the next one
    // draws the subtitles at the player's times.
    job->header = FfmpegInputHeader();
    job->streams = FfmpegInputStreams();
    auto onLine = [this, job](const QString& line) {
        if (!job->duration) {
            job->duration = BundledBinaryRunner::parseClock(BundledBinaryRunner::_durRe(), line);
        }
        if (!job->streams.complete()) {
            job->streams.readLine(line.toUtf8());
            // A file with sound only, or one still image, is no video to burn into:
            // it stops before anything is encoded.
            if (job->streams.complete() && !job->streams.hasMovingPicture() && !job->noPicture) {
                job->noPicture = true;
                _runner->cancel();
                return;
            }
            // A track the container cannot take as it is: this run stops before it
            // encodes anything and the next one converts it.
            if (job->streams.complete() && !job->restarted) {
                const StreamChoices choices = streamChoices(job->streams, job->options.container);
                if (choices.audioToAac != job->choices.audioToAac
                    || choices.subtitlesToSrt != job->choices.subtitlesToSrt) {
                    job->restartChoices = choices;
                    if (!job->restartShift) {
                        _runner->cancel();
                    }
                } else {
                    job->choices = choices;
                }
            }
        }
        if (job->header.complete() || !job->header.readLine(line.toUtf8()) || !job->header.complete()) {
            return;
        }
        const Duration shift = job->header.start() - job->header.playerOrigin();
        if (shift != job->playerShift && !job->restartShift && !job->restarted) {
            job->restartShift = shift;
            if (!job->restartChoices) {
                _runner->cancel();
            }
        }
    };
    _runner->run(
        buildFfmpegArgs(job->assPath, job->options, job->outputPath, job->videoPath, job->playerShift, job->choices),
        onTime,
        [this, job](const Outcome<FfmpegRunResult>& outcome) {
        if (!outcome.ok()) {
            _fail(job, outcome.error());
            return;
        }
        const FfmpegRunResult& result = outcome.value();
        const std::optional<Duration> shift = std::exchange(job->restartShift, std::nullopt);
        const std::optional<StreamChoices> choices = std::exchange(job->restartChoices, std::nullopt);
        if ((shift || choices) && !_cancelRequested && !job->noPicture) {
            job->playerShift = shift.value_or(job->playerShift);
            job->choices = choices.value_or(job->choices);
            job->restarted = true;
            _encode(job);
            return;
        }
        if (result.cancelled && (_cancelRequested || !job->noPicture)) {
            _fail(job,
                  std::make_exception_ptr(
                      ExportException(ExportErrorCode::cancelled, QStringLiteral("Export cancelled"))));
            return;
        }
        if (job->noPicture) {
            _fail(job,
                  std::make_exception_ptr(
                      ExportException(ExportErrorCode::codecError, QStringLiteral("The input has no moving picture"),
                                      failureLog(result.log), QStringLiteral("The file has no video picture"))));
            return;
        }
        if (!result.ok || outputIncomplete(result.log)) {
            _fail(job,
                  std::make_exception_ptr(ExportException(ExportErrorCode::codecError, QStringLiteral("FFmpeg failed"),
                                                          failureLog(result.log), failureReason(result.log))));
            return;
        }
        if (job->open()) {
            job->stream->setSubtitleTracksLeftOut(job->choices.subtitlesLeftOut);
            job->stream->add(FfmpegProgress{1.0, std::nullopt});
        }
        _end(job);
        },
        onLine);
}

void FfmpegExportService::_fail(const std::shared_ptr<Job>& job, std::exception_ptr error)
{
    _deleteQuietly(job->outputPath);
    if (job->open()) {
        try {
            std::rethrow_exception(error);
        } catch (const ExportException& e) {
            job->stream->addError(e);
        } catch (...) {
            logCaughtException(QStringLiteral("FfmpegExportService::_fail"));
            job->stream->addError(
                ExportException(ExportErrorCode::unknown, QStringLiteral("Export failed"), errorText(error)));
        }
    }
    _end(job);
}

void FfmpegExportService::_end(const std::shared_ptr<Job>& job)
{
    if (job->stream) {
        job->stream->close();
    }
    if (--_activeExports == 0) {
        _cancelRequested = false;
    }
}

void FfmpegExportService::cancel()
{
    if (_activeExports > 0) {
        _cancelRequested = true;
    }
    _runner->cancel();
}

void FfmpegExportService::remuxForPlayback(const QString& videoPath, const QString& targetDir, Completion<QString> done)
{
    if (sameFolder(QFileInfo(videoPath).absolutePath(), targetDir)) {
        completeLater(this, std::move(done),
                      Outcome<QString>::failure(std::make_exception_ptr(ExportException(
                          ExportErrorCode::codecError, QStringLiteral("Video is not playable"), videoPath))));
        return;
    }
    if (!QDir().mkpath(targetDir)) {
        completeLater(this, std::move(done),
                      Outcome<QString>::failure(std::make_exception_ptr(
                          std::runtime_error(("Could not create the folder " + targetDir).toStdString()))));
        return;
    }
    const QString output = QDir(targetDir).filePath(QFileInfo(videoPath).fileName());
    const QStringList args{QStringLiteral("-y"),
                           QStringLiteral("-i"),
                           videoPath,
                           QStringLiteral("-map"),
                           QStringLiteral("0"),
                           QStringLiteral("-c"),
                           QStringLiteral("copy"),
                           QStringLiteral("-movflags"),
                           QStringLiteral("+faststart"),
                           output};
    _runner->run(args, nullptr, [output, done = std::move(done)](const Outcome<FfmpegRunResult>& outcome) {
        if (outcome.ok() && outcome.value().ok) {
            done(Outcome<QString>::success(output));
            return;
        }
        _deleteQuietly(output);
        if (!outcome.ok()) {
            try {
                std::rethrow_exception(outcome.error());
            } catch (const ExportException&) {
                done(Outcome<QString>::failure(outcome.error()));
                return;
            } catch (...) {
                logCaughtException(QStringLiteral("export remux"));
            }
        }
        const QString log = outcome.ok() ? outcome.value().log : errorText(outcome.error());
        done(Outcome<QString>::failure(std::make_exception_ptr(
            ExportException(ExportErrorCode::codecError, QStringLiteral("Video could not be remuxed"), logTail(log)))));
    });
}

void FfmpegExportService::pickDestination(ExportContainer container, const QString& dialogTitle,
                                          const QString& fileName, Completion<std::optional<ExportDestination>> done)
{
    using Result = Outcome<std::optional<ExportDestination>>;
    if (!_saveDialog) {
        completeLater(this, std::move(done),
                      Result::failure(std::make_exception_ptr(std::runtime_error("No save dialog is available"))));
        return;
    }
    QPointer<FfmpegExportService> self(this);
    _saveDialog->askSavePath(dialogTitle, fileName, containerExtension(container),
                             [self, container, done = std::move(done)](std::optional<QString> path) {
        if (!self) {
            return;
        }
        if (!path || path->isEmpty()) {
            done(Result::success(std::nullopt));
            return;
        }
        done(Result::success(ExportDestination{withContainerExtension(*path, container)}));
    });
}

void FfmpegExportService::deliver(const QString& tempPath, const ExportDestination& destination,
                                  Completion<QString> done)
{
    // A copy across file systems can take long for a large video: it runs on a
    // short-lived thread and the result comes back to this object's thread.
    auto error = std::make_shared<std::exception_ptr>();
    const QString target = destination.path;
    QThread* thread = QThread::create([tempPath, target, error]() {
        try {
            _move(tempPath, target);
        } catch (...) {
            logCaughtException(QStringLiteral("FfmpegExportService::deliver"));
            *error = std::current_exception();
        }
    });
    thread->setObjectName(QStringLiteral("export-deliver"));
    connect(thread, &QThread::finished, this, [thread, error, target, done = std::move(done)]() {
        thread->deleteLater();
        done(*error ? Outcome<QString>::failure(*error) : Outcome<QString>::success(target));
    });
    thread->start();
}

std::shared_ptr<VideoExportService> createVideoExportService(Ref& ref)
{
    auto* service = new FfmpegExportService(new BundledBinaryRunner(BundledBinaryRunner::defaultBinaryPath()),
                                            ref.read(exportSaveDialogProvider));
    return std::shared_ptr<VideoExportService>(service);
}

} // namespace lirenna
