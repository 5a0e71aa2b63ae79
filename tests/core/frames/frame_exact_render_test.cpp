// Frame-exact times end to end: a line written to start (or end) at a frame's boundary
// time appears (or disappears) exactly on that frame, both when the written script is
// rendered by libass at each frame's time the way the preview does and when the
// export burns it into the video.
#include "frame_clips.h"

#include "../renderer/local_fonts.h"

#include "ass/ass_document.h"
#include "ass/ass_generator.h"
#include "frames/video_frame_timing.h"
#include "lir_context.h"
#include "video/bundled_binary_runner.h"
#include "video/ffmpeg_export_service.h"

#include <QFile>

#include <gtest/gtest.h>

namespace lirenna {
namespace {

using namespace std::chrono_literals;

// The preview hands libass the player's time of the frame in whole milliseconds, cut down.
qint64 shownMs(Duration t)
{
    return t.count() / 1000;
}

// A white box over the middle of a 160x90 picture from start to end, as the editor writes it.
QString boxScript(Duration start, Duration end)
{
    auto doc = AssDocument::empty();
    doc->scriptInfo->playResX = 160;
    doc->scriptInfo->playResY = 90;
    doc->events.append(
        AssEvent::make(QStringLiteral("box"), start, end,
                       QStringLiteral("{\\an7\\pos(40,20)\\bord0\\shad0\\p1}m 0 0 l 80 0 80 50 0 50{\\p0}")));
    return AssGenerator::generate(*doc);
}

FrameTable tableOf(const QString& video)
{
    VideoFrameTiming timing(test::ffmpeg(), FrameTimingCache(QDir(test::tempDir()).filePath(QStringLiteral("cache"))));
    test::openAndSettle(timing, video);
    EXPECT_EQ(timing.status(), FrameTimingStatus::ready) << timing.errorText().toStdString();
    return timing.table() ? *timing.table() : FrameTable();
}

struct Clip {
    const char* name;
    QString video;
};

std::vector<Clip> clips()
{
    return {
        {"23.976 mp4, starting at 1.5 s",
         test::encodeClip(QStringLiteral("ntsc.mp4"), QStringLiteral("testsrc2=s=160x90:r=24000/1001:d=3"), 1.5)},
        {"23.976 mkv, starting at 3 s",
         test::encodeClip(QStringLiteral("ntsc late.mkv"), QStringLiteral("testsrc2=s=160x90:r=24000/1001:d=3"), 3)},
        {"25 mp4", test::encodeClip(QStringLiteral("pal.mp4"), QStringLiteral("testsrc2=s=160x90:r=25:d=3"))},
    };
}

TEST(FrameExactTimes, LibassShowsALineFromItsStartFrameUpToItsEndFrame)
{
    test::useBundledLibrary();
    auto context = LirContext::create(test::localFontConfig());
    context->setSizes(160, 90, 160, 90);
    for (const Clip& clip : clips()) {
        SCOPED_TRACE(clip.name);
        const FrameTable table = tableOf(clip.video);
        ASSERT_GE(table.frameCount(), 70);
        auto visible = [&](int frame) {
            return context->render(shownMs(table.frameTime(frame))).result != LirResult::empty;
        };
        // A line on frame k alone: starts at k's boundary, ends at k+1's.
        for (int k = 1; k + 1 < table.frameCount(); ++k) {
            context->setDocument(boxScript(table.boundaryTime(k), table.boundaryTime(k + 1)));
            ASSERT_FALSE(visible(k - 1)) << k;
            ASSERT_TRUE(visible(k)) << k;
            ASSERT_FALSE(visible(k + 1)) << k;
        }
    }
}

// The grey value at the middle of each frame of a video, in decoding output order.
std::vector<int> middleLevels(const QString& video)
{
    const QByteArray pixels = test::runFfmpeg(
        {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"), video, QStringLiteral("-fps_mode"),
         QStringLiteral("passthrough"), QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
         QStringLiteral("gray"), QStringLiteral("-")},
        true);
    std::vector<int> levels;
    for (qsizetype at = 0; at + 160 * 90 <= pixels.size(); at += 160 * 90)
        levels.push_back(quint8(pixels[at + 45 * 160 + 80]));
    return levels;
}

TEST(FrameExactTimes, TheBurntExportShowsTheLineFromItsStartFrameUpToItsEndFrame)
{
    struct Case {
        const char* name;
        QString video;
        ExportContainer container = ExportContainer::mp4;
    };
    const std::vector<Case> cases{
        {"23.976, Matroska starting at 1.5 s",
         test::encodeClip(QStringLiteral("dark ntsc.mkv"), QStringLiteral("color=black:s=160x90:r=24000/1001:d=2"),
                          1.5)},
        {"25, MP4", test::encodeClip(QStringLiteral("dark pal.mp4"), QStringLiteral("color=black:s=160x90:r=25:d=2"))},
        // The player keeps an MP4's own times, while FFmpeg counts from its start.
        {"25, MP4 starting at 1.5 s",
         test::encodeClip(QStringLiteral("dark late pal.mp4"), QStringLiteral("color=black:s=160x90:r=25:d=2"), 1.5)},
        // The audio's priming puts the start 1.476009 s in, between two video ticks.
        {"23.976, QuickTime with audio, starting near 1.5 s",
         test::encodeClip(QStringLiteral("dark late ntsc.mov"), QStringLiteral("color=black:s=160x90:r=24000/1001:d=2"),
                          1.5,
                          {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("sine=d=2"), QStringLiteral("-c:a"), QStringLiteral("aac")}),
         // An MP4 would fill the gap before the first frame with a copy of it.
         ExportContainer::mkv},
    };
    auto service = std::make_unique<FfmpegExportService>(new BundledBinaryRunner(test::ffmpeg()), nullptr);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameTable table = tableOf(c.video);
        constexpr int first = 10;
        constexpr int last = 29; // the line ends at frame 30's boundary
        const QString ass = QDir(test::tempDir()).filePath(QStringLiteral("burn %1.ass").arg(++n));
        {
            QFile f(ass);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(boxScript(table.boundaryTime(first), table.boundaryTime(last + 1)).toUtf8());
        }
        const QString out =
            QDir(test::tempDir()).filePath(QStringLiteral("burnt %1.%2").arg(n).arg(containerExtension(c.container)));
        bool closed = false;
        QString failure;
        ExportStream* stream =
            service->exportStream(ass, test::localFontConfig(), {c.container, ExportPreset::fast}, out, c.video);
        QObject::connect(stream, &ExportStream::failed, [&](const ExportException& e) { failure = e.message(); });
        QObject::connect(stream, &ExportStream::closed, [&] { closed = true; });
        ASSERT_TRUE(test::waitUntil([&] { return closed; }, 120s));
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

        const std::vector<int> levels = middleLevels(out);
        ASSERT_EQ(static_cast<int>(levels.size()), table.frameCount());
        for (int i = 0; i < table.frameCount(); ++i) {
            const bool shown = i >= first && i <= last;
            EXPECT_EQ(levels[i] > 128, shown) << "frame " << i << " level " << levels[i];
        }
        // The burnt video keeps the frames' times as FFmpeg counts them in the source
        // (within half a frame: FFmpeg may put them on its frame-rate grid).
        const std::vector<test::DecodedFrame> source = test::decodedFrames(c.video);
        const std::vector<test::DecodedFrame> burnt = test::decodedFrames(out);
        ASSERT_EQ(burnt.size(), source.size());
        const qint64 halfFrame = table.meanFrameDuration().count() / 2;
        for (std::size_t i = 0; i < burnt.size(); ++i)
            EXPECT_NEAR(burnt[i].us, source[i].us, halfFrame) << "frame " << i;
    }
}

} // namespace
} // namespace lirenna
