#include "ass/subtitle_formats.h"
#include "ass/subtitle_import.h"
#include "qt_printers.h"
#include "video_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using namespace lirenna;
using namespace std::chrono_literals;

// The written files are read by FFmpeg, whose reading the export and most players share:
// FFmpeg writes them again as SubRip, and the cues must come back as they were meant.
TEST(SubtitleFormatsFfmpeg, WrittenSrtAndWebVttReadBackWithTheirTimesAndText)
{
    auto doc = AssDocument::empty();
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
        EXPECT_TRUE(e[0]->text.contains(QStringLiteral("\\i1"))) << e[0]->text.toStdString();
        EXPECT_EQ(e[1]->end, 59999ms) << file.name;
        EXPECT_EQ(e[1]->plainText(), QStringLiteral("top\nred")) << file.name;
        if (QByteArray(file.name).endsWith("srt")) { // FFmpeg reads no WebVTT cue settings
            EXPECT_TRUE(e[1]->text.startsWith(QStringLiteral("{\\an8}"))) << e[1]->text.toStdString();
        }
        EXPECT_EQ(e[2]->start, 100h + 1ms) << file.name;
        EXPECT_EQ(e[2]->plainText(), QStringLiteral("late")) << file.name;
    }
}
