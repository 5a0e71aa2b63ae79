/*
 * Builds the media that the speech and sync tests read. The spoken film turns each event of the
 * harbour subtitle file into an espeak-ng WAV and delays it to its start time. FFmpeg mixes those
 * clips over faint pink noise and muxes the result with a testsrc picture. Background films are
 * single-source tracks under the same picture. Function-local statics make the film and its speech
 * reading run once per test program, and harbourSpeech builds the film first through
 * spokenHarbourFilm. All files go into one shared films folder under tempDir.
 */
#include "spoken_track.h"

#include "ass/subtitle_import.h"
#include "test_support.h"
#include "waveform/waveform_extractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace lirenna::test {

namespace {

QString filmDir()
{
    const QString dir = QDir(tempDir()).filePath(QStringLiteral("films"));
    QDir().mkpath(dir);
    return dir;
}

// Returns false and records a non-fatal test failure, with the program's standard error, when the
// program runs past two minutes, crashes or exits non-zero.
bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// -nostdin, together with the null standard input in run, keeps FFmpeg from reading the terminal;
// -y overwrites files left by an earlier call.
bool runFfmpeg(const QStringList& args)
{
    return run(bundledFfmpeg(),
               QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-nostdin"), QStringLiteral("-y")}
                   + args);
}

// Seconds of sound in a 16-bit WAV file written by espeak-ng.
double wavSeconds(const QString& path)
{
    // Reads the header as a canonical 44-byte WAV with the sample rate at offset 24 and one 16-bit
    // channel: 32'044 bytes at 16000 Hz give (32'044 - 44) / 32'000 = 1 s. An unreadable or short
    // file, or a rate of 0, yields 0.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray bytes = f.readAll();
    if (bytes.size() < 44) {
        return 0;
    }
    const auto rate = qFromLittleEndian<quint32>(bytes.constData() + 24);
    return rate ? double(bytes.size() - 44) / (2.0 * rate) : 0;
}

QStringList pictureInput(double seconds)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=160x90:rate=25:duration=%1").arg(seconds)};
}

QStringList videoOutput(const QString& path)
{
    // -shortest ends the output with its shortest stream, so a picture made longer than the audio
    // is cut to the audio.
    return {QStringLiteral("-c:v"),      QStringLiteral("libx264"),
            QStringLiteral("-preset"),   QStringLiteral("ultrafast"),
            QStringLiteral("-pix_fmt"),  QStringLiteral("yuv420p"),
            QStringLiteral("-c:a"),      QStringLiteral("aac"),
            QStringLiteral("-shortest"), path};
}

SpokenFilm makeHarbourFilm()
{
    SpokenFilm film;
    film.document = readSubtitleFile(dataPath(QStringLiteral("sync/harbour.srt")), false, QStringLiteral("en"));
    // When espeak-ng fails below, the film comes back with its document but an empty videoPath.
    const QString dir = filmDir();
    const auto& events = film.document->events;
    const QStringList voices{QStringLiteral("en-us"), QStringLiteral("en-gb"), QStringLiteral("en-us+f3"),
                             QStringLiteral("en-gb-scotland")};
    QStringList args;
    QStringList filters;
    QString mix;
    double length = 0;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const AssEvent& e = *events[i];
        const QString clip = QDir(dir).filePath(QStringLiteral("line%1.wav").arg(i));
        const double seconds = double((e.end - e.start).count()) / 1e6;
        // Spoken at a pace that fills most of the line, as an actor's line fills its subtitle.
        int wpm = 165;
        // Up to three tries. A clip is kept once it lasts between 80% and 100% of its line; after
        // the third try the last clip is used whatever its length.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!run(QStringLiteral("espeak-ng"),
                     {QStringLiteral("-v"), voices[i % voices.size()], QStringLiteral("-s"), QString::number(wpm),
                      QStringLiteral("-w"), clip, e.text})) {
                return film;
            }
            const double spoken = wavSeconds(clip);
            if (spoken <= seconds && spoken >= 0.8 * seconds) {
                break;
            }
            // Rescales the pace toward 90% of the line: 165 wpm speaking 3 s for a 2 s line gives
            // 165 * 3 / 1.8 = 275 wpm. The result is clamped to 80..450.
            wpm = std::clamp(int(std::lround(wpm * spoken / (0.9 * seconds))), 80, 450);
        }
        args << QStringLiteral("-i") << clip;
        // Event times are in microseconds, and adelay takes milliseconds; all=1 delays every
        // channel. Input 0 is the picture, so the spoken clips are inputs 1..n.
        const auto delayMs = qint64(std::llround(double(e.start.count()) / 1000.0));
        filters << QStringLiteral("[%1:a]aresample=48000,adelay=%2:all=1[a%1]").arg(i + 1).arg(delayMs);
        mix += QStringLiteral("[a%1]").arg(i + 1);
        // The track runs 3 s past the latest line end, so the last line is followed by noise
        // alone.
        length = std::max(length, double(e.end.count()) / 1e6 + 3.0);
    }
    const qsizetype n = events.size();
    filters << QStringLiteral("anoisesrc=color=pink:amplitude=0.01:sample_rate=48000:duration=%1[bg]").arg(length);
    // The noise is the extra (n+1)th input. normalize=0 keeps each input at its own level instead
    // of scaling it by the input count, and duration=longest lets the noise set the length.
    filters << mix + QStringLiteral("[bg]amix=inputs=%1:normalize=0:duration=longest[out]").arg(n + 1);
    film.videoPath = QDir(dir).filePath(QStringLiteral("harbour.mp4"));
    QStringList all = pictureInput(length) + args;
    all << QStringLiteral("-filter_complex") << filters.join(';') << QStringLiteral("-map") << QStringLiteral("0:v")
        << QStringLiteral("-map") << QStringLiteral("[out]");
    runFfmpeg(all + videoOutput(film.videoPath));
    return film;
}

} // namespace

QString bundledFfmpeg()
{
    return QDir(bundleDir()).filePath(QStringLiteral("lib/ffmpeg/ffmpeg"));
}

SpeechActivity readSpeech(const QString& videoPath, const QString& cacheFolder)
{
    WaveformExtractor reader(bundledFfmpeg(), WaveformCache(cacheFolder));
    reader.open(videoPath, true);
    EXPECT_TRUE(waitUntil([&] { return reader.status() != WaveformStatus::reading; }, std::chrono::seconds(60)));
    EXPECT_EQ(reader.status(), WaveformStatus::ready) << reader.errorText().toStdString();
    // A reader without speech results gives an empty SpeechActivity; the expectations above have
    // already reported the failure.
    return reader.speech() ? *reader.speech() : SpeechActivity();
}

const SpeechActivity& harbourSpeech()
{
    // Built on the first call only and kept for the program. It shares the harbour-cache folder
    // across callers.
    static const SpeechActivity speech =
        readSpeech(spokenHarbourFilm().videoPath, QDir(tempDir()).filePath(QStringLiteral("harbour-cache")));
    return speech;
}

const SpokenFilm& spokenHarbourFilm()
{
    static const SpokenFilm film = makeHarbourFilm();
    return film;
}

QString backgroundFilm(const QString& kind, double seconds)
{
    // An existing file of the kind is reused, so a kind is made once per program whatever seconds
    // later callers pass.
    const QString path = QDir(filmDir()).filePath(kind + QStringLiteral(".mp4"));
    if (QFileInfo::exists(path)) {
        return path;
    }
    QString source;
    if (kind == QLatin1String("music")) {
        // Three-note chords on a root that moves every 2.5 s, with a pulse on each beat.
        source = QStringLiteral("aevalsrc='(0.15*sin(2*PI*(110*pow(2\\,mod(floor(t/2.5)*5\\,12)/12))*t)"
                                "+0.1*sin(2*PI*(110*pow(2\\,(mod(floor(t/2.5)*5\\,12)+4)/12))*t)"
                                "+0.1*sin(2*PI*(110*pow(2\\,(mod(floor(t/2.5)*5\\,12)+7)/12))*t))"
                                "*(0.6+0.4*exp(-8*mod(t\\,0.5)))':s=16000:d=%1")
                     .arg(seconds);
    } else if (kind == QLatin1String("noise")) {
        source = QStringLiteral("anoisesrc=color=pink:amplitude=0.3:sample_rate=16000:duration=%1").arg(seconds);
    } else if (kind == QLatin1String("silence")) {
        // anullsrc never ends by itself; atrim bounds it to the requested length.
        source = QStringLiteral("anullsrc=r=16000:cl=mono,atrim=duration=%1").arg(seconds);
    }
    QStringList args = pictureInput(seconds);
    // "none" and any kind not named above leave source empty, which gives a picture with no audio
    // stream.
    if (!source.isEmpty()) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << source
             << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-map") << QStringLiteral("1:a");
    }
    runFfmpeg(args + videoOutput(path));
    return path;
}

} // namespace lirenna::test
