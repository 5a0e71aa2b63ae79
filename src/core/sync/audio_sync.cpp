#include "sync/audio_sync.h"

#include "sync/fft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>

namespace lirenna {

namespace {

using Complex = std::complex<double>;
constexpr qint64 frameUs = SpeechActivity::frameDuration.count();
constexpr int coarseFactor = 8; // 10 ms frames in one 80 ms step of the first search
constexpr int minimumLines = 3;
constexpr double minimumSpeechShare = 0.005;
constexpr qint64 refineFrames = 100; // ±1 s around a coarse peak: lines that outlast their words leave it that loose
constexpr qint64 peakClearance = 100; // coarse steps (8 s) around the peak left out of "every other placement"
constexpr qint64 onsetFrames = 30; // the speech looked at before and after a line's start
constexpr double freeFitGain = 1.02;
constexpr double freeFitApart = 1e-3; // a free ratio closer than this to a tried one is not tried // how much better a
                                      // free ratio must score than a frame-rate one

// Speech as +1 and silence as -1 per 10 ms, with prefix sums; 0 outside the track.
class SpeechSums {
public:
    explicit SpeechSums(const SpeechActivity& speech)
    {
        const auto& f = speech.frames();
        _sums.resize(f.size() + 1, 0);
        for (std::size_t i = 0; i < f.size(); ++i) {
            _sums[i + 1] = _sums[i] + (f[i] ? 1 : -1);
        }
        _ons.resize(f.size() + 1, 0);
        for (std::size_t i = 0; i < f.size(); ++i) {
            _ons[i + 1] = _ons[i] + f[i];
        }
    }
    qint64 frames() const { return qint64(_sums.size()) - 1; }
    // Sum of ±1 over [from, to).
    qint64 sum(qint64 from, qint64 to) const { return _at(_sums, to) - _at(_sums, from); }
    // Frames with speech in [from, to).
    qint64 ons(qint64 from, qint64 to) const { return _at(_ons, to) - _at(_ons, from); }

private:
    static qint64 _at(const std::vector<qint64>& v, qint64 i)
    {
        return v[std::size_t(std::clamp<qint64>(i, 0, qint64(v.size()) - 1))];
    }
    std::vector<qint64> _sums;
    std::vector<qint64> _ons;
};

// The lines' times under a ratio in 10 ms frames: their merged on-intervals
// [first, second) and each line's start.
struct Intervals {
    std::vector<std::pair<qint64, qint64>> spans;
    std::vector<qint64> starts;
    bool empty() const { return spans.empty(); }
    const std::pair<qint64, qint64>& front() const { return spans.front(); }
    const std::pair<qint64, qint64>& back() const { return spans.back(); }
};

Intervals intervalsOf(const std::vector<SyncSpan>& lines, double ratio)
{
    std::vector<std::pair<qint64, qint64>> all;
    all.reserve(lines.size());
    for (const SyncSpan& l : lines) {
        const auto s = qint64(std::llround(ratio * double(l.start.count()) / double(frameUs)));
        const auto e = qint64(std::llround(ratio * double(l.end.count()) / double(frameUs)));
        if (e > s) {
            all.emplace_back(s, e);
        }
    }
    std::sort(all.begin(), all.end());
    Intervals out;
    for (const auto& iv : all) {
        if (out.starts.empty() || out.starts.back() != iv.first) {
            out.starts.push_back(iv.first);
        }
        if (!out.spans.empty() && iv.first <= out.spans.back().second) {
            out.spans.back().second = std::max(out.spans.back().second, iv.second);
        } else {
            out.spans.push_back(iv);
        }
    }
    return out;
}

// Agreement of the lines' on/off signal (over the span from the first line to the last)
// with the speech, the lines moved by shift frames; plus, for each line, how well its
// start sits on an onset of speech (speech after it, none before). The on/off signal
// alone cannot place lines that outlast their speech, as most subtitles do: sliding
// such a line within the silence after its words changes nothing; the starts can.
qint64 score(const Intervals& iv, const SpeechSums& sums, qint64 shift)
{
    if (iv.empty()) {
        return 0;
    }
    qint64 on = 0;
    for (const auto& [s, e] : iv.spans) {
        on += sums.sum(s + shift, e + shift);
    }
    qint64 onsets = 0;
    for (qint64 s : iv.starts) {
        onsets += sums.sum(s + shift, s + shift + onsetFrames) - sums.sum(s + shift - onsetFrames, s + shift);
    }
    return 2 * on - sums.sum(iv.front().first + shift, iv.back().second + shift) + onsets;
}

double matchShare(const Intervals& iv, const SpeechSums& sums, qint64 shift)
{
    qint64 total = 0;
    qint64 on = 0;
    for (const auto& [s, e] : iv.spans) {
        total += e - s;
        on += sums.ons(s + shift, e + shift);
    }
    return total > 0 ? double(on) / double(total) : 0;
}

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

struct Peak {
    qint64 shift = 0; // 10 ms frames
    qint64 score = std::numeric_limits<qint64>::min();
    double prominence = 0; // (peak - next best elsewhere) / (peak - mean)
    double z = 0; // (peak - mean) / deviation
};

// The cross-correlation of a ratio's on/off signal with the speech at 80 ms by FFT, its
// best offset within the range refined at 10 ms with the exact score.
class Correlator {
public:
    Correlator(const SpeechSums& sums, qint64 rangeFrames, qint64 longestSpan)
        : _sums(sums)
        , _range(rangeFrames / coarseFactor)
        , _speechSteps((sums.frames() + coarseFactor - 1) / coarseFactor)
        , _plan(FftPlan::sizeFor(std::size_t(_speechSteps + longestSpan / coarseFactor + 2)))
    {
        _speech.assign(_plan.size(), Complex());
        for (qint64 c = 0; c < _speechSteps; ++c) {
            const qint64 from = c * coarseFactor;
            _speech[std::size_t(c)] = double(sums.sum(from, from + coarseFactor)) / coarseFactor;
        }
        _plan.forward(_speech);
    }

    Peak best(const Intervals& iv) const
    {
        Peak peak;
        if (iv.empty()) {
            return peak;
        }
        const qint64 first = floorDiv(iv.front().first, coarseFactor);
        const qint64 last = floorDiv(iv.back().second - 1, coarseFactor) + 1;
        const qint64 steps = last - first;
        std::vector<Complex> x(_plan.size(), Complex());
        // ±1 inside the span, averaged over each 80 ms step.
        std::vector<double> frames(std::size_t(steps * coarseFactor), -1.0);
        for (const auto& [s, e] : iv.spans) {
            for (qint64 f = s; f < e; ++f) {
                frames[std::size_t(f - first * coarseFactor)] = 1.0;
            }
        }
        for (qint64 f = 0; f < iv.front().first - first * coarseFactor; ++f) {
            frames[std::size_t(f)] = 0;
        }
        for (qint64 f = iv.back().second - first * coarseFactor; f < steps * coarseFactor; ++f) {
            frames[std::size_t(f)] = 0;
        }
        for (qint64 c = 0; c < steps; ++c) {
            double v = 0;
            for (int k = 0; k < coarseFactor; ++k) {
                v += frames[std::size_t(c * coarseFactor + k)];
            }
            x[std::size_t(c)] = v / coarseFactor;
        }
        _plan.forward(x);
        for (std::size_t i = 0; i < x.size(); ++i) {
            const Complex a = std::conj(x[i]);
            const Complex b = _speech[i];
            x[i] = {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
        }
        _plan.inverse(x);
        // Lag j puts the span's first step on speech step j; the shift is j - first.
        const auto size = qint64(_plan.size());
        std::vector<double> curve;
        curve.reserve(std::size_t(2 * _range + 1));
        qint64 bestAt = 0;
        double bestValue = -std::numeric_limits<double>::infinity();
        for (qint64 k = -_range; k <= _range; ++k) {
            const qint64 j = first + k;
            double v = 0;
            if (j > -steps && j < _speechSteps) {
                v = x[std::size_t(((j % size) + size) % size)].real();
            }
            curve.push_back(v);
            if (v > bestValue) {
                bestValue = v;
                bestAt = k;
            }
        }
        double mean = 0;
        for (double v : curve) {
            mean += v;
        }
        mean /= double(curve.size());
        double var = 0;
        double other = -std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < curve.size(); ++i) {
            var += (curve[i] - mean) * (curve[i] - mean);
            if (std::abs(qint64(i) - _range - bestAt) > peakClearance) {
                other = std::max(other, curve[i]);
            }
        }
        const double deviation = std::sqrt(var / double(curve.size()));
        peak.z = deviation > 0 ? (bestValue - mean) / deviation : 0;
        if (!std::isfinite(other)) {
            other = mean;
        }
        peak.prominence = bestValue > mean ? std::clamp((bestValue - other) / (bestValue - mean), 0.0, 1.0) : 0;
        // Refine at 10 ms around the coarse peak.
        const qint64 centre = bestAt * coarseFactor;
        for (qint64 s = centre - refineFrames; s <= centre + refineFrames; ++s) {
            const qint64 v = score(iv, _sums, s);
            if (v > peak.score || (v == peak.score && std::abs(s - centre) < std::abs(peak.shift - centre))) {
                peak.score = v;
                peak.shift = s;
            }
        }
        return peak;
    }

private:
    const SpeechSums& _sums;
    qint64 _range; // coarse steps
    qint64 _speechSteps;
    FftPlan _plan;
    std::vector<Complex> _speech; // transformed
};

struct Candidate {
    double ratio = 1;
    Peak peak;
    bool free = false;
};

// The best shift of a ratio near a given one, by the exact score.
Peak localBest(const std::vector<SyncSpan>& lines, const SpeechSums& sums, double ratio, qint64 around, qint64 reach)
{
    const Intervals iv = intervalsOf(lines, ratio);
    Peak p;
    for (qint64 s = around - reach; s <= around + reach; ++s) {
        const qint64 v = score(iv, sums, s);
        if (v > p.score) {
            p.score = v;
            p.shift = s;
        }
    }
    return p;
}

// A ratio free of the frame-rate pairs: the lines in four groups are placed on their
// own at ratio 1; a straight line through the groups' offsets over their times gives
// the drift.
std::optional<double> freeRatio(const std::vector<SyncSpan>& sorted, const Correlator& correlator)
{
    constexpr std::size_t groups = 4;
    if (sorted.size() < groups * minimumLines) {
        return std::nullopt;
    }
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<double> ws;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t from = sorted.size() * g / groups;
        const std::size_t to = sorted.size() * (g + 1) / groups;
        std::vector<SyncSpan> part(sorted.begin() + qsizetype(from), sorted.begin() + qsizetype(to));
        const Intervals iv = intervalsOf(part, 1.0);
        if (iv.empty()) {
            continue;
        }
        const Peak p = correlator.best(iv);
        const double w = p.prominence * std::max(0.0, p.z);
        if (w <= 0) {
            continue;
        }
        xs.push_back(0.5 * double(iv.front().first + iv.back().second));
        ys.push_back(double(p.shift));
        ws.push_back(w);
    }
    if (xs.size() < 2) {
        return std::nullopt;
    }
    double sw = 0, sx = 0, sy = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        sw += ws[i];
        sx += ws[i] * xs[i];
        sy += ws[i] * ys[i];
    }
    const double mx = sx / sw;
    const double my = sy / sw;
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        sxx += ws[i] * (xs[i] - mx) * (xs[i] - mx);
        sxy += ws[i] * (xs[i] - mx) * (ys[i] - my);
    }
    if (sxx <= 0) {
        return std::nullopt;
    }
    const double ratio = 1.0 + sxy / sxx;
    if (!(ratio > 0.8 && ratio < 1.25)) {
        return std::nullopt;
    }
    return ratio;
}

// Polishes a free ratio: around it, the ratio and shift with the best exact score. A
// change of ratio is paired with the shift that keeps the lines' middle in place.
Candidate polish(const std::vector<SyncSpan>& lines, const SpeechSums& sums, Candidate c)
{
    const Intervals plain = intervalsOf(lines, 1.0);
    const double middle = 0.5 * double(plain.front().first + plain.back().second);
    for (double step : {1e-3, 1e-4, 1e-5}) {
        const double centre = c.ratio;
        const qint64 shift = c.peak.shift;
        for (int i = -10; i <= 10; ++i) {
            const double r = centre * (1.0 + step * i);
            const Peak p = localBest(lines, sums, r, shift + qint64(std::llround((centre - r) * middle)), 8);
            if (p.score > c.peak.score) {
                c.ratio = r;
                c.peak.score = p.score;
                c.peak.shift = p.shift;
            }
        }
    }
    return c;
}

} // namespace

Duration TimeMapping::map(Duration t) const
{
    const double us = ratio * double(t.count()) + double(offset.count());
    // To the whole millisecond, as the document keeps times.
    return Duration(std::llround(us / 1000.0) * 1000);
}

std::optional<TimeMapping> twoPointMapping(Duration first, Duration firstTarget, Duration second, Duration secondTarget)
{
    if (first == second) {
        return std::nullopt;
    }
    const double ratio = double((secondTarget - firstTarget).count()) / double((second - first).count());
    if (!(ratio >= 0.5 && ratio <= 2.0)) {
        return std::nullopt;
    }
    TimeMapping m;
    m.ratio = ratio;
    m.offset = Duration(std::llround(double(firstTarget.count()) - ratio * double(first.count())));
    return m;
}

const std::array<double, 8>& frameRateRatios()
{
    static const std::array<double, 8> ratios = [] {
        const double film = 24000.0 / 1001.0;
        const double ntsc = 30000.0 / 1001.0;
        const std::array<double, 4> pairs{25.0 / film, 24.0 / film, 25.0 / 24.0, 30.0 / ntsc};
        std::array<double, 8> out{};
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            out[2 * i] = pairs[i];
            out[2 * i + 1] = 1.0 / pairs[i];
        }
        return out;
    }();
    return ratios;
}

SyncProposal alignToSpeech(const SpeechActivity& speech, const std::vector<SyncSpan>& lines, const SyncOptions& options,
                           const std::function<bool(double)>& progress)
{
    SyncProposal out;
    std::vector<SyncSpan> sorted;
    sorted.reserve(lines.size());
    for (const SyncSpan& l : lines) {
        if (l.end > l.start) {
            sorted.push_back(l);
        }
    }
    std::sort(sorted.begin(), sorted.end(), [](const SyncSpan& a, const SyncSpan& b) { return a.start < b.start; });
    if (qsizetype(sorted.size()) < minimumLines) {
        out.refusal = SyncRefusal::tooFewLines;
        return out;
    }
    const SpeechSums sums(speech);
    out.matchBefore = matchShare(intervalsOf(sorted, 1.0), sums, 0);
    if (speech.speechShare() < minimumSpeechShare) {
        out.refusal = SyncRefusal::noSpeech;
        return out;
    }
    std::vector<double> ratios{1.0};
    if (options.trySpeeds) {
        // 24/23.976 and 30/29.97 are one ratio: each is tried once.
        for (double r : frameRateRatios()) {
            if (std::none_of(ratios.begin(), ratios.end(), [r](double t) { return std::abs(t - r) < 1e-9; })) {
                ratios.push_back(r);
            }
        }
    }
    const double widest = *std::max_element(ratios.begin(), ratios.end()) * 1.25;
    const qint64 longest = qint64(widest * double((sorted.back().end - sorted.front().start).count()) / double(frameUs))
        + 2 * coarseFactor;
    const Correlator correlator(sums, options.searchRange.count() / frameUs, longest);
    const double steps = double(ratios.size() + (options.trySpeeds ? 2 : 0));
    int done = 0;
    const auto report = [&] { return !progress || progress(double(++done) / steps); };

    std::vector<Candidate> candidates;
    for (double r : ratios) {
        candidates.push_back({r, correlator.best(intervalsOf(sorted, r)), false});
        if (!report()) {
            out.refusal = SyncRefusal::cancelled;
            return out;
        }
    }
    auto best = std::max_element(candidates.begin(), candidates.end(),
                                 [](const Candidate& a, const Candidate& b) { return a.peak.score < b.peak.score; });
    Candidate winner = *best;
    if (options.trySpeeds) {
        const auto free = freeRatio(sorted, correlator);
        if (!report()) {
            out.refusal = SyncRefusal::cancelled;
            return out;
        }
        // A free ratio next to one already tried adds nothing but room to fit the noise.
        const bool near = free && std::any_of(ratios.begin(), ratios.end(), [&](double r) {
                              return std::abs(*free / r - 1.0) < freeFitApart;
                          });
        if (free && !near) {
            Candidate c{*free, correlator.best(intervalsOf(sorted, *free)), true};
            c = polish(sorted, sums, c);
            const qint64 margin = qint64(double(std::abs(winner.peak.score)) * (freeFitGain - 1.0));
            if (c.peak.score > winner.peak.score + margin) {
                c.peak.prominence = std::max(c.peak.prominence, winner.peak.prominence);
                c.peak.z = std::max(c.peak.z, winner.peak.z);
                winner = c;
            }
        }
        if (!report()) {
            out.refusal = SyncRefusal::cancelled;
            return out;
        }
    }
    out.mapping.ratio = winner.ratio;
    out.mapping.offset = Duration(winner.peak.shift * frameUs);
    out.freeFit = winner.free;
    out.matchAfter = matchShare(intervalsOf(sorted, winner.ratio), sums, winner.peak.shift);
    // A peak that stands far above the rest of the curve, and above every other placement.
    const double zPart = std::clamp((winner.peak.z - 4.0) / 8.0, 0.0, 1.0);
    out.confidence = std::sqrt(zPart * winner.peak.prominence);
    if (out.confidence < options.threshold) {
        out.refusal = SyncRefusal::weakMatch;
    }
    return out;
}

} // namespace lirenna
