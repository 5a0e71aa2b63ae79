// The alignment of lines to the speech: the FFT under it, two-point mappings, and
// the search on a film spoken here by espeak-ng, shifted and stretched.
#include "spoken_track.h"

#include "sync/audio_sync.h"
#include "sync/fft.h"

#include "test_support.h"

#include <QDir>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace lirenna {
namespace {

using namespace std::chrono_literals;

// Builds the spans the aligner sees: each event's start and end are scaled by ratio, rounded to
// the nearest tick with llround, then shifted by offset. With ratio 1.001 and offset 2 s, a start
// of 10 s becomes 12.01 s. The tests then check that the found mapping takes these back to the
// original times.
std::vector<SyncSpan> spansOf(const AssDocument& doc, double ratio, Duration offset)
{
    std::vector<SyncSpan> out;
    for (const auto& e : doc.events) {
        const auto move = [&](Duration t) { return Duration(std::llround(double(t.count()) * ratio)) + offset; };
        out.push_back({move(e->start), move(e->end)});
    }
    return out;
}

// Checks the forward transform against the direct sum over all n inputs for each tested size. It
// then checks that inverse undoes forward, scaling included, to within 1e-12. A size of 12 must be
// refused with invalid_argument.
TEST(Fft, AgreesWithTheDefinitionAndInvertsItself)
{
    // A fixed seed gives every run the same inputs, so a failure repeats.
    QRandomGenerator rng(3);
    for (std::size_t n : {1u, 2u, 8u, 64u}) {
        std::vector<std::complex<double>> x(n);
        for (auto& v : x) {
            v = {rng.generateDouble() - 0.5, rng.generateDouble() - 0.5};
        }
        auto y = x;
        const FftPlan plan(n);
        plan.forward(y);
        for (std::size_t k = 0; k < n; ++k) {
            std::complex<double> sum;
            for (std::size_t j = 0; j < n; ++j) {
                // The definition, with a negative exponent: X_k = Σ x_j·e^(−2πi·jk/n).
                sum += x[j] * std::polar(1.0, -2 * std::numbers::pi * double(j * k) / double(n));
            }
            EXPECT_NEAR(std::abs(sum - y[k]), 0, 1e-9) << "n " << n << " k " << k;
        }
        plan.inverse(y);
        for (std::size_t k = 0; k < n; ++k) {
            EXPECT_NEAR(std::abs(x[k] - y[k]), 0, 1e-12);
        }
    }
    EXPECT_THROW(FftPlan(12), std::invalid_argument);
}

TEST(TwoPointMapping, TakesBothPointsWhereTheyBelong)
{
    // The ratio is (106−12)/(100−10) = 94/90, so the source midpoint 55 s lands on the target
    // midpoint of 12 s and 106 s, which is 59 s.
    const auto m = twoPointMapping(10s, 12s, 100s, 106s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->map(10s), Duration(12s));
    EXPECT_EQ(m->map(100s), Duration(106s));
    EXPECT_EQ(m->map(55s), Duration(59s));
    // A plain offset: both lines move by the same time.
    const auto shift = twoPointMapping(10s, 7500ms, 20s, 17500ms);
    ASSERT_TRUE(shift);
    EXPECT_DOUBLE_EQ(shift->ratio, 1.0);
    // 10 s goes to 7.5 s and 20 s to 17.5 s, so the ratio is 1 and the offset is −2.5 s.
    EXPECT_EQ(shift->offset, Duration(-2500ms));
    // One point twice, or times that would reverse or crush the lines: no mapping.
    EXPECT_FALSE(twoPointMapping(10s, 12s, 10s, 20s));
    // Here the ratio would be −1. In the next case, 10 s→10 s and 20 s→12 s would give a ratio of
    // 0.2.
    EXPECT_FALSE(twoPointMapping(10s, 20s, 20s, 10s));
    EXPECT_FALSE(twoPointMapping(10s, 10s, 20s, 12s));
}

// One row of the table printed at the end, one for each stretch tried.
struct AccuracyRow {
    double stretch;
    Duration offset;
    TimeMapping found;
    double confidence;
    double within; // share of lines within 40 ms
    Duration worst;
};

TEST(AlignToSpeech, RecoversShiftsAndStretchesOfASpokenFilm)
{
    const auto& film = test::spokenHarbourFilm();
    const SpeechActivity& speech = test::harbourSpeech();
    // Seed 36 keeps the random offsets the same on every run.
    QRandomGenerator rng(36);
    std::vector<double> stretches{1.0};
    for (double r : frameRateRatios()) {
        stretches.push_back(r);
    }
    stretches.push_back(1.013); // a drift of no frame-rate pair: the free fit's
    std::vector<AccuracyRow> rows;
    for (double stretch : stretches) {
        // The offset is in microseconds: bounded gives 0 to 179,999,999, so the offset lies in
        // [−90 s, +90 s).
        const Duration offset = Duration(qint64(rng.bounded(180'000'000)) - 90'000'000);
        const auto moved = spansOf(*film.document, stretch, offset);
        const SyncProposal p = alignToSpeech(speech, moved);
        AccuracyRow row{stretch, offset, p.mapping, p.confidence, 0, Duration(0)};
        int good = 0;
        for (std::size_t i = 0; i < moved.size(); ++i) {
            // Maps each moved start back and compares it with the event's own start; an exact
            // recovery gives zero.
            const Duration error = p.mapping.map(moved[i].start) - film.document->events[qsizetype(i)]->start;
            row.worst = std::max(row.worst, Duration(std::abs(error.count())));
            // 40,000 microseconds is the 40 ms tolerance.
            good += std::abs(error.count()) <= 40'000 ? 1 : 0;
        }
        row.within = double(good) / double(moved.size());
        rows.push_back(row);
        EXPECT_TRUE(p.canApply()) << "stretch " << stretch;
        EXPECT_GE(row.within, 0.95) << "stretch " << stretch << " offset " << offset.count();
    }
    // The table is printed for reading only; nothing asserts on it.
    std::printf("stretch    offset(s)  found ratio  found offset(s)  confidence  within 40 ms  worst(ms)\n");
    for (const auto& r : rows) {
        std::printf("%-9.6f  %9.3f  %11.6f  %15.3f  %10.2f  %11.0f%%  %9.0f\n", r.stretch, r.offset.count() / 1e6,
                    r.found.ratio, r.found.offset.count() / 1e6, r.confidence, r.within * 100, r.worst.count() / 1e3);
    }
}

TEST(AlignToSpeech, FindsNothingToApplyWithoutSpeech)
{
    const auto& doc = *test::spokenHarbourFilm().document;
    // Real lines moved by a plain 4 s, so only the absence of speech can make the search fail.
    const auto lines = spansOf(doc, 1.0, 4s);
    for (const QString& kind : {QStringLiteral("music"), QStringLiteral("noise"), QStringLiteral("silence")}) {
        const SpeechActivity speech =
            test::readSpeech(test::backgroundFilm(kind, 150), QDir(test::tempDir()).filePath(QStringLiteral("cache")));
        // At 10 ms per frame, 14,000 frames are over 140 s, so each background film was actually
        // read through.
        ASSERT_GT(speech.frameCount(), 14000u) << kind.toStdString();
        const SyncProposal p = alignToSpeech(speech, lines);
        EXPECT_FALSE(p.canApply()) << kind.toStdString();
        EXPECT_LT(p.confidence, SyncOptions().threshold) << kind.toStdString();
        // Either refusal passes, since whether any speech is seen in music or noise depends on the
        // detector.
        EXPECT_TRUE(p.refusal == SyncRefusal::noSpeech || p.refusal == SyncRefusal::weakMatch) << kind.toStdString();
        std::printf("%-8s speech share %.3f  confidence %.2f  refusal %d\n", qPrintable(kind), speech.speechShare(),
                    p.confidence, int(p.refusal));
    }
    // Too few lines to say anything, and a cancelled run.
    EXPECT_EQ(alignToSpeech(test::harbourSpeech(), {lines[0], lines[1]}).refusal, SyncRefusal::tooFewLines);
    int calls = 0;
    // The progress callback returns whether to go on. The first call returns true (1 < 2) and the
    // second returns false (2 < 2), which must stop the run.
    const SyncProposal stopped = alignToSpeech(test::harbourSpeech(), lines, {}, [&](double) { return ++calls < 2; });
    EXPECT_EQ(stopped.refusal, SyncRefusal::cancelled);
    // Exactly two calls: none follow the one that said stop.
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace lirenna
