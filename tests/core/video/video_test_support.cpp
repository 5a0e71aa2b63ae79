/*
 * Helpers for video tests that drive a bundled FFmpeg binary through QProcess. runFfmpeg is the
 * call the other FFmpeg helpers build on: it runs the binary with the given arguments and hands
 * back its exit code and stderr. Generated files (test clips, a fontconfig file, scripts,
 * extracted frames) go under tempDir(). Clips and the font config are reused whenever the file
 * already exists, so their contents depend on the call that first created them. grayFrame extracts
 * one frame as raw 8-bit gray bytes so tests can compare pictures byte by byte.
 */
#include "video_test_support.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace lirenna::test {

QString ffmpegPath()
{
    return QDir(bundleDir()).filePath(QStringLiteral("lib/ffmpeg/ffmpeg"));
}

int runFfmpeg(const QStringList& args, QString* log)
{
    QProcess p;
    // Input comes from the null device so FFmpeg cannot block reading it, and stdout is discarded;
    // only stderr, where FFmpeg writes its log, is kept.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(ffmpegPath(), args);
    // Waits at most 120 s for FFmpeg to finish.
    p.waitForFinished(120000);
    if (log) {
        *log = QString::fromUtf8(p.readAllStandardError());
    }
    // A crash is reported as -1 so it cannot be mistaken for an ordinary exit code.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString testClip(const QString& name, double seconds, const QString& size)
{
    const QString path = QDir(tempDir()).filePath(QStringLiteral("clips/") + name);
    // Clips are cached by name only: a later call with the same name but other seconds or size
    // returns the first file unchanged.
    if (QFileInfo::exists(path)) {
        return path;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString dur = QString::number(seconds);
    // Builds a 25 fps test pattern of the given size and a 440 Hz tone of the same length, encoded
    // as H.264 and AAC; -shortest stops at the shorter stream.
    const int rc =
        runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                   QStringLiteral("error"),        QStringLiteral("-y"),
                   QStringLiteral("-f"),           QStringLiteral("lavfi"),
                   QStringLiteral("-i"),           QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size, dur),
                   QStringLiteral("-f"),           QStringLiteral("lavfi"),
                   QStringLiteral("-i"),           QStringLiteral("sine=frequency=440:duration=%1").arg(dur),
                   QStringLiteral("-c:v"),         QStringLiteral("libx264"),
                   QStringLiteral("-preset"),      QStringLiteral("ultrafast"),
                   QStringLiteral("-pix_fmt"),     QStringLiteral("yuv420p"),
                   QStringLiteral("-c:a"),         QStringLiteral("aac"),
                   QStringLiteral("-shortest"),    path});
    if (rc != 0) {
        // qFatal aborts the whole run instead of returning the path of a clip that does not exist.
        qFatal("could not generate the test clip %s", qPrintable(name));
    }
    return path;
}

QString testFontConfig()
{
    const QString path = QDir(tempDir()).filePath(QStringLiteral("fonts/fonts.conf"));
    // Cached like the clips, so the fonts and cache folders written the first time stay in use.
    if (QFileInfo::exists(path)) {
        return path;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString fonts = QDir(bundleDir()).filePath(QStringLiteral("data/assets/subtitle_fonts"));
    const QString cache = QDir(tempDir()).filePath(QStringLiteral("fonts/cache"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The config lists a single font folder, the bundled subtitle fonts, and keeps fontconfig's
    // cache inside the temp folder.
    f.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                           "  <dir>%1</dir>\n  <cachedir>%2</cachedir>\n</fontconfig>\n")
                .arg(fonts, cache)
                .toUtf8());
    return path;
}

void writeTestAss(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // A 160x90 script with one Default style in Arimo at size 36 and a single HELLO line shown
    // from 0 to 10 s.
    f.write("[Script Info]\nScriptType: v4.00+\nPlayResX: 160\nPlayResY: 90\n\n"
            "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
            "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
            "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
            "Style: Default,Arimo,36,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,1,2,0,2,"
            "5,5,4,1\n\n"
            "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
            "Dialogue: 0,0:00:00.00,0:00:10.00,Default,,0,0,0,,HELLO\n");
}

QByteArray grayFrame(const QString& video, double second, int width, int height)
{
    const QString out = QDir(tempDir()).filePath(QStringLiteral("frame.gray"));
    // Putting -ss before -i seeks the input; one frame is written as rawvideo gray, one byte per
    // pixel, into the same frame.gray file on every call.
    runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
               QStringLiteral("-y"), QStringLiteral("-ss"), QString::number(second), QStringLiteral("-i"), video,
               QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
               QStringLiteral("-pix_fmt"), QStringLiteral("gray"), out});
    QFile f(out);
    f.open(QIODevice::ReadOnly);
    QByteArray pixels = f.readAll();
    // Any size other than width*height bytes, for example anything but 57600 for 320x180, means
    // the frame is missing or has other dimensions, and an empty array is returned.
    if (pixels.size() != width * height) {
        return {};
    }
    return pixels;
}

QString probeText(const QString& path)
{
    QString log;
    // FFmpeg given an input and no output prints the stream description to stderr and exits with
    // an error, so the exit code is ignored and the log is the result.
    runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-i"), path}, &log);
    return log;
}

QString writeScript(const QString& name, const QByteArray& body)
{
    const QString path = QDir(tempDir()).filePath(QStringLiteral("scripts/") + name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The shell shebang line is put in front of the given body.
    f.write("#!/bin/sh\n" + body);
    f.close();
    // Owner read, write and execute bits let the script be run by its path.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace lirenna::test
