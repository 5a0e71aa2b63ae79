// The speech activity: read with the waveform from a film spoken here by espeak-ng,
// cached beside the peaks, and stored compactly.
#include "spoken_track.h"

#include "sync/speech_activity.h"
#include "waveform/waveform_extractor.h"

#include "test_support.h"

#include <QDir>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>

namespace lirenna {
namespace {

using namespace std::chrono_literals;

TEST(SpeechActivity, SurvivesStorageAndRefusesDamage)
{
    // 1003 frames, about one in three marked as speech, from a fixed seed.
    SpeechActivity a;
    QRandomGenerator rng(5);
    for (int i = 0; i < 1003; ++i) {
        a.append(rng.bounded(3) == 0);
    }
    const QByteArray bytes = a.serialize();
    const auto back = SpeechActivity::deserialize(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->frames(), a.frames());
    // A copy one byte short must be refused, as must one whose first byte is changed.
    EXPECT_FALSE(SpeechActivity::deserialize(bytes.left(bytes.size() - 1)));
    QByteArray wrongMagic = bytes;
    wrongMagic[0] = 'X';
    EXPECT_FALSE(SpeechActivity::deserialize(wrongMagic));
}

TEST(SpeechDetector, FindsTheSpokenLinesAndNotTheGapsAndDecidesAlikeInAnyChunking)
{
    const SpeechActivity& whole = test::harbourSpeech();
    ASSERT_GT(whole.frameCount(), 1000u);
    // Speech is found while the lines speak and seldom between them.
    const auto& doc = *test::spokenHarbourFilm().document;
    std::size_t inside = 0, insideOn = 0;
    std::vector<bool> covered(whole.frameCount(), false);
    for (const auto& e : doc.events) {
        // Frames are 10 ms long: a time in microseconds divided by 10,000 gives its frame. A line
        // from 1.234 s to 2.5 s therefore covers frames 123 to 249.
        for (auto f = std::size_t(e->start.count() / 10000); f < std::size_t(e->end.count() / 10000); ++f) {
            covered[f] = true;
        }
    }
    std::size_t outside = 0, outsideOn = 0;
    for (std::size_t f = 0; f < whole.frameCount(); ++f) {
        (covered[f] ? inside : outside)++;
        (covered[f] ? insideOn : outsideOn) += whole.at(f) ? 1 : 0;
    }
    // More than 60% of frames under lines must be speech, and fewer than 20% of the rest.
    EXPECT_GT(double(insideOn) / double(inside), 0.6);
    EXPECT_LT(double(outsideOn) / double(outside), 0.2);

    // The detector keeps state from frame to frame: fed the same samples in odd pieces it decides alike.
    std::vector<qint16> samples(16000 * 6);
    QRandomGenerator rng(9);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / 16000;
        // Between 1.5 s and 4 s the signal is voiced: a 140 Hz tone whose amplitude swings at 4
        // Hz. Every sample also gets noise from −100 to 99.
        const bool voiced = t > 1.5 && t < 4.0;
        samples[i] = qint16((voiced ? 6000 * std::sin(2 * 3.14159 * 140 * t) * (1 + std::sin(2 * 3.14159 * 4 * t)) : 0)
                            + rng.bounded(200) - 100);
    }
    SpeechDetector one;
    one.append(samples.data(), samples.size());
    one.finish();
    SpeechDetector pieces;
    for (std::size_t i = 0; i < samples.size();) {
        // Pieces of 1 to 400 samples, the last one cut to what remains.
        const std::size_t n = std::min<std::size_t>(1 + rng.bounded(400), samples.size() - i);
        pieces.append(samples.data() + i, n);
        i += n;
    }
    pieces.finish();
    ASSERT_TRUE(one.isValid());
    // 96,000 samples make 600 frames of 10 ms each.
    EXPECT_EQ(one.activity().frameCount(), 600u);
    EXPECT_EQ(pieces.activity().frames(), one.activity().frames());
}

TEST(SpeechActivity, IsCachedBesideThePeaksAndReadAgainWhenOnlyThePeaksAre)
{
    const QString video = test::spokenHarbourFilm().videoPath;
    const QString folder = QDir(test::tempDir()).filePath(QStringLiteral("speech-cache"));
    const SpeechActivity first = test::readSpeech(video, folder);

    // A second extractor over the same cache folder. The true argument also asks for speech, as
    // the later opens with and without it show.
    WaveformExtractor again(test::bundledFfmpeg(), WaveformCache(folder));
    again.open(video, true);
    EXPECT_EQ(again.status(), WaveformStatus::ready);
    // No process is started: peaks and speech both come from the cache.
    EXPECT_EQ(again.processStarts(), 0);
    ASSERT_NE(again.speech(), nullptr);
    EXPECT_EQ(again.speech()->frames(), first.frames());
    // There is one speech frame for each level-0 peak bucket.
    EXPECT_EQ(again.speech()->frameCount(), again.peaks()->bucketCount(0));

    // A cache from before the detector holds the peaks alone.
    const QString older = QDir(test::tempDir()).filePath(QStringLiteral("peaks-only-cache"));
    const WaveformCache peaksOnly(older);
    const QString key = *WaveformCache::keyFor(video, WaveformExtractor::audioStream);
    // Stores the peaks alone under the film's key, leaving no speech in this cache.
    ASSERT_TRUE(peaksOnly.store(key, *again.peaks()));
    WaveformExtractor timeline(test::bundledFfmpeg(), peaksOnly);
    // Opened without asking for speech, the peaks are enough: the extractor is ready at once and
    // has no speech.
    timeline.open(video);
    EXPECT_EQ(timeline.status(), WaveformStatus::ready);
    EXPECT_EQ(timeline.speech(), nullptr);
    WaveformExtractor sync(test::bundledFfmpeg(), peaksOnly);
    sync.open(video, true);
    // When speech is asked for, the same cache isn't enough, so the film is read again.
    EXPECT_EQ(sync.status(), WaveformStatus::reading);
    ASSERT_TRUE(test::waitUntil([&] { return sync.status() != WaveformStatus::reading; }, 60s));
    ASSERT_NE(sync.speech(), nullptr);
    EXPECT_EQ(sync.speech()->frames(), first.frames());
    // The speech read this time is written back into the cache.
    EXPECT_TRUE(peaksOnly.loadSpeech(key).has_value());
}

} // namespace
} // namespace lirenna
