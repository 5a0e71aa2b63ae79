/*
 * Runs the two FFmpeg readers for the open video and turns their output into a frame table and a
 * time-sorted list of shot scores. open bumps a generation counter and clears the old state, then
 * either adopts the cached table (with cached shots, or starting shot detection) or starts the
 * table reader; when the table reader succeeds its table is cached, adopted and shot detection
 * starts. Process output is fed to the listing readers as it arrives; shot candidates are snapped
 * to the nearest table frame, collected in _pendingShots and handed over at most every
 * shotReportMs through a single-shot timer. Because adopting or adding results emits signals whose
 * handlers may call open again, each step rechecks the generation before going on.
 */
#include "frames/video_frame_timing.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>

namespace lirenna {

namespace {

// Only the last 4 KiB of FFmpeg's messages are kept for errorText.
constexpr qsizetype logTailBytes = 4096;
// How long stopProcesses blocks waiting for a killed child to exit.
constexpr int killWaitMs = 3000;

void appendTail(QByteArray& tail, const QByteArray& more)
{
    tail.append(more);
    // Keeps the newest bytes, the end of the log.
    if (tail.size() > logTailBytes)
        tail = tail.right(logTailBytes);
}

// "file:" keeps a name such as "-x.mp4" or "pipe:3" from being read as an option or protocol.
QString inputArgument(const QString& videoPath)
{
    return QStringLiteral("file:") + QFileInfo(videoPath).absoluteFilePath();
}

} // namespace

VideoFrameTiming::VideoFrameTiming(QString binaryPath, QObject* parent)
    : VideoFrameTiming(std::move(binaryPath), FrameTimingCache(), parent)
{
}

VideoFrameTiming::VideoFrameTiming(QString binaryPath, FrameTimingCache cache, QObject* parent)
    : QObject(parent)
    , _binaryPath(std::move(binaryPath))
    , _cache(std::move(cache))
    , _shotTimer(new QTimer(this))
{
    // Single-shot: readShots arms it only when it is not already running and flushShots stops it,
    // so at most one delayed flush is pending.
    _shotTimer->setSingleShot(true);
    connect(_shotTimer, &QTimer::timeout, this, &VideoFrameTiming::flushShots);
}

VideoFrameTiming::~VideoFrameTiming()
{
    stopProcesses();
}

QStringList VideoFrameTiming::tableArguments(const QString& videoPath)
{
    // The first video stream that is not a cover picture, copied packet by packet into
    // FFmpeg's listing of times and flags, with the file's own times; the description
    // of the input on standard error says where the player's clock starts. FFmpeg would
    // write each packet's line to the pipe at once: buffered, the UI thread wakes once
    // per 32 KiB instead of once per frame.
    return {QStringLiteral("-hide_banner"),
            QStringLiteral("-nostdin"),
            QStringLiteral("-nostats"),
            QStringLiteral("-loglevel"),
            QStringLiteral("info"),
            QStringLiteral("-copyts"),
            QStringLiteral("-i"),
            inputArgument(videoPath),
            QStringLiteral("-map"),
            QStringLiteral("0:V:0"),
            QStringLiteral("-c"),
            QStringLiteral("copy"),
            QStringLiteral("-flush_packets"),
            QStringLiteral("0"),
            QStringLiteral("-f"),
            QStringLiteral("framecrc"),
            QStringLiteral("pipe:1")};
}

QStringList VideoFrameTiming::shotArguments(const QString& videoPath)
{
    // Scaled down (the score compares whole pictures; detail does not change it much),
    // times in microseconds, and only frames scoring above the lowest kept score are
    // printed. The filter logs them, so each reaches us as soon as it is found: a
    // file output would hold them back in its buffer. The decoder skips its deblocking
    // filter (about a fifth of the decoding time; the scores barely move).
    const QString filters = QStringLiteral("scale=w='min(%1,iw)':h=-2:flags=fast_bilinear,settb=AVTB,"
                                           "select='gt(scene,%2)',metadata=print")
                                .arg(shotScoreWidth)
                                .arg(lowestKeptScore);
    // repeat+info keeps FFmpeg from folding identical consecutive messages into one, so every
    // candidate line reaches the reader; -an, -sn and -dn leave only the video stream, and the
    // null muxer writes nothing, which is why startShots sends standard output to the null device.
    return {QStringLiteral("-hide_banner"),
            QStringLiteral("-nostdin"),
            QStringLiteral("-nostats"),
            QStringLiteral("-loglevel"),
            QStringLiteral("repeat+info"),
            QStringLiteral("-copyts"),
            QStringLiteral("-skip_loop_filter"),
            QStringLiteral("all"),
            QStringLiteral("-i"),
            inputArgument(videoPath),
            QStringLiteral("-map"),
            QStringLiteral("0:V:0"),
            QStringLiteral("-an"),
            QStringLiteral("-sn"),
            QStringLiteral("-dn"),
            QStringLiteral("-vf"),
            filters,
            QStringLiteral("-f"),
            QStringLiteral("null"),
            QStringLiteral("-")};
}

void VideoFrameTiming::open(const QString& videoPath)
{
    stopProcesses();
    _pendingShots.clear();
    // Bumped before reset emits its signals: a handler that opens another video bumps it again,
    // and this call then stops.
    ++_generation;
    const quint64 generation = _generation;
    _errorText.clear();
    _key.clear();
    reset(videoPath);
    // Rechecked because reset's signals may have led to another open.
    if (videoPath.isEmpty() || generation != _generation)
        return;
    const auto key = FrameTimingCache::keyFor(videoPath);
    if (!key) {
        _errorText = QStringLiteral("cannot read ") + videoPath;
        setStatus(FrameTimingStatus::failed);
        return;
    }
    _key = *key;
    // A cached table skips the table reader entirely; cached shots then skip detection as well.
    if (auto table = _cache.loadTable(_key)) {
        adoptTable(std::move(*table));
        if (generation != _generation)
            return;
        if (auto shots = _cache.loadShots(_key)) {
            addShotScores(*shots);
            // setShotsComplete runs only if no handler of addShotScores' signal opened another
            // video.
            if (generation == _generation)
                setShotsComplete(true);
            return;
        }
        // The table came from the cache but the shots did not, so only detection runs.
        startShots();
        return;
    }
    startTable();
}

void VideoFrameTiming::cancel()
{
    // Read before stopProcesses clears the pointer; partial packets of an unfinished table are
    // dropped and the status goes back to idle.
    const bool wasReading = _tableProcess != nullptr;
    stopProcesses();
    if (wasReading) {
        _packets = FramePacketReader();
        setStatus(FrameTimingStatus::idle);
        return;
    }
    flushShots(); // what was found stays
}

qint64 VideoFrameTiming::shotProcessId() const
{
    // 0 when no detection runs.
    return _shotProcess ? _shotProcess->processId() : 0;
}

QProcess* VideoFrameTiming::startProcess(const QStringList& arguments, int niceness)
{
    // Parented to this object, so it is deleted with it if not earlier.
    auto* process = new QProcess(this);
    process->setProgram(_binaryPath);
    process->setArguments(arguments);
    // Nothing is written to FFmpeg's input; together with -nostdin it never waits on a terminal.
    process->setStandardInputFile(QProcess::nullDevice());
    // Runs in the child between fork and exec: the reading yields to the program and playback.
    process->setChildProcessModifier([niceness] { setpriority(PRIO_PROCESS, 0, niceness); });
    // Counted at creation, before the process is started.
    ++_starts;
    return process;
}

void VideoFrameTiming::stopProcesses()
{
    // Stops a delayed report; cancel flushes afterwards and open clears the pending list.
    _shotTimer->stop();
    for (QProcess** slot : {&_tableProcess, &_shotProcess}) {
        // The member is cleared first, so a finished handler that still runs finds null and
        // returns early.
        QProcess* process = std::exchange(*slot, nullptr);
        if (!process)
            continue;
        // Disconnected before kill so the finished and errorOccurred signals the kill causes do
        // not reach tableFinished or shotsFinished.
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(killWaitMs);
        }
        process->deleteLater();
    }
}

void VideoFrameTiming::startTable()
{
    // Every per-run reader is reset so nothing from an earlier run mixes into this one.
    _packets = FramePacketReader();
    _tableLog.clear();
    _tableLogLines = LineSplitter();
    _tableHeader = FfmpegInputHeader();
    QProcess* process = startProcess(tableArguments(_videoPath), tableNiceness);
    _tableProcess = process;
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this, process] { _packets.feed(process->readAllStandardOutput()); });
    connect(process, &QProcess::readyReadStandardError, this, [this, process] { readTableLog(process); });
    connect(process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        tableFinished(status == QProcess::NormalExit && code == 0);
    });
    // A process that fails to start emits no finished signal, so failure is reported here; a
    // second call to tableFinished returns at once.
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            tableFinished(false);
    });
    process->start(QIODevice::ReadOnly);
}

void VideoFrameTiming::tableFinished(bool ok)
{
    QProcess* process = std::exchange(_tableProcess, nullptr);
    if (!process)
        return;
    process->disconnect(this);
    // Drains what is still buffered and ends unterminated last lines before the result is judged.
    _packets.feed(process->readAllStandardOutput());
    _packets.finish();
    readTableLog(process);
    _tableLogLines.finish([this](QByteArrayView line) { readTableLogLine(line); });
    if (process->error() == QProcess::FailedToStart)
        appendTail(_tableLog, QByteArrayLiteral("FFmpeg did not start: ") + process->errorString().toUtf8());
    process->deleteLater();
    // A clean exit with no usable packets is also a failure.
    if (!ok || _packets.packetCount() == 0) {
        _packets = FramePacketReader();
        _errorText = QString::fromUtf8(_tableLog).trimmed();
        if (_errorText.isEmpty())
            _errorText = QStringLiteral("no video frames in ") + _videoPath;
        setStatus(FrameTimingStatus::failed);
        return;
    }
    // Times are shifted by playerOrigin: 0 for the MP4/QuickTime family, otherwise the file's
    // start time.
    FrameTable table = _packets.table(_tableHeader.playerOrigin());
    _packets = FramePacketReader();
    _cache.storeTable(_key, table);
    const quint64 generation = _generation;
    adoptTable(std::move(table));
    // adoptTable's signals may have opened another video, cancelled or started detection, so shots
    // start only if none of these happened.
    if (generation == _generation && _status == FrameTimingStatus::ready && !_shotProcess)
        startShots();
}

void VideoFrameTiming::readTableLog(QProcess* process)
{
    _tableLogLines.feed(process->readAllStandardError(), [this](QByteArrayView line) { readTableLogLine(line); });
}

void VideoFrameTiming::readTableLogLine(QByteArrayView line)
{
    // Lines go to the header until it has seen both of its lines; everything else goes to the
    // error log tail.
    if (!_tableHeader.complete() && _tableHeader.readLine(line))
        return;
    appendTail(_tableLog, line.toByteArray() + '\n');
}

void VideoFrameTiming::startShots()
{
    _scenes = SceneScoreReader();
    QProcess* process = startProcess(shotArguments(_videoPath), shotNiceness);
    _shotProcess = process;
    process->setStandardOutputFile(QProcess::nullDevice());
    // The metadata filter writes candidates to the log, so they arrive on standard error.
    connect(process, &QProcess::readyReadStandardError, this, &VideoFrameTiming::readShots);
    connect(process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        shotsFinished(status == QProcess::NormalExit && code == 0);
    });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            shotsFinished(false);
    });
    // Measures time since the last report, so the first batch can be delivered at once.
    _sinceShotReport.start();
    process->start(QIODevice::ReadOnly);
}

void VideoFrameTiming::readShots()
{
    // Output can still arrive after the process was detached by stopProcesses.
    if (!_shotProcess)
        return;
    _scenes.feed(_shotProcess->readAllStandardError());
    std::vector<ShotScore> found = _scenes.takeScores();
    if (found.empty())
        return;
    for (ShotScore& s : found) {
        // Snaps each candidate to the time of the table frame nearest to it, so scores line up
        // with frame times.
        if (_table)
            s.time = _table->frameTime(_table->nearestFrame(s.time));
        _pendingShots.push_back(s);
    }
    // Reports now if 250 ms have passed since the last report; otherwise arms the timer for the
    // rest, e.g. 150 ms after 100 ms have passed.
    const qint64 elapsed = _sinceShotReport.elapsed();
    if (elapsed >= shotReportMs)
        flushShots();
    else if (!_shotTimer->isActive())
        _shotTimer->start(static_cast<int>(shotReportMs - elapsed));
}

void VideoFrameTiming::flushShots()
{
    _shotTimer->stop();
    // The clock restarts even when nothing is pending, so the next batch waits a full interval.
    _sinceShotReport.restart();
    if (_pendingShots.empty())
        return;
    // The list is taken before addShotScores emits, so a handler that re-enters sees an empty
    // pending list.
    const std::vector<ShotScore> batch = std::exchange(_pendingShots, {});
    addShotScores(batch);
}

void VideoFrameTiming::shotsFinished(bool ok)
{
    QProcess* process = std::exchange(_shotProcess, nullptr);
    if (!process)
        return;
    process->disconnect(this);
    _scenes.feed(process->readAllStandardError());
    _scenes.finish();
    // Candidates completed by the final output are snapped the same way as in readShots.
    for (ShotScore s : _scenes.takeScores()) {
        if (_table)
            s.time = _table->frameTime(_table->nearestFrame(s.time));
        _pendingShots.push_back(s);
    }
    if (!ok) {
        // On failure the error is the log tail, or the start error when FFmpeg never ran.
        _errorText = QString::fromUtf8(_scenes.logTail()).trimmed();
        if (process->error() == QProcess::FailedToStart)
            _errorText = QStringLiteral("FFmpeg did not start: ") + process->errorString();
    }
    process->deleteLater();
    const quint64 generation = _generation;
    flushShots();
    if (generation != _generation)
        return;
    if (!ok) {
        // Nothing more will come: whoever shows the search in progress must hear that it ended.
        Q_EMIT shotsChanged();
        return;
    }
    // Only a run that exits cleanly is cached and marked complete.
    _cache.storeShots(_key, _shots);
    setShotsComplete(true);
}

std::vector<Duration> VideoFrameTiming::shotChanges(double threshold) const
{
    std::vector<Duration> out;
    for (const ShotScore& s : _shots) {
        // The threshold is inclusive; _shots is time-sorted, so the result is too.
        if (s.score >= threshold)
            out.push_back(s.time);
    }
    return out;
}

void VideoFrameTiming::adoptTable(FrameTable table)
{
    _table = std::make_unique<const FrameTable>(std::move(table));
    // tableChanged comes before the status change, so a statusChanged handler already sees the new
    // table.
    Q_EMIT tableChanged();
    setStatus(FrameTimingStatus::ready);
}

void VideoFrameTiming::addShotScores(const std::vector<ShotScore>& scores)
{
    if (scores.empty())
        return;
    for (const ShotScore& s : scores) {
        // Scores below lowestKeptScore are dropped, even from the cache or tests.
        if (s.score < lowestKeptScore)
            continue;
        // Binary insertion keeps _shots sorted by time; a candidate snapped onto an existing time
        // replaces the earlier score there.
        auto at = std::lower_bound(_shots.begin(), _shots.end(), s.time,
                                   [](const ShotScore& a, Duration t) { return a.time < t; });
        if (at != _shots.end() && at->time == s.time)
            *at = s;
        else
            _shots.insert(at, s);
    }
    Q_EMIT shotsChanged();
}

void VideoFrameTiming::setShotsComplete(bool complete)
{
    // Emits only on a real change, so repeated calls stay quiet.
    if (_shotsComplete == complete)
        return;
    _shotsComplete = complete;
    Q_EMIT shotsChanged();
}

void VideoFrameTiming::setStatus(FrameTimingStatus status)
{
    if (_status == status)
        return;
    _status = status;
    Q_EMIT statusChanged(status);
}

void VideoFrameTiming::reset(const QString& videoPath)
{
    _videoPath = videoPath;
    // Captured before clearing so signals go out only when something visible was cleared.
    const bool hadTable = _table != nullptr;
    const bool hadShots = !_shots.empty() || _shotsComplete;
    _table.reset();
    _shots.clear();
    _shotsComplete = false;
    if (hadTable)
        Q_EMIT tableChanged();
    if (hadShots)
        Q_EMIT shotsChanged();
    // A non-empty path starts out reading; open sets failed or ready later.
    setStatus(videoPath.isEmpty() ? FrameTimingStatus::idle : FrameTimingStatus::reading);
}

} // namespace lirenna
