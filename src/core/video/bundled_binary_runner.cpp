#include "video/bundled_binary_runner.h"

#include "state/diagnostic_log.h"
#include "video/export_exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QTimer>

#include <stdexcept>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace lirenna {

struct BundledBinaryRunner::Run {
    QProcess* process = nullptr;
    TimeCallback onTime;
    LineCallback onLine;
    Completion<FfmpegRunResult> done;
    bool cancelled = false;
    QString log;
    QByteArray pending; // bytes of an unfinished line
    bool skipLineFeed = false; // the last line ended with "\r"; a following "\n" belongs to it
};

namespace {

// How long FFmpeg has to stop after SIGTERM before it is killed.
constexpr int kStopGraceMs = 2000;

// FFmpeg ends with the program, however the program ends (a crash, SIGKILL): the
// kernel kills the child when its parent dies. When the parent died before the
// request took effect, the child leaves at once.
void dieWithParent(QProcess* process)
{
    const pid_t parent = ::getpid();
    process->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(127);
        }
    });
}

// Calls done with outcome after the caller has returned, unless receiver is gone.
template <typename T>
void completeLater(QObject* receiver, Completion<T> done, Outcome<T> outcome)
{
    QTimer::singleShot(0, receiver, [done = std::move(done), outcome = std::move(outcome)]() { done(outcome); });
}

} // namespace

BundledBinaryRunner::BundledBinaryRunner(QString binaryPath, QObject* parent)
    : QObject(parent)
    , _binaryPath(std::move(binaryPath))
{
}

BundledBinaryRunner::~BundledBinaryRunner()
{
    if (_run && _run->process) {
        // The process object is a child of this runner; make sure no FFmpeg outlives it.
        _run->process->disconnect(this);
        _run->process->kill();
        _run->process->waitForFinished(3000);
    }
}

QString BundledBinaryRunner::defaultBinaryPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lib/ffmpeg/ffmpeg"));
}

const QRegularExpression& BundledBinaryRunner::_timeRe()
{
    static const QRegularExpression re(QStringLiteral(R"(time=(\d+):(\d+):(\d+)\.(\d+))"));
    return re;
}

const QRegularExpression& BundledBinaryRunner::_speedRe()
{
    static const QRegularExpression re(QStringLiteral(R"(speed=\s*([0-9.]+)x)"));
    return re;
}

const QRegularExpression& BundledBinaryRunner::_durRe()
{
    static const QRegularExpression re(QStringLiteral(R"(Duration:\s*(\d+):(\d+):(\d+)\.(\d+))"));
    return re;
}

QMap<QString, QString> BundledBinaryRunner::environmentFor(const std::optional<QString>& path)
{
    QMap<QString, QString> env;
    if (path) {
        env.insert(QStringLiteral("FONTCONFIG_FILE"), *path);
    }
    return env;
}

std::optional<Duration> BundledBinaryRunner::parseClock(const QRegularExpression& regex, QStringView text)
{
    const QRegularExpressionMatch m = regex.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    QString fraction = m.captured(4);
    while (fraction.size() < 2) {
        fraction += QLatin1Char('0');
    }
    const qint64 hours = m.capturedView(1).toLongLong();
    const qint64 minutes = m.capturedView(2).toLongLong();
    const qint64 seconds = m.capturedView(3).toLongLong();
    const qint64 hundredths = QStringView(fraction).left(2).toLongLong();
    return Duration(hours * 3'600'000'000LL + minutes * 60'000'000LL + seconds * 1'000'000LL + hundredths * 10'000LL);
}

void BundledBinaryRunner::_ensureBinary() const
{
    const QFileInfo info(_binaryPath);
    if (_binaryPath.isEmpty() || !info.isAbsolute() || !info.isFile()) {
        throw ExportException(ExportErrorCode::ffmpegMissing, QStringLiteral("Bundled FFmpeg not found"), _binaryPath);
    }
}

qint64 BundledBinaryRunner::runningProcessId() const
{
    return _run && _run->process ? _run->process->processId() : 0;
}

void BundledBinaryRunner::run(const QStringList& arguments, TimeCallback onTime, Completion<FfmpegRunResult> done,
                              LineCallback onLine)
{
    try {
        _ensureBinary();
        if (_run) {
            throw std::logic_error("FFmpeg is already running");
        }
    } catch (...) {
        logCaughtException(QStringLiteral("BundledBinaryRunner::run"));
        completeLater(this, std::move(done), Outcome<FfmpegRunResult>::failure(std::current_exception()));
        return;
    }

    _run = std::make_unique<Run>();
    _run->onTime = std::move(onTime);
    _run->onLine = std::move(onLine);
    _run->done = std::move(done);

    auto* process = new QProcess(this);
    _run->process = process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QMap<QString, QString> extra = environmentFor(_fontConfig);
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        env.insert(it.key(), it.value());
    }
    process->setProcessEnvironment(env);
    process->setProgram(_binaryPath);
    process->setArguments(arguments);
    dieWithParent(process);
    // FFmpeg's standard output is not used; its standard input must not wait on us.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::SeparateChannels);

    connect(process, &QProcess::readyReadStandardError, this, &BundledBinaryRunner::_readStandardError);
    connect(process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus status) { _finish(exitCode, status == QProcess::NormalExit); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            _failStart(process->errorString());
        }
    });
    process->start(QIODevice::ReadOnly);
}

void BundledBinaryRunner::cancel()
{
    if (_run && _run->process && _run->process->state() != QProcess::NotRunning) {
        _run->cancelled = true;
        QProcess* process = _run->process;
        process->terminate(); // SIGTERM: FFmpeg finishes the file and exits
        // FFmpeg can take long to get there (a slow filter, a stalled write): it is
        // killed when it has not stopped in time. The timer goes with the process.
        QTimer::singleShot(kStopGraceMs, process, [process] {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
            }
        });
    }
}

void BundledBinaryRunner::_readStandardError()
{
    if (!_run || !_run->process) {
        return;
    }
    _consume(_run->process->readAllStandardError(), false);
}

void BundledBinaryRunner::_consume(const QByteArray& bytes, bool atEnd)
{
    // Lines end at "\n", "\r\n" or a lone "\r". A line ending in "\r" is handled at
    // once (FFmpeg rewrites its progress line that way); a "\n" right after it is
    // then skipped, even when it arrives with the next read.
    for (const char c : bytes) {
        if (!_run) {
            return;
        }
        if (_run->skipLineFeed) {
            _run->skipLineFeed = false;
            if (c == '\n') {
                continue;
            }
        }
        if (c == '\n' || c == '\r') {
            const QByteArray line = std::exchange(_run->pending, {});
            _run->skipLineFeed = c == '\r';
            _handleLine(line);
        } else {
            _run->pending.append(c);
        }
    }
    if (atEnd && _run && !_run->pending.isEmpty()) {
        _handleLine(std::exchange(_run->pending, {}));
    }
}

void BundledBinaryRunner::_handleLine(const QByteArray& bytes)
{
    // FFmpeg copies text from the input (metadata such as titles) into its report
    // byte for byte, so a perfectly playable video can make it print bytes that are
    // not UTF-8. Such bytes become U+FFFD; failing the run for them would make the
    // video impossible to export.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString line = decoder(bytes);
    _run->log += line;
    _run->log += QLatin1Char('\n');
    if (_run->onLine) {
        _run->onLine(line);
    }
    if (!_run || !_run->onTime) {
        return;
    }
    const std::optional<Duration> time = parseClock(_timeRe(), line);
    if (!time) {
        return;
    }
    double speed = 0;
    const QRegularExpressionMatch m = _speedRe().match(line);
    if (m.hasMatch()) {
        bool ok = false;
        const double value = m.captured(1).toDouble(&ok);
        speed = ok ? value : 0;
    }
    _run->onTime(*time, speed);
}

void BundledBinaryRunner::_finish(int exitCode, bool normalExit)
{
    if (!_run) {
        return;
    }
    _consume(_run->process->readAllStandardError(), true);
    if (!_run) {
        return;
    }
    std::unique_ptr<Run> run = std::move(_run);
    run->process->deleteLater();
    run->process = nullptr;
    FfmpegRunResult result;
    result.ok = normalExit && exitCode == 0;
    result.cancelled = run->cancelled;
    result.log = std::move(run->log);
    run->done(Outcome<FfmpegRunResult>::success(std::move(result)));
}

void BundledBinaryRunner::_failStart(const QString& reason)
{
    if (!_run) {
        return;
    }
    std::unique_ptr<Run> run = std::move(_run);
    run->process->deleteLater();
    run->done(Outcome<FfmpegRunResult>::failure(
        std::make_exception_ptr(std::runtime_error(("Could not start FFmpeg: " + reason).toStdString()))));
}

void BundledBinaryRunner::probeDuration(const QString& videoPath, std::function<void(std::optional<Duration>)> done)
{
    try {
        _ensureBinary();
    } catch (const ExportException&) {
        QTimer::singleShot(0, this, [done = std::move(done)]() { done(std::nullopt); });
        return;
    }
    auto* process = new QProcess(this);
    process->setProgram(_binaryPath);
    process->setArguments({QStringLiteral("-hide_banner"), QStringLiteral("-i"), videoPath});
    dieWithParent(process);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardInputFile(QProcess::nullDevice());
    auto finished = std::make_shared<bool>(false);
    auto complete = [process, done, finished](std::optional<Duration> value) {
        if (*finished) {
            return;
        }
        *finished = true;
        process->deleteLater();
        done(value);
    };
    connect(process, &QProcess::finished, this, [process, complete]() {
        complete(parseClock(_durRe(), QString::fromUtf8(process->readAllStandardError())));
    });
    connect(process, &QProcess::errorOccurred, this, [complete](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            complete(std::nullopt);
        }
    });
    process->start(QIODevice::ReadOnly);
}

} // namespace lirenna
