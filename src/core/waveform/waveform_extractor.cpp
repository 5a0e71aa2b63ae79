/*
 * Turns a video's first audio track into waveform peaks and speech activity, from the cache or
 * from an FFmpeg child process. open computes the cache key and serves a cached result at once;
 * otherwise _start launches FFmpeg. Its 16-bit samples arrive in _readOutput and feed both the
 * peaks and the speech detector, while _readError keeps the end of its error output. _finished
 * stores a successful result in the cache or sets noAudio or failed. _process, _peaks and
 * _detector are all set while a read runs, and _stopProcess detaches the process first so it sends
 * nothing afterwards.
 */
#include "waveform/waveform_extractor.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <cstring>
#include <vector>

namespace lirenna {

namespace {

// Only the last 4 KiB of FFmpeg's error output are kept for errorText.
constexpr qsizetype errorTailBytes = 4096;
constexpr int reportEveryMs = 50;

} // namespace

WaveformExtractor::WaveformExtractor(QString binaryPath, WaveformCache cache, QObject* parent)
    : QObject(parent)
    , _binaryPath(std::move(binaryPath))
    , _cache(std::move(cache))
{
}

WaveformExtractor::~WaveformExtractor()
{
    // Kills and reaps a running FFmpeg so it does not outlive the extractor.
    _stopProcess();
}

// The aresample filter with first_pts=0 pads a delayed audio start with silence, so sample 0 lies
// at the video's time 0. The output is raw mono s16le at WaveformPeaks::sampleRate on standard
// output.
QStringList WaveformExtractor::arguments(const QString& videoPath)
{
    // "file:" keeps a name such as "-x.mp4" or "pipe:3" from being read as an option or protocol.
    return {QStringLiteral("-hide_banner"),
            QStringLiteral("-nostdin"),
            QStringLiteral("-nostats"),
            QStringLiteral("-loglevel"),
            QStringLiteral("error"),
            QStringLiteral("-i"),
            QStringLiteral("file:") + QFileInfo(videoPath).absoluteFilePath(),
            QStringLiteral("-map"),
            QStringLiteral("0:a:%1").arg(audioStream),
            QStringLiteral("-vn"),
            QStringLiteral("-sn"),
            QStringLiteral("-dn"),
            QStringLiteral("-af"),
            QStringLiteral("aresample=async=1:first_pts=0"),
            QStringLiteral("-ac"),
            QStringLiteral("1"),
            QStringLiteral("-ar"),
            QString::number(WaveformPeaks::sampleRate),
            QStringLiteral("-c:a"),
            QStringLiteral("pcm_s16le"),
            QStringLiteral("-f"),
            QStringLiteral("s16le"),
            QStringLiteral("pipe:1")};
}

qint64 WaveformExtractor::processId() const
{
    // 0 when no FFmpeg is running.
    return _process ? _process->processId() : 0;
}

const SpeechActivity* WaveformExtractor::speech() const
{
    // A finished or cached activity comes first; while reading, the detector's growing one is
    // shown.
    if (_speech) {
        return _speech.get();
    }
    return _detector ? &_detector->activity() : nullptr;
}

void WaveformExtractor::open(const QString& videoPath, bool needSpeech)
{
    // Stopping first detaches the old process, so its late output cannot reach the peaks built for
    // the new video.
    _stopProcess();
    _videoPath = videoPath;
    _peaks.reset();
    _detector.reset();
    _speech.reset();
    _fromCache = false;
    _errorText.clear();
    if (videoPath.isEmpty()) {
        _setStatus(WaveformStatus::idle);
        Q_EMIT peaksChanged();
        return;
    }
    const auto key = WaveformCache::keyFor(videoPath, audioStream);
    if (!key) {
        _errorText = QStringLiteral("cannot read ") + videoPath;
        _setStatus(WaveformStatus::failed);
        Q_EMIT peaksChanged();
        return;
    }
    _key = *key;
    auto speech = _cache.loadSpeech(_key);
    // Peaks are loaded only if speech was found or is not needed. With needSpeech and no cached
    // speech, nothing is served and both are read again. Without needSpeech, cached peaks are
    // served even when speech is absent.
    auto cached = speech || !needSpeech ? _cache.load(_key) : std::nullopt;
    if (cached) {
        _peaks = std::make_unique<WaveformPeaks>(std::move(*cached));
        if (speech) {
            _speech = std::make_unique<SpeechActivity>(std::move(*speech));
        }
        _fromCache = true;
        _setStatus(WaveformStatus::ready);
        Q_EMIT peaksChanged();
        return;
    }
    _start();
}

void WaveformExtractor::_start()
{
    _peaks = std::make_unique<WaveformPeaks>();
    _detector = std::make_unique<SpeechDetector>();
    _oddByte.clear();
    _errorTail.clear();
    auto* process = new QProcess(this);
    _process = process;
    process->setProgram(_binaryPath);
    process->setArguments(arguments(_videoPath));
    // Together with -nostdin, FFmpeg cannot wait on or read from the program's input.
    process->setStandardInputFile(QProcess::nullDevice());
    // Runs in the child between fork and exec: the reading yields to the program and playback.
    process->setChildProcessModifier([] { setpriority(PRIO_PROCESS, 0, childNiceness); });
    connect(process, &QProcess::readyReadStandardOutput, this, &WaveformExtractor::_readOutput);
    connect(process, &QProcess::readyReadStandardError, this, &WaveformExtractor::_readError);
    // A killed or crashed FFmpeg ends with normalExit false and so counts as failed.
    connect(process, &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) { _finished(code, status == QProcess::NormalExit); });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only FailedToStart is handled here: no finished signal follows it. Other errors end in
        // _finished.
        if (error == QProcess::FailedToStart) {
            _errorText = QStringLiteral("FFmpeg did not start: ") + _process->errorString();
            _stopProcess(); // deletes the process later: this runs inside its signal
            _peaks.reset();
            _detector.reset();
            _setStatus(WaveformStatus::failed);
            Q_EMIT peaksChanged();
        }
    });
    ++_starts;
    _sinceReport.start();
    _setStatus(WaveformStatus::reading);
    Q_EMIT peaksChanged();
    // Started only after every signal is connected, so no early output or error is missed.
    process->start(QIODevice::ReadOnly);
}

void WaveformExtractor::_readOutput()
{
    if (!_process || !_peaks) {
        return;
    }
    QByteArray bytes = _process->readAllStandardOutput();
    // Output can split a sample between chunks. With 5 bytes, two samples go in and one byte
    // waits. If 3 bytes follow, the 4 bytes together make two more samples.
    if (!_oddByte.isEmpty()) {
        bytes.prepend(_oddByte);
        _oddByte.clear();
    }
    if (bytes.size() % 2 != 0) {
        _oddByte = bytes.right(1);
        bytes.chop(1);
    }
    const auto count = static_cast<std::size_t>(bytes.size() / 2);
    if (count == 0) {
        return;
    }
    // s16le on a little-endian machine: the bytes are the samples.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    std::vector<qint16> samples(count);
    std::memcpy(samples.data(), bytes.constData(), count * 2);
    _peaks->append(samples.data(), count);
    _detector->append(samples.data(), count);
    // Listeners are told at most every 50 ms while reading; _finished always sends the last
    // notice.
    if (_sinceReport.elapsed() >= reportEveryMs) {
        _sinceReport.restart();
        Q_EMIT peaksChanged();
    }
}

void WaveformExtractor::_readError()
{
    if (!_process) {
        return;
    }
    _errorTail += _process->readAllStandardError();
    if (_errorTail.size() > errorTailBytes) {
        // right() keeps the newest bytes, where FFmpeg's final error lines are.
        _errorTail = _errorTail.right(errorTailBytes);
    }
}

void WaveformExtractor::_finished(int exitCode, bool normalExit)
{
    // Output still buffered when the process ends is read before the process is released.
    _readOutput();
    _readError();
    // deleteLater, because this runs inside one of the process's signals.
    _process->deleteLater();
    _process = nullptr;
    _errorText = QString::fromUtf8(_errorTail).trimmed();
    // An exit code of 0 with no samples counts as a failure. A failed cache write is ignored: the
    // waveform is still ready in memory.
    if (normalExit && exitCode == 0 && _peaks->samplesRead() > 0) {
        _peaks->finish();
        _cache.store(_key, *_peaks);
        _detector->finish();
        // Speech is kept and cached only when the detector judges its activity valid; otherwise
        // speech() is null and a later open with needSpeech reads again.
        if (_detector->isValid()) {
            _speech = std::make_unique<SpeechActivity>(_detector->takeActivity());
            _cache.storeSpeech(_key, *_speech);
        }
        _detector.reset();
        _setStatus(WaveformStatus::ready);
    } else {
        _peaks.reset();
        _detector.reset();
        // FFmpeg reports a missing stream as a map that matches nothing.
        const bool noStream = normalExit && _errorTail.contains("matches no streams");
        _setStatus(noStream ? WaveformStatus::noAudio : WaveformStatus::failed);
    }
    Q_EMIT peaksChanged();
}

void WaveformExtractor::cancel()
{
    // Without a running read nothing changes, so cancelling after ready keeps the peaks.
    if (!_process) {
        return;
    }
    _stopProcess();
    _peaks.reset();
    _detector.reset();
    _setStatus(WaveformStatus::cancelled);
    Q_EMIT peaksChanged();
}

void WaveformExtractor::_stopProcess()
{
    if (!_process) {
        return;
    }
    QProcess* process = _process;
    _process = nullptr;
    // Disconnecting before the kill keeps the finished signal from reaching _finished, which needs
    // _process. waitForFinished can block the calling thread for up to 3 s.
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(3000);
    }
    process->deleteLater();
}

void WaveformExtractor::_setStatus(WaveformStatus status)
{
    // statusChanged fires only on a real change; peaksChanged is sent by the callers either way.
    if (_status == status) {
        return;
    }
    _status = status;
    Q_EMIT statusChanged(status);
}

} // namespace lirenna
