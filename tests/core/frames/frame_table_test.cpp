// The frame table on its own: frame-exact boundary times for the frame rates and time
// bases videos come in, snapping, storage, and the readers of FFmpeg's listings.
#include "frames/ffmpeg_listing_readers.h"
#include "frames/frame_table.h"
#include "frames/frame_timing_cache.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace lirenna {
namespace {

// What the player and the burner pass to libass for a frame: its time in whole
// milliseconds, cut down.
qint64 shownMs(Duration t)
{
    return t.count() / 1000;
}

FrameTable tableOf(qint64 frames, qint64 num, qint64 den, qint64 start = 0)
{
    std::vector<Duration> times;
    for (qint64 i = 0; i < frames; ++i)
        times.push_back(*FramePacketReader::toDuration(start + i * num, 1, den));
    return FrameTable(times, std::vector<bool>(times.size(), false));
}

TEST(FrameTable, BoundaryShowsALineFromExactlyItsFrameAtEveryRate)
{
    struct Case {
        const char* name;
        FrameTable table;
    };
    // Frame n at n*num/den seconds; mkv stores whole milliseconds.
    std::vector<Case> cases{
        {"23.976 mp4", tableOf(3000, 1001, 24000)},
        {"23.976 mkv",
         [] {
        std::vector<Duration> t;
        for (qint64 i = 0; i < 3000; ++i)
            t.push_back(Duration{(i * 1001 * 1000 + 12000) / 24000 * 1000});
        return FrameTable(t, {});
         }()},
        {"25 mp4", tableOf(3000, 512, 12800)},
        {"29.97 ts", tableOf(3000, 3003, 90000, 126000)},
        {"59.94", tableOf(3000, 1001, 60000)},
        {"120", tableOf(600, 1, 120)},
        {"variable",
         [] {
        std::vector<Duration> t;
        qint64 us = 0;
        for (int i = 0; i < 2000; ++i) {
            t.push_back(Duration{us});
            us += (i % 7 == 0) ? 83'417 : (i % 3 == 0 ? 16'683 : 41'708);
        }
        return FrameTable(t, {});
         }()},
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameTable& table = c.table;
        for (int k = 1; k < table.frameCount(); ++k) {
            const Duration b = table.boundaryTime(k);
            ASSERT_EQ(b.count() % 10'000, 0) << k;
            const Duration before = table.frameTime(k - 1);
            const Duration at = table.frameTime(k);
            // A line starting at b is shown when b <= t: on frame k, not on frame k-1.
            const bool stepInside = (before.count() / 10'000 + 1) * 10'000 <= at.count();
            if (!stepInside)
                continue; // frames closer than an ASS step cannot be told apart
            ASSERT_GT(b.count() / 1000, shownMs(before)) << k;
            ASSERT_LE(b.count() / 1000, shownMs(at)) << k;
            // Snapping a time inside frame k's interval, or the boundary itself, lands on it.
            ASSERT_EQ(table.nearestBoundaryFrame(b), k);
            ASSERT_EQ(table.snapToBoundary(b), b);
            ASSERT_EQ(table.frameAt(at), k);
        }
    }
}

TEST(FrameTable, SortsPacketsAndKeepsKeyframesAndSurvivesStorage)
{
    // Decoding order of an IBBP pattern; a repeated time is one frame.
    const std::vector<Duration> times{Duration{0},       Duration{120'000}, Duration{40'000},  Duration{80'000},
                                      Duration{240'000}, Duration{160'000}, Duration{200'000}, Duration{200'000}};
    const std::vector<bool> keys{true, false, false, false, true, false, false, false};
    const FrameTable table(times, keys);
    ASSERT_EQ(table.frameCount(), 7);
    EXPECT_EQ(table.keyframes(), (std::vector<int>{0, 6}));
    EXPECT_EQ(table.frameTime(6), Duration{240'000});
    EXPECT_EQ(table.meanFrameDuration(), Duration{40'000});
    EXPECT_EQ(table.frameAt(Duration{-5}), 0);
    EXPECT_EQ(table.frameAt(Duration{78'000}), 1);
    EXPECT_EQ(table.nearestFrame(Duration{59'000}), 1);
    EXPECT_EQ(table.nearestFrame(Duration{61'000}), 2);
    // Past the end the table goes on at its mean rate.
    EXPECT_EQ(table.boundaryTime(7), Duration{260'000});
    EXPECT_EQ(table.boundaryTime(0), Duration{0});

    const QByteArray bytes = table.serialize();
    EXPECT_EQ(FrameTable::deserialize(bytes), table);
    for (qsizetype cut : {qsizetype(0), qsizetype(10), bytes.size() - 1})
        EXPECT_FALSE(FrameTable::deserialize(bytes.left(cut))) << cut;
    QByteArray unsorted = bytes;
    unsorted[24 + 8] = char(0x7F); // frame 1's time past frame 2's
    EXPECT_FALSE(FrameTable::deserialize(unsorted));

    const std::vector<ShotScore> shots{{Duration{40'000}, 0.5}, {Duration{200'000}, 0.07}};
    EXPECT_EQ(FrameTimingCache::deserializeShots(FrameTimingCache::serializeShots(shots)), shots);
    EXPECT_FALSE(FrameTimingCache::deserializeShots(FrameTimingCache::serializeShots(shots).chopped(1)));
}

TEST(FfmpegListings, PacketListingInAnyPiecesGivesTimesFlagsAndSkipsWhatIsNotShown)
{
    const QByteArray listing =
        "#extradata 0:       46, 0x2cd00ebf\n"
        "#tb 0: 1/12800\n"
        "#media_type 0: video\n"
        "0,      -1024,          0,      512,     4557, 0x1e618f1f\n"
        "0,       -512,       2048,      512,     1963, 0x8abbda75, F=0x0\n"
        "0,          0,       1024,      512,      896, 0xb086c1ac, F=0x0, S=1,        8, 0x00000000\n"
        "0,        512,        512,      512,      710, 0xe8036479, F=0x10\n"
        "0,       1024,       1536,      512,      904, 0x5c5dda66, F=0x4\n" // discarded: never shown
        "0,       1536, -9223372036854775808,      512,     904, 0x5c5dda66, F=0x0\n" // no pts: its dts
        "garbage line\n"
        "0,       2560,       2560,      512,     4000, 0x1e618f1f, F=0x1\n";
    for (int piece : {1, 7, 1000}) {
        SCOPED_TRACE(piece);
        FramePacketReader reader;
        for (qsizetype i = 0; i < listing.size(); i += piece)
            reader.feed(QByteArrayView(listing).sliced(i, std::min<qsizetype>(piece, listing.size() - i)));
        reader.finish();
        const FrameTable table = reader.table();
        std::vector<qint64> us;
        for (Duration t : table.times())
            us.push_back(t.count());
        EXPECT_EQ(us, (std::vector<qint64>{0, 40'000, 80'000, 120'000, 160'000, 200'000}));
        EXPECT_EQ(table.keyframes(), (std::vector<int>{0, 5}));
    }
    // Nothing before the time base is usable.
    FramePacketReader noBase;
    noBase.feed("0,          0,          0,      512,     4557, 0x1e618f1f\n");
    EXPECT_EQ(noBase.packetCount(), 0u);
    EXPECT_EQ(FramePacketReader::toDuration(1001, 1, 24000), Duration{41'708});
    EXPECT_EQ(FramePacketReader::toDuration(-1001, 1, 24000), Duration{-41'708});
    EXPECT_EQ(FramePacketReader::toDuration(4, 1, 12800), Duration{313}); // 312.5 rounds away from 0
    EXPECT_FALSE(FramePacketReader::toDuration(std::numeric_limits<qint64>::max(), 1001, 7));
}

TEST(FfmpegListings, SceneLogGivesCandidatesAndKeepsTheRestAsTheLog)
{
    const QByteArray log = "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'file:/x] frame:9 pts:5.mp4':\n"
                           "[Parsed_metadata_3 @ 0x5615e500c040] frame:0    pts:1000000 pts_time:1\n"
                           "[Parsed_metadata_3 @ 0x5615e500c040] lavfi.scene_score=0.698464\n"
                           "[h264 @ 0x1] error while decoding MB 3 4\n"
                           "[Parsed_metadata_3 @ 0x5615e500c040] frame:1    pts:2040000 pts_time:2.04\r"
                           "[Parsed_metadata_3 @ 0x5615e500c040] lavfi.scene_score=0.07\n"
                           "[Parsed_metadata_3 @ 0x5615e500c040] lavfi.scene_score=0.9\n"; // no frame line before it
    SceneScoreReader reader;
    for (qsizetype i = 0; i < log.size(); i += 5)
        reader.feed(QByteArrayView(log).sliced(i, std::min<qsizetype>(5, log.size() - i)));
    reader.finish();
    EXPECT_EQ(reader.takeScores(),
              (std::vector<ShotScore>{{Duration{1'000'000}, 0.698464}, {Duration{2'040'000}, 0.07}}));
    EXPECT_TRUE(reader.takeScores().empty());
    EXPECT_TRUE(reader.logTail().contains("error while decoding"));
}

} // namespace
} // namespace lirenna
