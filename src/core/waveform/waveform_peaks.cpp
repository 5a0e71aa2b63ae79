/*
 * Builds a min/max pyramid of audio samples. Level 0 holds one range per bucketSamples samples.
 * Each time a level completes a group of levelFactor entries, their merged range is pushed one
 * level up. range answers a time span from the coarsest levels its bucket bounds allow. serialize
 * writes only level 0, and deserialize rebuilds the upper levels by replaying _close.
 */
#include "waveform/waveform_peaks.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace lirenna {

namespace {

constexpr char magic[8] = {'L', 'I', 'R', 'W', 'A', 'V', 'E', '\0'};
// Magic (8), format version (4), sample count (8) and bucket count (8): 28 bytes, then 4 bytes
// (min, max) per bucket.
constexpr qsizetype headerSize = 8 + 4 + 8 + 8;

WaveformRange merged(WaveformRange a, WaveformRange b)
{
    return {std::min(a.min, b.min), std::max(a.max, b.max)};
}

} // namespace

WaveformPeaks::WaveformPeaks() = default;
WaveformPeaks::WaveformPeaks(WaveformPeaks&&) noexcept = default;
WaveformPeaks& WaveformPeaks::operator=(WaveformPeaks&&) noexcept = default;
WaveformPeaks::~WaveformPeaks() = default;

void WaveformPeaks::Level::push(WaveformRange r)
{
    // Entries live in fixed blocks held by pointer, so growth allocates a new block instead of
    // copying existing ranges.
    if (_size % blockSize == 0) {
        _blocks.push_back(std::make_unique<std::array<WaveformRange, blockSize>>());
    }
    (*_blocks.back())[_size % blockSize] = r;
    ++_size;
}

std::size_t WaveformPeaks::Level::memoryBytes() const
{
    // Counts the blocks and the pointer vector; the Level object itself is counted by the caller's
    // capacity term.
    return _blocks.size() * sizeof(std::array<WaveformRange, blockSize>)
        + _blocks.capacity() * sizeof(std::unique_ptr<std::array<WaveformRange, blockSize>>);
}

void WaveformPeaks::append(const qint16* samples, std::size_t count)
{
    _samples += static_cast<qint64>(count);
    std::size_t i = 0;
    while (i < count) {
        if (_pending == 0) {
            // An open bucket starts from its first sample, so no sentinel extreme is needed.
            _open = {samples[i], samples[i]};
        }
        // At most the rest of the open bucket is taken; a chunk that crosses a bucket boundary
        // closes the bucket and starts the next one on the following pass.
        const std::size_t take = std::min<std::size_t>(count - i, bucketSamples - _pending);
        qint16 lo = _open.min;
        qint16 hi = _open.max;
        for (std::size_t k = i; k < i + take; ++k) {
            lo = std::min(lo, samples[k]);
            hi = std::max(hi, samples[k]);
        }
        _open = {lo, hi};
        _pending += static_cast<int>(take);
        i += take;
        if (_pending == bucketSamples) {
            _close(_open);
            _pending = 0;
        }
    }
}

void WaveformPeaks::finish()
{
    // The final, partial bucket is closed so its samples count; the bucket count then equals
    // ceil(samples / bucketSamples), which deserialize checks.
    if (_pending > 0) {
        _close(_open);
        _pending = 0;
    }
    _finished = true;
}

void WaveformPeaks::_close(WaveformRange r)
{
    std::size_t level = 0;
    for (;;) {
        if (_levels.size() <= level) {
            _levels.emplace_back();
        }
        Level& l = _levels[level];
        l.push(r);
        // With a levelFactor of 4, the 4th push at level 0 pushes the merge of entries 0–3 to
        // level 1, and the 16th push reaches level 2. A level therefore holds floor(n /
        // levelFactor) entries for n below it.
        if (l.size() % levelFactor != 0) {
            return;
        }
        const std::size_t first = l.size() - levelFactor;
        r = l.at(first);
        for (std::size_t k = first + 1; k < l.size(); ++k) {
            r = merged(r, l.at(k));
        }
        ++level;
    }
}

Duration WaveformPeaks::durationRead() const
{
    // Counts closed buckets only; the open bucket adds nothing until finish.
    return Duration(static_cast<qint64>(bucketCount(0)) * bucketDuration.count());
}

std::size_t WaveformPeaks::bucketCount(int level) const
{
    return level < levelCount() ? _levels[static_cast<std::size_t>(level)].size() : 0;
}

WaveformRange WaveformPeaks::bucket(int level, std::size_t index) const
{
    return _levels[static_cast<std::size_t>(level)].at(index);
}

std::optional<WaveformRange> WaveformPeaks::range(Duration from, Duration to) const
{
    if (_levels.empty()) {
        return std::nullopt;
    }
    const qint64 step = bucketDuration.count();
    // Buckets that start in [from, to); a stretch shorter than a bucket takes the bucket it lies in.
    qint64 lo = std::max<qint64>(0, from.count() / step);
    // Bucket step 10: from 25 to 27 gives lo 2 and hi 3 (bucket 2 alone); from 20 to 45 gives
    // buckets 2, 3 and 4.
    qint64 hi = std::max<qint64>(lo + 1, (to.count() + step - 1) / step);
    // A span that starts past the last bucket read ends up empty and returns nothing.
    hi = std::min<qint64>(hi, static_cast<qint64>(_levels[0].size()));
    if (lo >= hi) {
        return std::nullopt;
    }
    std::optional<WaveformRange> out;
    auto take = [&](int level, qint64 i) {
        const WaveformRange r = bucket(level, static_cast<std::size_t>(i));
        out = out ? merged(*out, r) : r;
    };
    int level = 0;
    // Edge buckets not aligned to levelFactor are taken at this level, then the bounds are divided
    // to move up. With factor 4, lo 1 and hi 11: take 1–3 and 8–10, then at level 1 take entry 1,
    // which covers buckets 4–7. Because hi never exceeds the level-0 size, every aligned group
    // below it exists one level up.
    while (lo < hi) {
        while (lo < hi && lo % levelFactor != 0) {
            take(level, lo++);
        }
        while (hi > lo && hi % levelFactor != 0) {
            take(level, --hi);
        }
        if (lo >= hi) {
            break;
        }
        if (level + 1 < levelCount()) {
            lo /= levelFactor;
            hi /= levelFactor;
            ++level;
        } else {
            // The top level has nothing above it, so its remaining entries are merged one by one.
            while (lo < hi) {
                take(level, lo++);
            }
        }
    }
    return out;
}

std::size_t WaveformPeaks::memoryBytes() const
{
    std::size_t bytes = _levels.capacity() * sizeof(Level);
    for (const Level& l : _levels) {
        bytes += l.memoryBytes();
    }
    return bytes;
}

QByteArray WaveformPeaks::serialize() const
{
    // Only level 0 is written; the upper levels follow from it.
    const std::size_t count = bucketCount(0);
    QByteArray out;
    out.reserve(headerSize + static_cast<qsizetype>(count * 4));
    out.append(magic, 8);
    char buf[8];
    qToLittleEndian<quint32>(formatVersion, buf);
    out.append(buf, 4);
    qToLittleEndian<quint64>(static_cast<quint64>(_samples), buf);
    out.append(buf, 8);
    qToLittleEndian<quint64>(count, buf);
    out.append(buf, 8);
    for (std::size_t i = 0; i < count; ++i) {
        const WaveformRange r = bucket(0, i);
        qToLittleEndian<qint16>(r.min, buf);
        qToLittleEndian<qint16>(r.max, buf + 2);
        out.append(buf, 4);
    }
    return out;
}

std::optional<WaveformPeaks> WaveformPeaks::deserialize(QByteArrayView bytes)
{
    if (bytes.size() < headerSize || std::memcmp(bytes.data(), magic, 8) != 0) {
        return std::nullopt;
    }
    const char* p = bytes.data();
    if (qFromLittleEndian<quint32>(p + 8) != formatVersion) {
        return std::nullopt;
    }
    const auto samples = qFromLittleEndian<quint64>(p + 12);
    const auto count = qFromLittleEndian<quint64>(p + 20);
    // count ≤ size keeps count * 4 from overflowing. The body must be exactly count * 4 bytes, and
    // count must equal ceil(samples / bucketSamples): 2.5 buckets' worth of samples needs 3
    // buckets.
    if (count > static_cast<quint64>(bytes.size()) || static_cast<quint64>(bytes.size() - headerSize) != count * 4
        || (samples + bucketSamples - 1) / bucketSamples != count) {
        return std::nullopt;
    }
    WaveformPeaks peaks;
    p += headerSize;
    for (quint64 i = 0; i < count; ++i, p += 4) {
        const WaveformRange r{qFromLittleEndian<qint16>(p), qFromLittleEndian<qint16>(p + 2)};
        if (r.min > r.max) {
            return std::nullopt;
        }
        // Replaying _close builds the same upper levels as a live read.
        peaks._close(r);
    }
    // Set directly because _close does not count samples; _pending stays 0, so nothing is open.
    peaks._samples = static_cast<qint64>(samples);
    peaks._finished = true;
    return peaks;
}

} // namespace lirenna
