#pragma once

// Small clips made with the bundled FFmpeg for the frame timing tests, and a way to
// wait for a VideoFrameTiming.

#include "frames/video_frame_timing.h"

#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace lirenna::test {

inline QString ffmpeg()
{
    return QDir(bundleDir()).filePath(QStringLiteral("lib/ffmpeg/ffmpeg"));
}

// Runs FFmpeg to completion; returns its standard error (or output when asked).
inline QByteArray runFfmpeg(const QStringList& args, bool wantOutput = false)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(ffmpeg(),
            QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-y")} + args);
    p.waitForFinished(300000);
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    return wantOutput ? p.readAllStandardOutput() : err;
}

inline QString clipPath(const QString& name)
{
    const QString dir = QDir(tempDir()).filePath(QStringLiteral("frame clips"));
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

// Encodes a lavfi source with libx264's defaults (so with B-frames) into path, once.
// startSeconds shifts the container's times, so the file does not start at 0.
inline QString encodeClip(const QString& name, const QString& source, double startSeconds = 0,
                          const QStringList& extra = {})
{
    const QString path = clipPath(name);
    if (QFileInfo::exists(path))
        return path;
    QStringList args{QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                     QStringLiteral("lavfi"),     QStringLiteral("-i"),    source};
    args << extra << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-pix_fmt")
         << QStringLiteral("yuv420p");
    if (startSeconds != 0)
        args << QStringLiteral("-output_ts_offset") << QString::number(startSeconds);
    args << path;
    runFfmpeg(args);
    return path;
}

// The times (µs, from the file's start as FFmpeg's decoder hands them to filters) and
// key flags of every decoded frame, in display order.
struct DecodedFrame {
    qint64 us = 0;
    bool key = false;
};

inline std::vector<DecodedFrame> decodedFrames(const QString& video)
{
    const QByteArray log = runFfmpeg({QStringLiteral("-loglevel"), QStringLiteral("info"), QStringLiteral("-i"), video,
                                      QStringLiteral("-map"), QStringLiteral("0:V:0"), QStringLiteral("-vf"),
                                      QStringLiteral("settb=AVTB,showinfo"), QStringLiteral("-f"),
                                      QStringLiteral("null"), QStringLiteral("-")});
    std::vector<DecodedFrame> frames;
    for (const QByteArray& line : log.split('\n')) {
        const qsizetype at = line.indexOf(" pts:");
        if (!line.contains("Parsed_showinfo") || at < 0 || !line.contains(" n:"))
            continue;
        const QByteArray rest = line.mid(at + 5).trimmed();
        frames.push_back({rest.left(rest.indexOf(' ')).toLongLong(), line.contains("iskey:1")});
    }
    return frames;
}

// Waits until the table is read and shot detection has ended (or reading failed).
inline void settle(VideoFrameTiming& timing)
{
    ASSERT_TRUE(waitUntil(
        [&] {
        return timing.status() == FrameTimingStatus::failed
            || (timing.status() == FrameTimingStatus::ready && !timing.shotsRunning());
        },
        std::chrono::seconds(120)))
        << timing.errorText().toStdString();
}

inline void openAndSettle(VideoFrameTiming& timing, const QString& video)
{
    timing.open(video);
    settle(timing);
}

} // namespace lirenna::test
