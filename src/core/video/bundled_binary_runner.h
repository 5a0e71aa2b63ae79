#pragma once

#include "ass/ass_time.h"
#include "video/ffmpeg_types.h"
#include "video/outcome.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QProcess;

namespace lirenna {

// Runs the FFmpeg executable delivered beside the program as a child process (never
// through a shell), reads its standard error line by line as it arrives, turns the
// progress lines into time reports, and stops it on request. Everything runs on the
// thread that owns the runner; nothing here blocks it.
class BundledBinaryRunner : public QObject {
    Q_OBJECT

public:
    // time reached, speed as a multiple of real time (0 when FFmpeg gave none)
    using TimeCallback = std::function<void(Duration time, double speed)>;
    using LineCallback = std::function<void(const QString& line)>;

    explicit BundledBinaryRunner(QString binaryPath, QObject* parent = nullptr);
    ~BundledBinaryRunner() override;

    // <folder of the running program>/lib/ffmpeg/ffmpeg
    static QString defaultBinaryPath();
    const QString& binaryPath() const { return _binaryPath; }

    // Starts FFmpeg with arguments as they are. onTime (optional) is called once per
    // progress line; done is called exactly once, always after run has returned:
    // with the result once standard error has ended and the process has exited, or
    // with the error (ExportException ffmpegMissing, a start failure). Standard error
    // is read as UTF-8; bytes that are not UTF-8 become U+FFFD. Only one run at a
    // time: a second run while one is active fails.
    // onLine (optional) sees every line of standard error as it arrives.
    void run(const QStringList& arguments, TimeCallback onTime, Completion<FfmpegRunResult> done,
             LineCallback onLine = {});

    // Sends SIGTERM to the running process, and SIGKILL when it is still running
    // 2 s later; its run then reports `cancelled`. Does nothing when nothing runs.
    // Every FFmpeg started here is killed by the system when the program dies.
    void cancel();

    // Reads the video's duration from "ffmpeg -hide_banner -i <video>" (without
    // FONTCONFIG_FILE). done gets nothing when the duration is unknown or the run
    // failed; it is always called after probeDuration has returned.
    void probeDuration(const QString& videoPath, std::function<void(std::optional<Duration>)> done);

    // The fontconfig file given to later runs in FONTCONFIG_FILE (none: unset).
    void setFontConfig(std::optional<QString> path) { _fontConfig = std::move(path); }
    const std::optional<QString>& fontConfig() const { return _fontConfig; }

    // The variables added to FFmpeg's environment: none, or FONTCONFIG_FILE=path.
    static QMap<QString, QString> environmentFor(const std::optional<QString>& path);

    // The first match of regex in text as a duration, reading groups hours, minutes,
    // seconds and a fraction kept to hundredths; nothing when there is no match.
    static std::optional<Duration> parseClock(const QRegularExpression& regex, QStringView text);

    static const QRegularExpression& _timeRe();
    static const QRegularExpression& _speedRe();
    static const QRegularExpression& _durRe();

    // Throws ExportException(ffmpegMissing) unless the binary path is absolute and
    // names an existing file.
    void _ensureBinary() const;

    bool isRunning() const { return _run != nullptr; }
    // Process id of the running FFmpeg, 0 when none (for diagnostics and tests).
    qint64 runningProcessId() const;

private:
    struct Run;
    void _readStandardError();
    void _consume(const QByteArray& bytes, bool atEnd);
    void _handleLine(const QByteArray& line);
    void _finish(int exitCode, bool normalExit);
    void _failStart(const QString& reason);

    QString _binaryPath;
    std::optional<QString> _fontConfig;
    std::unique_ptr<Run> _run;
};

} // namespace lirenna
