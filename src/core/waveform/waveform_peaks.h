#pragma once

#include "ass/ass_time.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace lirenna {

// The lowest and highest sample of a stretch of audio.
struct WaveformRange {
    qint16 min = 0;
    qint16 max = 0;
};

// The outline of a mono 16 kHz track: the lowest and highest sample of every 10 ms,
// and above that levels each four times coarser, so a question about any stretch of
// time reads a handful of values whatever the zoom. The levels grow as samples
// arrive; a coarse level holds every whole group of four of the level below, the
// rest is read from the finer levels. About 3.9 MB for two hours.
class WaveformPeaks {
public:
    static constexpr int sampleRate = 16000;
    static constexpr int bucketSamples = 160; // 10 ms
    static constexpr int levelFactor = 4;
    static constexpr Duration bucketDuration{10'000};

    WaveformPeaks();
    WaveformPeaks(WaveformPeaks&&) noexcept;
    WaveformPeaks& operator=(WaveformPeaks&&) noexcept;
    ~WaveformPeaks();

    // Adds samples in order; a bucket is closed each 160 samples.
    void append(const qint16* samples, std::size_t count);
    // Closes the last, partial bucket.
    void finish();

    qint64 samplesRead() const { return _samples; }
    // The time covered by closed buckets, from 0.
    Duration durationRead() const;
    int levelCount() const { return static_cast<int>(_levels.size()); }
    std::size_t bucketCount(int level = 0) const;
    WaveformRange bucket(int level, std::size_t index) const;
    // Lowest and highest sample over [from, to), from closed buckets only; nothing
    // when no closed bucket lies in it.
    std::optional<WaveformRange> range(Duration from, Duration to) const;
    // Bytes held by the levels.
    std::size_t memoryBytes() const;

    // The finest level with a small header; the coarser levels are made again on reading.
    QByteArray serialize() const;
    static std::optional<WaveformPeaks> deserialize(QByteArrayView bytes);
    static constexpr quint32 formatVersion = 1;

private:
    // Storage in fixed blocks, so a growing level never copies itself or holds
    // twice the memory it needs.
    class Level {
    public:
        static constexpr std::size_t blockSize = 4096;
        void push(WaveformRange r);
        WaveformRange at(std::size_t i) const { return (*_blocks[i / blockSize])[i % blockSize]; }
        std::size_t size() const { return _size; }
        std::size_t memoryBytes() const;

    private:
        std::vector<std::unique_ptr<std::array<WaveformRange, blockSize>>> _blocks;
        std::size_t _size = 0;
    };

    void _close(WaveformRange r);

    std::vector<Level> _levels;
    qint64 _samples = 0;
    int _pending = 0; // samples in the open bucket
    WaveformRange _open{};
    bool _finished = false;
};

} // namespace lirenna
