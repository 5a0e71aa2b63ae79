#pragma once

#include "frames/frame_table.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>
#include <vector>

namespace lirenna {

// Splits bytes that arrive in pieces into whole lines ('\n' or '\r' ends a line).
class LineSplitter {
public:
    using LineHandler = std::function<void(QByteArrayView line)>;
    // Calls onLine for every line completed by bytes.
    void feed(QByteArrayView bytes, const LineHandler& onLine);
    // Hands over a last line that had no end.
    void finish(const LineHandler& onLine);

private:
    QByteArray _partial;
};

// Where the player's clock starts for a file, read from FFmpeg's description of its
// input ("Input #0, <formats>, from '…'" and "Duration: …, start: S, …"). The player
// shows a frame at its time minus the file's start time, except for the MP4/QuickTime
// family, whose times it takes as they are (their start comes from edit lists that
// place the first frame on the file's own timeline). Lines are read with FFmpeg
// keeping the file's own times (-copyts).
class FfmpegInputHeader {
public:
    // True when the line was part of the description (and was used).
    bool readLine(QByteArrayView line);
    // Both lines have been seen.
    bool complete() const { return _sawInput && _sawDuration; }
    // The time to subtract from the file's own times to get the player's.
    Duration playerOrigin() const { return _movFamily ? Duration{0} : _start; }
    // The file's start time (0 when the description gives none).
    Duration start() const { return _start; }

private:
    bool _sawInput = false;
    bool _sawDuration = false;
    bool _movFamily = false;
    Duration _start{0};
};

// Reads FFmpeg's per-packet listing of one stream (its "framecrc" output of a stream
// copy) as it streams in: the "#tb" header gives the time base, then one line per
// packet in decoding order, "stream, dts, pts, duration, size, checksum" and, when the
// packet is not simply a keyframe, ", F=0x<flags>".
class FramePacketReader {
public:
    void feed(QByteArrayView bytes);
    void finish();

    // Packets with a usable time so far.
    std::size_t packetCount() const { return _times.size(); }
    // The frames read so far, in display order, with origin subtracted from their times.
    FrameTable table(Duration origin = Duration{0}) const;

    // A time in the time base num/den as microseconds, rounded to the nearest; nothing
    // when it does not fit.
    static std::optional<Duration> toDuration(qint64 ticks, qint64 num, qint64 den);

private:
    void readLine(QByteArrayView line);

    LineSplitter _lines;
    qint64 _tbNum = 0;
    qint64 _tbDen = 0;
    std::vector<Duration> _times;
    std::vector<bool> _keyframes;
};

// Reads the candidates that FFmpeg's "metadata=print" filter logs after a scene-score
// selection: "[Parsed_metadata_N @ 0x…] frame:N pts:P pts_time:T" followed by
// "[Parsed_metadata_N @ 0x…] lavfi.scene_score=S". The pts are expected in
// microseconds (the filter chain sets that time base). Other lines are kept as the
// log's tail. The file's own times are expected (-copyts); the description of the
// input that comes first says where the player's clock starts.
class SceneScoreReader {
public:
    void feed(QByteArrayView bytes);
    void finish();

    // The candidates completed since the last call.
    std::vector<ShotScore> takeScores();
    // The last lines that were not candidates (FFmpeg's own messages).
    const QByteArray& logTail() const { return _log; }

private:
    void readLine(QByteArrayView line);

    LineSplitter _lines;
    FfmpegInputHeader _header;
    std::optional<qint64> _pts;
    std::vector<ShotScore> _scores;
    QByteArray _log;
};

} // namespace lirenna
