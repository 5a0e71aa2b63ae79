// The frame timing of real files read with the bundled FFmpeg: the table against the
// decoder's own frames, the cache, files without frames, shot changes at known cuts,
// and the readers' processes ending with the work.
#include "frame_clips.h"

#include "frames/video_frame_timing.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace lirenna {
namespace {

using test::encodeClip;
using test::openAndSettle;

// Each call returns a new numbered folder under the temp directory, so a timing object starts with
// an empty cache unless a test hands the same returned path to a second object, as the cache test
// does.
QString cacheFolder()
{
    static int n = 0;
    return QDir(test::tempDir()).filePath(QStringLiteral("frame cache %1").arg(++n));
}

bool processGone(qint64 pid)
{
    // Signal 0 only checks that the process exists. The result is true just when kill fails with
    // ESRCH, so a zombie that has not been reaped still counts as alive. A pid of 0 or below gives
    // false, because kill would then address a process group.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Six shots at 25 fps: cuts at frames 30, 50, 75 and 100, and at frame 115 a mild
// change (grey to a lighter grey, scored about 0.27) that only a sensitive setting
// counts. B-frames, and times starting at 2 s in the container.
QString cutsClip()
{
    const QString path = test::clipPath(QStringLiteral("cuts 'a' $(x).mp4"));
    // The clip is built once and reused, like encodeClip, even when an earlier run left it there.
    if (QFileInfo::exists(path))
        return path;
    QStringList args{QStringLiteral("-loglevel"), QStringLiteral("error")};
    // At 25 fps the durations give 30, 20, 25, 25, 15 and 15 frames. Their running sums, 30, 50,
    // 75, 100, 115 and 130, are the cut frames and the frame count checked below.
    const QStringList sources{
        QStringLiteral("testsrc=s=320x180:r=25:d=1.2"),        QStringLiteral("color=red:s=320x180:r=25:d=0.8"),
        QStringLiteral("testsrc2=s=320x180:r=25:d=1"),         QStringLiteral("smptebars=s=320x180:r=25:d=1"),
        QStringLiteral("color=0x808080:s=320x180:r=25:d=0.6"), QStringLiteral("color=0xA0A0A0:s=320x180:r=25:d=0.6")};
    for (const QString& s : sources)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << s;
    // The concat takes only the video of the six inputs in order. The offset of 2 moves the
    // container's times, so the first frame sits at 2 s.
    args << QStringLiteral("-filter_complex") << QStringLiteral("[0][1][2][3][4][5]concat=n=6:v=1:a=0")
         << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-pix_fmt")
         << QStringLiteral("yuv420p") << QStringLiteral("-output_ts_offset") << QStringLiteral("2") << path;
    test::runFfmpeg(args);
    return path;
}

// Picture starting half a second after the sound: the file starts with the sound.
QString lateVideoClip()
{
    const QString path = test::clipPath(QStringLiteral("late video.mkv"));
    if (!QFileInfo::exists(path)) {
        // -itsoffset applies to the next input, the picture, which is delayed 0.5 s against the 3
        // s sine. -g 12 puts a keyframe every 12 frames, so the roughly 48 frames hold several
        // keyframes.
        test::runFfmpeg({QStringLiteral("-loglevel"),
                         QStringLiteral("error"),
                         QStringLiteral("-itsoffset"),
                         QStringLiteral("0.5"),
                         QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("testsrc2=s=160x90:r=24000/1001:d=2"),
                         QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("sine=d=3"),
                         QStringLiteral("-c:v"),
                         QStringLiteral("libx264"),
                         QStringLiteral("-g"),
                         QStringLiteral("12"),
                         QStringLiteral("-pix_fmt"),
                         QStringLiteral("yuv420p"),
                         QStringLiteral("-c:a"),
                         QStringLiteral("aac"),
                         path});
    }
    return path;
}

TEST(VideoFrameTiming, TableHoldsEveryDecodedFrameAtItsTimeWithItsKeyframes)
{
    struct Case {
        QString name;
        QString video;
        // This is the player's origin, not FFmpeg's. The checks below compare only offsets from
        // frame 0 exactly, and this absolute value only to within 30 ms.
        qint64 firstFrameUs; // where the player shows the first frame
    };
    const std::vector<Case> cases{
        // The player keeps an MP4's own times.
        {QStringLiteral("B-frames, MP4 starting at 10 s"),
         encodeClip(QStringLiteral("bframes.mp4"), QStringLiteral("testsrc2=size=320x180:rate=25:duration=4"), 10,
                    {QStringLiteral("-g"), QStringLiteral("30")}),
         10'000'000},
        // Other files are measured from their start.
        {QStringLiteral("23.976, Matroska starting at 3 s"),
         encodeClip(QStringLiteral("ntsc.mkv"), QStringLiteral("testsrc2=size=160x90:rate=24000/1001:duration=3"), 3,
                    {QStringLiteral("-g"), QStringLiteral("20")}),
         0},
        {QStringLiteral("picture after the sound"), lateVideoClip(), 500'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        VideoFrameTiming timing(test::ffmpeg(), FrameTimingCache(cacheFolder()));
        QSignalSpy status(&timing, &VideoFrameTiming::statusChanged);
        openAndSettle(timing, c.video);
        ASSERT_EQ(timing.status(), FrameTimingStatus::ready) << timing.errorText().toStdString();
        // QSignalSpy records emissions in order, so this reads the first argument of the first
        // statusChanged emission. The first change must be to reading, before ready.
        EXPECT_EQ(status.first().first().value<FrameTimingStatus>(), FrameTimingStatus::reading);
        const FrameTable& table = *timing.table();
        // FFmpeg's decoder, measured from the file's start; the table keeps the
        // player's origin, checked below and against the player itself elsewhere.
        const auto decoded = test::decodedFrames(c.video);
        ASSERT_EQ(table.frameCount(), static_cast<int>(decoded.size()));
        std::vector<int> keys;
        for (int i = 0; i < table.frameCount(); ++i) {
            // Both sides are taken relative to their own first frame, because the table and the
            // decoder count from different origins. After that, the times must agree to the
            // microsecond.
            ASSERT_EQ((table.frameTime(i) - table.frameTime(0)).count(), decoded[i].us - decoded[0].us) << i;
            if (i > 0) {
                ASSERT_GT(table.frameTime(i), table.frameTime(i - 1));
            }
            if (decoded[i].key)
                keys.push_back(i);
        }
        EXPECT_EQ(table.keyframes(), keys);
        EXPECT_GE(keys.size(), 2u);
        // For the MP4 the origin is its own 10 s. The Matroska file counts from its start, giving
        // 0. The late picture sits 0.5 s after the sound that starts the file.
        EXPECT_NEAR(table.frameTime(0).count(), c.firstFrameUs, 30'000);
    }
}

TEST(VideoFrameTiming, CacheServesAnUnchangedVideoAtOnceAndReadsAChangedOneAgain)
{
    // Both timing objects below share this folder, so the second one can find what the first one
    // stored.
    const QString folder = cacheFolder();
    const QString video = test::clipPath(QStringLiteral("changing.mp4"));
    // QFile::copy does not overwrite an existing file, so the old copy has to be removed first.
    QFile::remove(video);
    QFile::copy(encodeClip(QStringLiteral("cache a.mp4"), QStringLiteral("testsrc=s=160x90:r=25:d=2")), video);

    VideoFrameTiming first(test::ffmpeg(), FrameTimingCache(folder));
    openAndSettle(first, video);
    ASSERT_TRUE(first.shotsComplete());
    // Two processes start for an uncached file, one for the table and one for the shot search.
    EXPECT_EQ(first.processStarts(), 2); // the table, then the shots

    VideoFrameTiming second(test::ffmpeg(), FrameTimingCache(folder));
    second.open(video);
    // A cache hit is already ready straight after open, without settle, and it starts no process.
    EXPECT_EQ(second.status(), FrameTimingStatus::ready);
    ASSERT_TRUE(second.table());
    EXPECT_EQ(*second.table(), *first.table());
    EXPECT_EQ(second.shotScores(), first.shotScores());
    EXPECT_TRUE(second.shotsComplete());
    EXPECT_EQ(second.processStarts(), 0);

    // Replaced by a video of another length under the same name.
    QFile::remove(video);
    // The replacement is 3 s at 25 fps, which gives the 75 frames checked below.
    QFile::copy(encodeClip(QStringLiteral("cache b.mp4"), QStringLiteral("testsrc=s=160x90:r=25:d=3")), video);
    second.open(video);
    // The change is noticed at open: the old table is dropped at once and reading starts again.
    EXPECT_EQ(second.status(), FrameTimingStatus::reading);
    EXPECT_EQ(second.table(), nullptr);
    test::settle(second);
    ASSERT_TRUE(second.table());
    EXPECT_EQ(second.table()->frameCount(), 75);
    EXPECT_EQ(second.processStarts(), 2);
}

TEST(VideoFrameTiming, FilesWithoutFramesFailAndNothingIsCached)
{
    const QString folder = cacheFolder();
    const QString garbage = test::clipPath(QStringLiteral("garbage.mp4"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(300'000, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) >> 3);
        f.write(bytes);
    }
    const QString empty = test::clipPath(QStringLiteral("empty.mkv"));
    // Opening for writing creates a file of zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString audioOnly = test::clipPath(QStringLiteral("sound.m4a"));
    if (!QFileInfo::exists(audioOnly)) {
        test::runFfmpeg({QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                         QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=d=1"), audioOnly});
    }
    // Four paths fail: noise, an empty file, sound with no picture, and a file that is never
    // created.
    for (const QString& path : {garbage, empty, audioOnly, test::clipPath(QStringLiteral("missing.mp4"))}) {
        SCOPED_TRACE(path.toStdString());
        VideoFrameTiming timing(test::ffmpeg(), FrameTimingCache(folder));
        openAndSettle(timing, path);
        EXPECT_EQ(timing.status(), FrameTimingStatus::failed);
        EXPECT_EQ(timing.table(), nullptr);
        EXPECT_TRUE(timing.shotScores().empty());
        EXPECT_FALSE(timing.errorText().isEmpty());
    }
    // No failure may leave a file in the cache folder. Only files are listed, not folders.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST(VideoFrameTiming, ShotChangesAreTheCutFramesAndTheThresholdFiltersWithoutANewRun)
{
    VideoFrameTiming timing(test::ffmpeg(), FrameTimingCache(cacheFolder()));
    QSignalSpy shots(&timing, &VideoFrameTiming::shotsChanged);
    openAndSettle(timing, cutsClip());
    ASSERT_TRUE(timing.shotsComplete()) << timing.errorText().toStdString();
    const FrameTable& table = *timing.table();
    ASSERT_EQ(table.frameCount(), 130);
    // The count is recorded after settling, so the check at the end shows that filtering by
    // threshold starts no new process.
    const int starts = timing.processStarts();

    auto framesOf = [&](const std::vector<Duration>& times) {
        std::vector<int> frames;
        for (Duration t : times) {
            // Each shot time must be exactly a frame's table time, so frameAt maps it back to that
            // frame.
            EXPECT_EQ(table.frameTime(table.frameAt(t)), t); // a table time exactly
            frames.push_back(table.frameAt(t));
        }
        return frames;
    };
    // The default threshold leaves out the mild change at frame 115, scored about 0.27. A
    // threshold of 0.2 lets it in, and 0.65 keeps only the cuts at 30 and 75.
    EXPECT_EQ(framesOf(timing.shotChanges()), (std::vector<int>{30, 50, 75, 100}));
    EXPECT_EQ(framesOf(timing.shotChanges(0.2)), (std::vector<int>{30, 50, 75, 100, 115}));
    EXPECT_EQ(framesOf(timing.shotChanges(0.65)), (std::vector<int>{30, 75}));
    EXPECT_EQ(timing.processStarts(), starts);
    EXPECT_GE(shots.count(), 1);
}

// A stand-in for FFmpeg: the real one lists the packets, the scene scoring never ends.
QString slowShotsBinary()
{
    const QString path = QDir(test::tempDir()).filePath(QStringLiteral("slow-shots-ffmpeg"));
    QFile f(path);
    if (!f.exists()) {
        f.open(QIODevice::WriteOnly);
        // The packet listing is the only call whose arguments contain framecrc, and it runs the
        // real FFmpeg with the arguments unchanged. Any other call, the scene scoring, sleeps 60
        // s, which keeps that process alive.
        f.write("#!/bin/sh\ncase \"$*\" in *framecrc*) exec '" + test::ffmpeg().toUtf8()
                + "' \"$@\";; esac\nexec sleep 60\n");
        f.close();
        // The owner needs execute permission for the file to run as a program.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    return path;
}

// A stand-in for FFmpeg whose scene scoring fails at once.
QString failingShotsBinary()
{
    const QString path = QDir(test::tempDir()).filePath(QStringLiteral("failing-shots-ffmpeg"));
    QFile f(path);
    if (!f.exists()) {
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\ncase \"$*\" in *framecrc*) exec '" + test::ffmpeg().toUtf8()
                + "' \"$@\";; esac\necho 'scene scoring broke' >&2\nexit 1\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    return path;
}

TEST(VideoFrameTiming, AFailedShotSearchIsReportedAndNotCached)
{
    const QString folder = cacheFolder();
    VideoFrameTiming timing(failingShotsBinary(), FrameTimingCache(folder));
    QSignalSpy shots(&timing, &VideoFrameTiming::shotsChanged);
    openAndSettle(timing, cutsClip());
    // Only the shot search fails, so the table that was already read stays ready.
    ASSERT_EQ(timing.status(), FrameTimingStatus::ready); // the table stays
    EXPECT_FALSE(timing.shotsRunning());
    EXPECT_FALSE(timing.shotsComplete());
    EXPECT_TRUE(timing.shotScores().empty());
    // shotsChanged must fire even when the search fails, so that listeners learn it has ended.
    EXPECT_GE(shots.count(), 1) << "the end of the search was not announced";
    EXPECT_TRUE(timing.errorText().contains(QStringLiteral("scene scoring broke"))) << timing.errorText().toStdString();

    // The next open searches again instead of taking an empty result from the cache.
    VideoFrameTiming again(failingShotsBinary(), FrameTimingCache(folder));
    openAndSettle(again, cutsClip());
    // Only one process starts, the shot search. The table is not read again, but the failed search
    // was not cached, so it runs a second time.
    EXPECT_EQ(again.processStarts(), 1);
}

TEST(VideoFrameTiming, ReadersEndWithCancelReopenAndDestruction)
{
    const QString video = encodeClip(QStringLiteral("short.mp4"), QStringLiteral("testsrc=s=160x90:r=25:d=1"));
    enum class Stop { cancel, reopen, destroy };
    for (Stop stop : {Stop::cancel, Stop::reopen, Stop::destroy}) {
        SCOPED_TRACE(static_cast<int>(stop));
        auto timing = std::make_unique<VideoFrameTiming>(slowShotsBinary(), FrameTimingCache(cacheFolder()));
        timing->open(video);
        ASSERT_TRUE(test::waitUntil([&] { return timing->shotProcessId() != 0; }));
        EXPECT_EQ(timing->status(), FrameTimingStatus::ready);
        const qint64 pid = timing->shotProcessId();
        switch (stop) {
        case Stop::cancel:
            timing->cancel();
            EXPECT_EQ(timing->status(), FrameTimingStatus::ready); // the table stays
            EXPECT_FALSE(timing->shotsRunning());
            EXPECT_FALSE(timing->shotsComplete());
            break;
        case Stop::reopen:
            // An empty path returns the object to idle and drops its table.
            timing->open(QString());
            EXPECT_EQ(timing->status(), FrameTimingStatus::idle);
            EXPECT_EQ(timing->table(), nullptr);
            break;
        case Stop::destroy:
            timing.reset();
            break;
        }
        // This is checked at once, with no waiting. Because a zombie still answers kill(pid, 0),
        // the child must already be ended and reaped when cancel, open or the destructor returns.
        EXPECT_TRUE(processGone(pid));
    }
}

} // namespace
} // namespace lirenna
