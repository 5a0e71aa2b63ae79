#pragma once

#include "ass/ass_time.h"
#include "sync/speech_activity.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace lirenna {

// A line's times as the aligner sees them; the times may lie anywhere, also before 0.
struct SyncSpan {
    Duration start{0};
    Duration end{0};
};

// New times from old: ratio * t + offset.
struct TimeMapping {
    double ratio = 1.0;
    Duration offset{0};

    Duration map(Duration t) const;
    bool isIdentity() const { return ratio == 1.0 && offset == Duration(0); }
    friend bool operator==(const TimeMapping&, const TimeMapping&) = default;
};

// The mapping that takes two times to the times they should have; nothing when the
// two times are equal or the mapping would reverse or stretch beyond reason (a ratio
// outside 0.5 to 2).
std::optional<TimeMapping> twoPointMapping(Duration first, Duration firstTarget, Duration second,
                                           Duration secondTarget);

// Why an alignment is not applied.
enum class SyncRefusal {
    none,
    noSpeech, // the track holds (almost) no speech
    tooFewLines, // fewer lines than a match needs
    weakMatch, // no placement stands out: music, noise or another film
    cancelled,
};

struct SyncOptions {
    Duration searchRange = std::chrono::minutes(10); // the farthest offset tried, either way
    bool trySpeeds = true; // the frame-rate ratios and a free linear fit
    double threshold = 0.5; // the confidence below which nothing is applied
};

struct SyncProposal {
    TimeMapping mapping;
    double confidence = 0; // 0 to 1
    bool freeFit = false; // the ratio came from the free fit, not from a frame-rate pair
    SyncRefusal refusal = SyncRefusal::none;
    // The share of the lines' time with speech, before and after the mapping.
    double matchBefore = 0;
    double matchAfter = 0;
    bool canApply() const { return refusal == SyncRefusal::none && !mapping.isIdentity(); }
};

// The speed ratios of the common frame-rate mix-ups (25/23.976 and the like) and their
// inverses.
const std::array<double, 8>& frameRateRatios();

// Finds the mapping that best lines up the lines' on/off signal with the speech: for
// ratio 1, each frame-rate ratio and a free linear fit, the offset within the search
// range is found by cross-correlation (by FFT at 80 ms), then refined at 10 ms; the
// best-scoring mapping wins, a free fit only when it is clearly better. The confidence
// grows with how far the winning peak stands above every other placement. progress is
// told the share done and returns false to stop (then the refusal is cancelled).
// Safe to run on any thread: it touches nothing but its arguments.
SyncProposal alignToSpeech(const SpeechActivity& speech, const std::vector<SyncSpan>& lines,
                           const SyncOptions& options = {}, const std::function<bool(double)>& progress = {});

} // namespace lirenna
