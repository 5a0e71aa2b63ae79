// The waveform reader with the bundled FFmpeg on clips made here: timing of the
// peaks against a start offset in the container, the cache, cancelling, and
// files without usable audio.
#include "waveform/waveform_cache.h"
#include "waveform/waveform_extractor.h"
#include "waveform/waveform_peaks.h"

#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <vector>

namespace lirenna {
namespace {

QString ffmpeg()
{
    // The path is fixed inside the bundle; the last test points a reader at a missing executable
    // to cover the case where this one is absent.
    return QDir(test::bundleDir()).filePath(QStringLiteral("lib/ffmpeg/ffmpeg"));
}

QByteArray runFfmpeg(const QStringList& args)
{
    QProcess p;
    // A null standard input keeps FFmpeg from waiting on or consuming the terminal.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(ffmpeg(),
            QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                        QStringLiteral("-y")}
                + args);
    // Two minutes at most. A non-zero exit is a non-fatal expectation that shows FFmpeg's standard
    // error. Standard output is returned for callers that decode to pipe:1.
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

QString clipPath(const QString& name)
{
    // Clips of every test share this folder; only the caches get a folder per test.
    const QString dir = QDir(test::tempDir()).filePath(QStringLiteral("waveform clips"));
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

// Tone bursts (1 kHz, 0.8 of full scale) starting at these times of the audio track.
const std::vector<double> burstStarts{1.0, 2.37, 3.555};
// Half a second, carried by -itsoffset into the container; the extractor must add it back to the
// decoded samples.
constexpr double audioDelay = 0.5;

// A video whose audio track starts half a second after its picture: the offset lives in the
// container (an edit list), not in the samples. A shell character in the name catches any
// command line built as text.
QString delayedBurstClip()
{
    // The name holds $(false) and quotes. A path pasted into a shell command line would be changed
    // or rejected, so only a path passed as its own argument opens this file.
    const QString path = clipPath(QStringLiteral("burst $(false) 'x'.mp4"));
    // Made once and reused by every test of the run that asks for it.
    if (QFileInfo::exists(path)) {
        return path;
    }
    QStringList terms;
    // Commas are escaped so the filter-graph parser keeps them inside the expression. Each burst
    // lasts 0.25 s, and the sum is non-zero only inside a burst, which selects the tone.
    for (double s : burstStarts) {
        terms << QStringLiteral("between(t\\,%1\\,%2)").arg(s).arg(s + 0.25);
    }
    const QString expr =
        QStringLiteral("aevalsrc=if(%1\\,0.8*sin(2*PI*1000*t)\\,0):s=48000:d=4.2").arg(terms.join('+'));
    // -itsoffset applies to the input that follows it, so only the audio is shifted.
    runFfmpeg({QStringLiteral("-f"),
               QStringLiteral("lavfi"),
               QStringLiteral("-i"),
               QStringLiteral("testsrc=size=160x90:rate=25:duration=5"),
               QStringLiteral("-itsoffset"),
               QString::number(audioDelay),
               QStringLiteral("-f"),
               QStringLiteral("lavfi"),
               QStringLiteral("-i"),
               expr,
               QStringLiteral("-map"),
               QStringLiteral("0:v"),
               QStringLiteral("-map"),
               QStringLiteral("1:a"),
               QStringLiteral("-c:v"),
               QStringLiteral("libx264"),
               QStringLiteral("-preset"),
               QStringLiteral("ultrafast"),
               QStringLiteral("-pix_fmt"),
               QStringLiteral("yuv420p"),
               QStringLiteral("-c:a"),
               QStringLiteral("aac"),
               QStringLiteral("-ac"),
               QStringLiteral("2"),
               path});
    return path;
}

// 10 ms buckets where the level rises above a quarter of full scale after a quiet bucket.
std::vector<qint64> onsets(const WaveformPeaks& peaks)
{
    std::vector<qint64> out;
    bool loud = false;
    // Level 0 holds one bucket per 160 samples (10 ms); only rising edges count, so a 0.25 s burst
    // gives one onset.
    for (std::size_t i = 0; i < peaks.bucketCount(0); ++i) {
        const WaveformRange r = peaks.bucket(0, i);
        // Widens to int before negating, so the magnitude of the minimum and the maximum are
        // compared in the same range.
        const bool now = std::max(-static_cast<int>(r.min), static_cast<int>(r.max)) > 8192;
        if (now && !loud) {
            out.push_back(static_cast<qint64>(i));
        }
        loud = now;
    }
    return out;
}

QStringList cacheFiles(const WaveformCache& cache)
{
    return QDir(cache.folder()).entryList(QDir::Files | QDir::Hidden);
}

bool processGone(qint64 pid)
{
    // Signal 0 sends nothing and only checks for the process; ESRCH means the process no longer
    // exists.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

class WaveformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter gives every test its own cache folder, so cache files of one test never show
        // up in another.
        static int n = 0;
        folder = QDir(test::tempDir()).filePath(QStringLiteral("cache%1").arg(++n));
    }
    QString folder;
};

TEST(WaveformPeaks, LevelsAnswerLikeTheSamplesInAnyChunkingAndSurviveStorage)
{
    // A fixed seed keeps the samples and the chunk sizes the same on every run.
    QRandomGenerator rng(7);
    // 5000 full buckets of 160 samples plus a partial bucket of 77 samples, hence the 5001 buckets
    // asserted below.
    std::vector<qint16> samples(160 * 5000 + 77);
    for (auto& s : samples) {
        s = static_cast<qint16>(rng.bounded(-30000, 30000));
    }
    WaveformPeaks whole;
    whole.append(samples.data(), samples.size());
    WaveformPeaks pieces;
    for (std::size_t i = 0; i < samples.size();) {
        // Chunks of 1 to 900 samples fall across bucket edges at random, so bucket building must
        // not depend on how appends are split.
        const std::size_t n = std::min<std::size_t>(samples.size() - i, 1 + rng.bounded(900));
        pieces.append(samples.data() + i, n);
        i += n;
    }
    whole.finish();
    pieces.finish();
    ASSERT_EQ(whole.bucketCount(0), 5001u);
    ASSERT_EQ(pieces.bucketCount(0), 5001u);
    EXPECT_GE(whole.levelCount(), 6);

    const auto stored = WaveformPeaks::deserialize(whole.serialize());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->samplesRead(), whole.samplesRead());

    // Against the samples themselves, for stretches of every size and alignment.
    const std::vector<std::pair<qint64, qint64>> stretches{{0, 10'000},
                                                           {5'000, 6'000},
                                                           {123'456, 9'876'543},
                                                           {0, 50'010'000},
                                                           {40'000'000, 50'010'000},
                                                           {1'230'000, 1'270'000},
                                                           {7'777'777, 31'415'926},
                                                           {49'990'000, 60'000'000}};
    for (const auto& [from, to] : stretches) {
        SCOPED_TRACE(from);
        // The expected extent covers every whole bucket the stretch touches. From 123'456 µs that
        // is bucket 12, sample 1920; up to 9'876'543 µs it is 988 buckets, sample 158'080. The end
        // is capped at the last sample.
        const qint64 first = from / 10'000 * 160;
        const qint64 last = std::min<qint64>(static_cast<qint64>(samples.size()), (to + 9'999) / 10'000 * 160);
        // first + 1 keeps the searched range non-empty when a stretch lies within one bucket.
        const auto [lo, hi] = std::minmax_element(samples.begin() + first, samples.begin() + std::max(last, first + 1));
        for (const WaveformPeaks* p : std::initializer_list<const WaveformPeaks*>{&whole, &pieces, &*stored}) {
            const auto r = p->range(Duration(from), Duration(to));
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(r->min, *lo);
            EXPECT_EQ(r->max, *hi);
        }
    }
    // The samples end near 50 s, so a stretch starting at 60 s has no data and yields nothing.
    EXPECT_FALSE(whole.range(Duration(60'000'000), Duration(70'000'000)).has_value());

    QByteArray damaged = whole.serialize();
    // Both a store cut by two bytes and a changed first byte must be refused, not read.
    EXPECT_FALSE(WaveformPeaks::deserialize(damaged.left(damaged.size() - 2)).has_value());
    damaged[0] = 'X';
    EXPECT_FALSE(WaveformPeaks::deserialize(damaged).has_value());
}

TEST(WaveformPeaks, TwoHoursFitInFourMegabytes)
{
    WaveformPeaks peaks;
    // Level 0 gets 100 buckets per second of samples, so 7200 s give 720'000 buckets.
    std::vector<qint16> second(WaveformPeaks::sampleRate, 1000);
    for (int s = 0; s < 2 * 3600; ++s) {
        peaks.append(second.data(), second.size());
    }
    peaks.finish();
    EXPECT_EQ(peaks.bucketCount(0), 720'000u);
    EXPECT_LT(peaks.memoryBytes(), 4'100'000u);
}

TEST_F(WaveformTest, BurstOnsetsLandInTheirBucketDespiteTheContainerStartOffset)
{
    const QString clip = delayedBurstClip();

    // The clip really carries the offset: samples decoded without it put the bursts half a second early.
    const QByteArray plain =
        runFfmpeg({QStringLiteral("-i"), clip, QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-ac"),
                   QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("16000"), QStringLiteral("-f"),
                   QStringLiteral("s16le"), QStringLiteral("pipe:1")});
    WaveformPeaks naive;
    naive.append(reinterpret_cast<const qint16*>(plain.constData()), static_cast<std::size_t>(plain.size() / 2));
    naive.finish();
    // Decoded at 16 kHz mono, 160 samples are one 10 ms bucket, as in the reader. The first burst
    // lands near bucket 100 rather than 150, which shows that plain decoding drops the offset.
    ASSERT_EQ(onsets(naive).size(), burstStarts.size());
    EXPECT_LT(onsets(naive)[0], 110);

    WaveformExtractor reader(ffmpeg(), WaveformCache(folder));
    int reports = 0;
    QObject::connect(&reader, &WaveformExtractor::peaksChanged, [&] { ++reports; });
    reader.open(clip);
    EXPECT_EQ(reader.status(), WaveformStatus::reading);
    ASSERT_TRUE(test::waitUntil([&] { return reader.status() != WaveformStatus::reading; }));
    ASSERT_EQ(reader.status(), WaveformStatus::ready) << reader.errorText().toStdString();
    // More than one peaksChanged signal is expected during a single read.
    EXPECT_GE(reports, 2);
    EXPECT_FALSE(reader.servedFromCache());

    const std::vector<qint64> found = onsets(*reader.peaks());
    ASSERT_EQ(found.size(), burstStarts.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The offset moves each burst into the picture's time: (1.0 + 0.5) * 100 = bucket 150 and
        // (2.37 + 0.5) * 100 = bucket 287, each allowed one bucket of error.
        const double truth = (burstStarts[i] + audioDelay) * 100;
        EXPECT_LE(std::abs(static_cast<double>(found[i]) - truth), 1.0) << "burst " << i << " at bucket " << found[i];
    }
    // The lane covers the picture's time from 0: offset plus the 4.2 s track.
    EXPECT_NEAR(reader.peaks()->durationRead().count() / 1e6, audioDelay + 4.2, 0.05);
}

TEST_F(WaveformTest, TheCacheServesAnUnchangedVideoAndForgetsAChangedOne)
{
    const QString clip = delayedBurstClip();
    WaveformExtractor reader(ffmpeg(), WaveformCache(folder));
    reader.open(clip);
    ASSERT_TRUE(test::waitUntil([&] { return reader.status() == WaveformStatus::ready; }));
    const std::size_t buckets = reader.peaks()->bucketCount(0);
    // One finished read leaves exactly one cache file.
    ASSERT_EQ(cacheFiles(reader.cache()).size(), 1);

    // A second reader (a new session) opens the same video: ready at once, no process.
    WaveformExtractor again(ffmpeg(), WaveformCache(folder));
    again.open(clip);
    EXPECT_EQ(again.status(), WaveformStatus::ready);
    EXPECT_TRUE(again.servedFromCache());
    EXPECT_EQ(again.processStarts(), 0);
    EXPECT_EQ(again.peaks()->bucketCount(0), buckets);
    EXPECT_EQ(onsets(*again.peaks()), onsets(*reader.peaks()));

    // Touching the file makes it another file.
    {
        QFile f(clip);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The modification time moves a minute ahead. The reopen below must start a new process,
        // and the earlier file stays, which makes two cache files.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime));
    }
    again.open(clip);
    EXPECT_EQ(again.status(), WaveformStatus::reading);
    EXPECT_EQ(again.processStarts(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return again.status() == WaveformStatus::ready; }));
    EXPECT_EQ(cacheFiles(again.cache()).size(), 2);
}

TEST_F(WaveformTest, TheCacheDropsTheLeastRecentlyUsedAboveItsCap)
{
    WaveformPeaks peaks;
    std::vector<qint16> samples(160 * 1000, 5);
    peaks.append(samples.data(), samples.size());
    peaks.finish();
    const qint64 fileSize = peaks.serialize().size();
    // The cap is exactly three stored files, so a fourth store must evict one file.
    const WaveformCache cache(folder, fileSize * 3);
    for (const char* key : {"a", "b", "c"}) {
        ASSERT_TRUE(cache.store(QString::fromLatin1(key), peaks));
        // File times are not finer than the file system's; make the order plain.
        QFile f(cache.filePath(QString::fromLatin1(key)));
        f.open(QIODevice::ReadWrite);
        // Sets a at -3 s, b at -2 s and c at -1 s (the character codes of a, b and c are 97, 98
        // and 99), so the times run a, b, c from oldest to newest.
        f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-100 + key[0]), QFileDevice::FileModificationTime);
    }
    ASSERT_TRUE(cache.load(QStringLiteral("a")).has_value()); // a is now the newest
    // After a is loaded, b is the oldest, so storing d past the cap removes b.
    ASSERT_TRUE(cache.store(QStringLiteral("d"), peaks));
    QStringList left = cacheFiles(cache);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("a.peaks"), QStringLiteral("c.peaks"), QStringLiteral("d.peaks")}));
}

TEST_F(WaveformTest, CancellingMidwayLeavesNoProcessAndNoFileAndTheNextOpenReadsAgain)
{
    // Half an hour of plain samples: long enough to be stopped while it is read.
    const QString clip = clipPath(QStringLiteral("long.mkv"));
    // 1800 s of 8 kHz PCM cannot be read before the checks below run.
    runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("sine=frequency=300:sample_rate=8000:duration=1800"), QStringLiteral("-c:a"),
               QStringLiteral("pcm_s16le"), clip});
    WaveformExtractor reader(ffmpeg(), WaveformCache(folder));
    for (bool byNewVideo : {false, true}) {
        SCOPED_TRACE(byNewVideo ? "another video opened" : "cancelled");
        reader.open(clip);
        const qint64 pid = reader.processId();
        ASSERT_GT(pid, 0);
        // The wait lasts only until the first buckets appear, so the stop happens while the
        // process is reading.
        ASSERT_TRUE(test::waitUntil([&] { return reader.peaks() && reader.peaks()->bucketCount(0) > 0; }));
        ASSERT_EQ(reader.status(), WaveformStatus::reading);

        // The child runs at a lower priority (field 19 of its stat line).
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
        // Splits after the last ')' because the command name in parentheses may hold spaces. Field
        // 3 is then index 0, so field 19 is index 16.
        const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
        EXPECT_EQ(fields.value(16).toInt(), WaveformExtractor::childNiceness);

        if (byNewVideo) {
            // Opening an empty path must stop the running read just as cancel does, but it leaves
            // the reader idle.
            reader.open(QString());
            EXPECT_EQ(reader.status(), WaveformStatus::idle);
        } else {
            reader.cancel();
            EXPECT_EQ(reader.status(), WaveformStatus::cancelled);
        }
        EXPECT_EQ(reader.processId(), 0);
        EXPECT_EQ(reader.peaks(), nullptr);
        EXPECT_TRUE(processGone(pid));
        // The predicate never holds, so this spins the event loop for 100 ms, giving a late cache
        // write the chance to appear before the folder is checked.
        test::waitUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_TRUE(cacheFiles(reader.cache()).isEmpty()) << cacheFiles(reader.cache()).join(' ').toStdString();
    }
    // One process per pass of the loop; a stopped read is not served or counted from the cache.
    EXPECT_EQ(reader.processStarts(), 2);
}

TEST_F(WaveformTest, FilesWithoutUsableAudioShowNothingAndSaySo)
{
    const QString silentVideo = clipPath(QStringLiteral("no audio.mp4"));
    // The video gets no audio stream, which must read as noAudio rather than a failure.
    runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("testsrc=size=160x90:rate=25:duration=1"), QStringLiteral("-c:v"),
               QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), silentVideo});
    const QString garbage = clipPath(QStringLiteral("garbage.mp4"));
    {
        QFile f(garbage);
        f.open(QIODevice::WriteOnly);
        QByteArray bytes(200'000, '\0');
        // Fills all 200'000 bytes as 50'000 random 32-bit words from a fixed seed.
        QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        f.write(bytes);
    }
    // The header promises an audio track whose data is cut off.
    const QString cut = clipPath(QStringLiteral("cut.mkv"));
    {
        const QString whole = clipPath(QStringLiteral("whole.mkv"));
        runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("sine=duration=5"), QStringLiteral("-c:a"), QStringLiteral("flac"), whole});
        QFile in(whole);
        in.open(QIODevice::ReadOnly);
        // Keeps only the first 600 bytes: the container header survives while the FLAC data is cut
        // off.
        QByteArray bytes = in.read(600);
        QFile out(cut);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
    }
    const struct {
        const char* name;
        QString path;
        WaveformStatus status;
    } cases[] = {
        {"video without audio", silentVideo, WaveformStatus::noAudio},
        {"random bytes", garbage, WaveformStatus::failed},
        {"audio cut off after the header", cut, WaveformStatus::failed},
        {"missing file", clipPath(QStringLiteral("nowhere.mp4")), WaveformStatus::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaveformExtractor reader(ffmpeg(), WaveformCache(folder));
        reader.open(c.path);
        ASSERT_TRUE(test::waitUntil([&] { return reader.status() != WaveformStatus::reading; }));
        EXPECT_EQ(reader.status(), c.status) << reader.errorText().toStdString();
        EXPECT_EQ(reader.peaks(), nullptr);
        // No case, the missing file included, may leave a cache file behind.
        EXPECT_TRUE(cacheFiles(reader.cache()).isEmpty());
    }
    // An FFmpeg that is not there is a failure too, not a crash.
    WaveformExtractor missing(clipPath(QStringLiteral("no-ffmpeg")), WaveformCache(folder));
    missing.open(delayedBurstClip());
    ASSERT_TRUE(test::waitUntil([&] { return missing.status() != WaveformStatus::reading; }));
    EXPECT_EQ(missing.status(), WaveformStatus::failed);
}

} // namespace
} // namespace lirenna
