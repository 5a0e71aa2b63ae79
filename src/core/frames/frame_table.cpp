/*
 * Builds and queries a sorted table of frame presentation times. The constructor sorts and
 * deduplicates raw packet times and turns keyframe flags into indices in the sorted list, and the
 * lookups binary-search that list. boundaryTime turns a frame index into a 10 ms-aligned ASS time
 * between two frames, and edgeFrame and nearestBoundaryFrame map times back to frames; past the
 * table's end, edgeFrame and boundaryTime extrapolate with the mean frame duration. serialize
 * writes a fixed header plus raw times and keyframe indices, and deserialize rejects any size,
 * order or range that the constructor could not have produced.
 */
#include "frames/frame_table.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace lirenna {

namespace {
// Lets frameAt report a frame up to 1 ms before its time: a frame at 41 708 µs is already found
// for t = 41 000 µs, since 41 000 + 1 000 passes it.
constexpr Duration tolerance{1'000};
constexpr qint64 assStep = 10'000; // an ASS time's resolution, 10 ms

// Rounds half away from zero to the nearest multiple of 10 000 µs: 41 708 becomes 40 000, 45 000
// becomes 50 000 and -15 000 becomes -20 000.
qint64 roundToAssStep(qint64 us)
{
    return static_cast<qint64>(std::llround(static_cast<double>(us) / assStep)) * assStep;
}
} // namespace

FrameTable::FrameTable(std::vector<Duration> times, std::vector<bool> keyframes)
{
    // Sorting indices rather than the times keeps each time paired with its keyframe flag;
    // stable_sort keeps equal times in arrival order, so the first of a run of duplicates supplies
    // the flag.
    std::vector<std::size_t> order(times.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
    _times.reserve(times.size());
    for (std::size_t i : order) {
        if (!_times.empty() && _times.back() == times[i])
            continue; // a repeated time is one frame on screen
        // A flags vector shorter than times counts the missing flags as false; the index stored is
        // the position in the deduplicated list, so keyframes come out ascending.
        if (i < keyframes.size() && keyframes[i])
            _keyframes.push_back(static_cast<int>(_times.size()));
        _times.push_back(times[i]);
    }
}

Duration FrameTable::frameTime(int i) const
{
    if (_times.empty())
        return Duration{0};
    // frameTime(-3) gives the first frame's time and frameTime(frameCount() + 5) the last frame's.
    return _times[static_cast<std::size_t>(std::clamp(i, 0, frameCount() - 1))];
}

int FrameTable::frameAt(Duration t) const
{
    // The first time beyond t + 1 ms; the frame before it is the one shown.
    auto after = std::upper_bound(_times.begin(), _times.end(), t + tolerance);
    if (after == _times.begin())
        return 0;
    return static_cast<int>(after - _times.begin()) - 1;
}

Duration FrameTable::meanFrameDuration() const
{
    // With fewer than two frames there is no interval to average, so 40 ms is assumed.
    if (_times.size() < 2)
        return Duration{40'000};
    // Times 0, 40 000 and 80 000 give (80 000 - 0) / 2 = 40 000.
    return (_times.back() - _times.front()) / static_cast<qint64>(_times.size() - 1);
}

Duration FrameTable::boundaryTime(int k) const
{
    if (_times.empty() || k <= 0)
        return Duration{0};
    // before is frame k-1's time, or past the end the last time plus (k - frameCount()) mean
    // durations; at is frame k's time, or before plus one mean duration.
    const qint64 before = (k - 1 < frameCount() ? _times[static_cast<std::size_t>(k - 1)]
                                                : _times.back() + meanFrameDuration() * (k - frameCount()))
                              .count();
    const qint64 at =
        k < frameCount() ? _times[static_cast<std::size_t>(k)].count() : before + meanFrameDuration().count();
    // Frames at 0 and 41 708 µs with k = 1: mid = roundToAssStep(20 854) = 20 000, which lies in
    // (0, 41 708] and is returned.
    const qint64 mid = roundToAssStep(before + (at - before) / 2);
    if (mid > before && mid <= at)
        return Duration{mid};
    // Frames less than an ASS step apart: the step inside the interval, when there is one.
    const qint64 firstAfter = (before >= 0 ? before / assStep : (before - assStep + 1) / assStep) * assStep + assStep;
    return Duration{firstAfter <= at ? firstAfter : mid};
}

int FrameTable::edgeFrame(Duration t) const
{
    if (_times.empty())
        return 0;
    // The first frame at or after t; a t between two frames gives the later one.
    const auto it = std::lower_bound(_times.begin(), _times.end(), t);
    if (it != _times.end())
        return static_cast<int>(it - _times.begin());
    const qint64 step = meanFrameDuration().count();
    const qint64 beyond = (t - _times.back()).count();
    // Counts mean durations past the last frame, rounded up: last frame at 1 000 000, mean 40 000,
    // t = 1 050 000 gives frameCount() - 1 + 2.
    return frameCount() - 1 + static_cast<int>((beyond + step - 1) / step);
}

int FrameTable::nearestFrame(Duration t) const
{
    if (_times.empty())
        return 0;
    const auto after = std::lower_bound(_times.begin(), _times.end(), t);
    if (after == _times.begin())
        return 0;
    if (after == _times.end())
        return frameCount() - 1;
    const auto i = static_cast<int>(after - _times.begin());
    // Ties go to the earlier frame: with frames at 0 and 40 000, t = 20 000 gives the first.
    return t - *(after - 1) <= *after - t ? i - 1 : i;
}

int FrameTable::nearestBoundaryFrame(Duration t) const
{
    if (_times.empty())
        return 0;
    // Boundaries rise with k, so the nearest is next to the first boundary at or after t.
    int lo = 0;
    // hi starts at frameCount(), so the result can be frameCount() itself, whose boundary is
    // extrapolated one mean duration past the last frame.
    int hi = frameCount();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (boundaryTime(mid) < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0)
        return 0;
    // Ties go to the lower index, as in nearestFrame.
    return t - boundaryTime(lo - 1) <= boundaryTime(lo) - t ? lo - 1 : lo;
}

QByteArray FrameTable::serialize() const
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    // The header is 4 + 4 + 8 + 8 = 24 bytes, then 8 bytes per time and 4 per keyframe index;
    // deserialize checks the size against exactly this layout.
    s << quint32(0x4C465442) << formatVersion << quint64(_times.size()) << quint64(_keyframes.size());
    for (Duration t : _times)
        s << qint64(t.count());
    for (int k : _keyframes)
        s << qint32(k);
    return out;
}

std::optional<FrameTable> FrameTable::deserialize(QByteArrayView bytes)
{
    // QDataStream needs a QByteArray to read from, so the view is copied.
    QByteArray copy = bytes.toByteArray();
    QDataStream s(copy);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 version = 0;
    quint64 frames = 0;
    quint64 keys = 0;
    s >> magic >> version >> frames >> keys;
    if (s.status() != QDataStream::Ok || magic != 0x4C465442 || version != formatVersion)
        return std::nullopt;
    // 3 frames and 1 keyframe need 24 + 24 + 4 = 52 bytes; any other size is rejected.
    const quint64 expected = 24 + frames * 8 + keys * 4;
    // Counts are bounded and the size must match before reserve, so a damaged count cannot request
    // a huge allocation.
    if (frames > (1ULL << 32) || keys > frames || expected != static_cast<quint64>(copy.size()))
        return std::nullopt;
    FrameTable table;
    table._times.reserve(frames);
    for (quint64 i = 0; i < frames; ++i) {
        qint64 t = 0;
        s >> t;
        // Times must strictly rise, as the constructor leaves them; equal or falling times mean
        // the bytes are damaged.
        if (!table._times.empty() && Duration{t} <= table._times.back())
            return std::nullopt;
        table._times.push_back(Duration{t});
    }
    for (quint64 i = 0; i < keys; ++i) {
        qint32 k = 0;
        s >> k;
        // Keyframe indices must lie within the frames and strictly rise.
        if (k < 0 || static_cast<quint64>(k) >= frames || (!table._keyframes.empty() && k <= table._keyframes.back()))
            return std::nullopt;
        table._keyframes.push_back(k);
    }
    // Catches a failed read in either loop.
    if (s.status() != QDataStream::Ok)
        return std::nullopt;
    return table;
}

} // namespace lirenna
