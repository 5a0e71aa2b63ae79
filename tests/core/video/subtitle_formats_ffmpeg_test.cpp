/*
 * Checks writeSrt and writeWebVtt against the bundled FFmpeg binary that runFfmpeg launches. The
 * first test writes three cues to each format and has FFmpeg convert each file back to SubRip. It
 * then parses that output with srtToAss and compares times, plain text and the override tags that
 * survive. The second test burns each file into a generated clip with the subtitles filter and
 * compares gray frames taken with and without the cue. Both tests write each format into one
 * QTemporaryDir and run the same checks for both formats in a loop.
 */
#include "ass/subtitle_formats.h"
#include "ass/subtitle_import.h"
#include "qt_printers.h"
#include "test_support.h"
#include "video_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

using namespace lirenna;
using namespace std::chrono_literals;

// The written files are read by FFmpeg, whose reading the export and most players share:
// FFmpeg writes them again as SubRip, and the cues must come back as they were meant.
TEST(SubtitleFormatsFfmpeg, WrittenSrtAndWebVttReadBackWithTheirTimesAndText)
{
    auto doc = AssDocument::empty();
    // The three cues cover an italic span with an ampersand, a top-aligned coloured two-line cue
    // ending one millisecond before a minute, and a faded cue whose start needs more than two hour
    // digits.
    doc->events = AssEventList{
        AssEvent::make(QStringLiteral("a"), 0ms, 1500ms, QStringLiteral("{\\i1}Hello{\\i0} & you")),
        AssEvent::make(QStringLiteral("b"), 1500ms, 59999ms, QStringLiteral("{\\an8\\c&H0000FF&}top\\Nred")),
        AssEvent::make(QStringLiteral("c"), 100h + 1ms, 100h + 2s, QStringLiteral("{\\fad(100,100)}late")),
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"out.srt", writeSrt(*doc)}, {"out.vtt", writeWebVtt(*doc)}};
    for (const auto& file : files) {
        const QString in = dir.filePath(QString::fromLatin1(file.name));
        const QString back = in + QStringLiteral(".back.srt");
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file.bytes);
        f.close();
        QString log;
        ASSERT_EQ(test::runFfmpeg({QStringLiteral("-y"), QStringLiteral("-i"), in, back}, &log), 0)
            << log.toStdString();
        QFile read(back);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        const auto seen = srtToAss(QString::fromUtf8(read.readAll()), QString());
        ASSERT_EQ(seen->events.size(), 3) << file.name;
        const auto& e = seen->events;
        EXPECT_EQ(e[0]->start, 0ms) << file.name;
        EXPECT_EQ(e[0]->end, 1500ms) << file.name;
        EXPECT_EQ(e[0]->plainText(), QStringLiteral("Hello & you")) << file.name;
        // Beyond the plain text, the italic has to come back as an override tag, so the written
        // file must carry it in a form FFmpeg reads.
        EXPECT_TRUE(e[0]->text.contains(QStringLiteral("\\i1"))) << e[0]->text.toStdString();
        EXPECT_EQ(e[1]->end, 59999ms) << file.name;
        EXPECT_EQ(e[1]->plainText(), QStringLiteral("top\nred")) << file.name;
        if (QByteArray(file.name).endsWith("srt")) { // FFmpeg reads no WebVTT cue settings
            EXPECT_TRUE(e[1]->text.startsWith(QStringLiteral("{\\an8}"))) << e[1]->text.toStdString();
        }
        // A start above 99 hours has to keep its exact hours and milliseconds through the writer
        // and FFmpeg's reading.
        EXPECT_EQ(e[2]->start, 100h + 1ms) << file.name;
        EXPECT_EQ(e[2]->plainText(), QStringLiteral("late")) << file.name;
    }
}

// FFmpeg's subtitles filter, which people burn SRT and WebVTT with, draws the written
// cues in the picture while they last and nowhere else.
TEST(SubtitleFormatsFfmpeg, TheSubtitlesFilterBurnsTheWrittenFiles)
{
    auto doc = AssDocument::empty();
    // One bold two-line cue shown from 0 to 1 s, so the frame at 0.5 s falls inside it and the
    // frame at 1.5 s after it.
    doc->events = AssEventList{
        AssEvent::make(QStringLiteral("a"), 0ms, 1000ms, QStringLiteral("{\\b1}WWWW{\\b0} WWWW\\NWWWW")),
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString clip = test::testClip(QStringLiteral("formats_burn.mp4"), 2.0, QStringLiteral("320x180"));
    const QString fonts = QDir(test::bundleDir()).filePath(QStringLiteral("data/assets/subtitle_fonts"));
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"burn.srt", writeSrt(*doc)}, {"burn.vtt", writeWebVtt(*doc)}};
    // Reference frames come from the clip itself and are taken once before the loop, because every
    // format is burned into the same clip.
    const QByteArray plain0 = test::grayFrame(clip, 0.5, 320, 180);
    const QByteArray plain1 = test::grayFrame(clip, 1.5, 320, 180);
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString in = dir.filePath(QString::fromLatin1(file.name));
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file.bytes);
        f.close();
        const QString out = in + QStringLiteral(".mp4");
        QString log;
        // The temporary folder's path holds no character the filter graph would read.
        ASSERT_EQ(
            test::runFfmpeg({QStringLiteral("-y"), QStringLiteral("-i"), clip, QStringLiteral("-vf"),
                             QStringLiteral("subtitles=f=%1:fontsdir=%2").arg(in, fonts), QStringLiteral("-an"), out},
                            &log),
            0)
            << log.toStdString();
        // Counts pixels whose gray levels differ by more than 60, over the shorter buffer only; an
        // empty result from grayFrame therefore gives 0, which fails the first check and passes
        // the second.
        const auto differing = [](const QByteArray& a, const QByteArray& b) {
            int n = 0;
            for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
                n += std::abs(int(uchar(a[i])) - int(uchar(b[i]))) > 60;
            }
            return n;
        };
        // At 0.5 s more than 300 of the 57600 pixels must change, and at 1.5 s, after the cue's
        // end, fewer than 50 may.
        EXPECT_GT(differing(plain0, test::grayFrame(out, 0.5, 320, 180)), 300);
        EXPECT_LT(differing(plain1, test::grayFrame(out, 1.5, 320, 180)), 50);
    }
}
