/*
 * Parses FFmpeg's text output as it streams in. LineSplitter turns byte chunks into lines across
 * chunk boundaries. FramePacketReader reads packet lines, after a "#tb" time base line, into
 * presentation times and keyframe flags. SceneScoreReader pairs metadata frame lines with scene
 * scores, passes other lines to FfmpegInputHeader for the start time and keeps a log tail. Each
 * reader needs feed() for every chunk and then finish(), so that a last line without a line break
 * is read too.
 */
#include "frames/ffmpeg_listing_readers.h"

#include <charconv>
#include <limits>
#include <numeric>

namespace lirenna {

namespace {

// Bound on the kept log tail in bytes; older text is dropped from the front.
constexpr qsizetype logTailBytes = 4096;

QByteArrayView trimmed(QByteArrayView s)
{
    // Only spaces and tabs are stripped; line breaks never get here because the splitter cuts at
    // them.
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t'))
        s = s.sliced(1);
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t'))
        s.chop(1);
    return s;
}

template <typename T>
std::optional<T> number(QByteArrayView s, int base = 10)
{
    s = trimmed(s);
    T value{};
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    // Rejects empty input, trailing characters and out-of-range values; from_chars takes a leading
    // minus for signed types but never a plus, so "+5" fails.
    if (error != std::errc() || end != s.data() + s.size() || s.isEmpty())
        return std::nullopt;
    return value;
}

std::optional<double> decimal(QByteArrayView s)
{
    s = trimmed(s);
    double value = 0;
    // from_chars reads doubles in the C locale whatever the system locale is, so the decimal point
    // is always '.'.
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || s.isEmpty())
        return std::nullopt;
    return value;
}

// FFmpeg prints a missing time as the smallest 64-bit integer.
constexpr qint64 noTime = std::numeric_limits<qint64>::min();
// Bits of the F= flags field as used below: bit 0 marks a keyframe, bit 2 a packet that is
// dropped.
constexpr unsigned keyFlag = 0x1;
constexpr unsigned discardFlag = 0x4;

} // namespace

void LineSplitter::feed(QByteArrayView bytes, const LineHandler& onLine)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // A CR LF pair also yields an empty line between its two characters; both readers skip
        // empty lines.
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        // When no earlier chunk left a partial line, the line is handed over as a view into the
        // chunk without copying.
        if (_partial.isEmpty()) {
            onLine(bytes.sliced(start, i - start));
        } else {
            _partial.append(bytes.sliced(start, i - start));
            onLine(_partial);
            _partial.clear();
        }
        start = i + 1;
    }
    // The rest after the last break, possibly empty, waits for the next chunk or finish().
    _partial.append(bytes.sliced(start));
}

void LineSplitter::finish(const LineHandler& onLine)
{
    if (!_partial.isEmpty()) {
        const QByteArray last = std::exchange(_partial, {});
        onLine(last);
    }
}

std::optional<Duration> FramePacketReader::toDuration(qint64 ticks, qint64 num, qint64 den)
{
    // The numerator cap of 2^31 keeps num * 1,000,000 within 64 bits.
    if (num <= 0 || den <= 0 || num > (1LL << 31))
        return std::nullopt;
    // Converts ticks to microseconds. For a 1/12800 time base, 1,000,000 and 12800 reduce by their
    // gcd 1600 to factor 625 and den 8, so 25600 ticks give 3200 * 625 = 2,000,000 µs.
    qint64 factor = num * 1'000'000;
    const qint64 common = std::gcd(factor, den);
    factor /= common;
    den /= common;
    // ticks * factor / den without overflow: the whole part and the remainder apart.
    qint64 whole = 0;
    qint64 part = 0;
    qint64 result = 0;
    if (__builtin_mul_overflow(ticks / den, factor, &whole) || __builtin_mul_overflow(ticks % den, factor, &part))
        return std::nullopt;
    // Rounds the remainder to the nearest microsecond with halves away from zero; integer division
    // truncates toward zero, hence the mirrored branch for negative remainders.
    const qint64 rounded = part >= 0 ? (part + den / 2) / den : -((-part + den / 2) / den);
    if (__builtin_add_overflow(whole, rounded, &result))
        return std::nullopt;
    return Duration{result};
}

bool FfmpegInputHeader::readLine(QByteArrayView line)
{
    const QByteArrayView text = trimmed(line);
    // Only the first "Input #0" header line is read; _sawInput keeps later ones out.
    if (!_sawInput && text.startsWith("Input #0, ")) {
        // The format names come first; the file's name follows them.
        const qsizetype from = text.indexOf(", from '");
        if (from < 0)
            return false;
        // Skips the 10 characters of "Input #0, "; what is left is a comma-separated list of
        // format names.
        const QByteArrayView formats = text.sliced(10, from - 10);
        _movFamily = false;
        for (const QByteArrayView name : {QByteArrayView("mov"), QByteArrayView("mp4")}) {
            for (qsizetype at = formats.indexOf(name); at >= 0; at = formats.indexOf(name, at + 1)) {
                // A name counts only as a whole list entry, so "mp4" inside a longer name does not
                // set _movFamily.
                const bool starts = at == 0 || formats[at - 1] == ',';
                const bool ends = at + name.size() == formats.size() || formats[at + name.size()] == ',';
                _movFamily = _movFamily || (starts && ends);
            }
        }
        _sawInput = true;
        return true;
    }
    // Only the first Duration line after the input line is read.
    if (_sawInput && !_sawDuration && text.startsWith("Duration: ")) {
        _sawDuration = true;
        const qsizetype at = text.indexOf(", start: ");
        if (at >= 0) {
            // 9 is the length of ", start: "; the value ends at the next comma.
            QByteArrayView value = text.sliced(at + 9);
            if (const qsizetype comma = value.indexOf(','); comma >= 0)
                value = value.first(comma);
            // "%d.%06d": whole microseconds, possibly negative.
            const qsizetype dot = value.indexOf('.');
            const bool negative = value.startsWith('-');
            const auto whole = number<qint64>(dot < 0 ? value : value.first(dot));
            const auto micro = dot < 0 ? std::optional<qint64>(0) : number<qint64>(value.sliced(dot + 1));
            // Exactly six fraction digits are required. "-0.021333" gives whole 0, micro 21333 and
            // a negative sign, so the start is -21333 µs; a value without a dot counts as whole
            // seconds.
            if (whole && micro && (dot < 0 || value.size() - dot - 1 == 6))
                _start = Duration{*whole * 1'000'000 + (negative ? -*micro : *micro)};
        }
        return true;
    }
    return false;
}

FrameTable FramePacketReader::table(Duration origin) const
{
    // A zero origin keeps the times as they are; otherwise every time is shifted so that the
    // origin becomes zero.
    if (origin == Duration{0})
        return FrameTable(_times, _keyframes);
    std::vector<Duration> shifted(_times);
    for (Duration& t : shifted)
        t -= origin;
    return FrameTable(shifted, _keyframes);
}

void FramePacketReader::feed(QByteArrayView bytes)
{
    _lines.feed(bytes, [this](QByteArrayView line) { readLine(line); });
}

void FramePacketReader::finish()
{
    _lines.finish([this](QByteArrayView line) { readLine(line); });
}

void FramePacketReader::readLine(QByteArrayView line)
{
    if (line.isEmpty())
        return;
    if (line.front() == '#') {
        // "#tb 0: 1/12800"
        if (!line.startsWith("#tb "))
            return;
        const qsizetype colon = line.indexOf(':');
        const qsizetype slash = line.indexOf('/');
        // The slash has to come after the colon.
        if (colon < 0 || slash < colon)
            return;
        const auto num = number<qint64>(line.sliced(colon + 1, slash - colon - 1));
        const auto den = number<qint64>(line.sliced(slash + 1));
        // An invalid or out-of-range time base is ignored, and the previous one stays in force.
        if (num && den && *num > 0 && *den > 0 && *num <= (1LL << 31) && *den <= (1LL << 31)) {
            _tbNum = *num;
            _tbDen = *den;
        }
        return;
    }
    // Packet lines before any valid time base are dropped.
    if (_tbDen == 0)
        return;
    // stream, dts, pts, duration, size, checksum[, F=0x..][, S=..]
    QByteArrayView fields[7];
    int count = 0;
    qsizetype start = 0;
    // Splitting stops at seven fields, so anything after the seventh field, such as an S= field
    // after F=, is ignored.
    for (qsizetype i = 0; i <= line.size() && count < 7; ++i) {
        if (i == line.size() || line[i] == ',') {
            fields[count++] = line.sliced(start, i - start);
            start = i + 1;
        }
    }
    if (count < 6)
        return;
    // A packet line without an F= field counts as a keyframe.
    unsigned flags = keyFlag;
    if (count == 7) {
        const QByteArrayView extra = trimmed(fields[6]);
        if (extra.startsWith("F=0x")) {
            const auto f = number<unsigned>(extra.sliced(4), 16);
            // A malformed flag value drops the whole packet line.
            if (!f)
                return;
            flags = *f;
        }
    }
    if (flags & discardFlag)
        return; // not shown
    const auto dts = number<qint64>(fields[1]);
    const auto pts = number<qint64>(fields[2]);
    if (!dts || !pts)
        return;
    // Prefers pts and falls back to dts when pts is missing; a packet with neither is skipped.
    const qint64 ticks = *pts != noTime ? *pts : *dts;
    const auto time = ticks != noTime ? toDuration(ticks, _tbNum, _tbDen) : std::nullopt;
    if (!time)
        return;
    _times.push_back(*time);
    // _times and _keyframes grow together and stay aligned by index.
    _keyframes.push_back((flags & keyFlag) != 0);
}

void SceneScoreReader::feed(QByteArrayView bytes)
{
    _lines.feed(bytes, [this](QByteArrayView line) { readLine(line); });
}

void SceneScoreReader::finish()
{
    _lines.finish([this](QByteArrayView line) { readLine(line); });
}

std::vector<ShotScore> SceneScoreReader::takeScores()
{
    // Hands over the collected scores and leaves the reader's list empty.
    return std::exchange(_scores, {});
}

void SceneScoreReader::readLine(QByteArrayView line)
{
    if (line.isEmpty())
        return;
    const qsizetype close = line.indexOf("] ");
    if (line.startsWith("[Parsed_metadata_") && close > 0) {
        const QByteArrayView text = line.sliced(close + 2);
        if (text.startsWith("frame:")) {
            // frame:N    pts:P    pts_time:T
            _pts.reset();
            const qsizetype at = text.indexOf("pts:");
            if (at < 0)
                return;
            QByteArrayView rest = text.sliced(at + 4);
            const qsizetype space = rest.indexOf(' ');
            if (space >= 0)
                rest = rest.first(space);
            if (const auto pts = number<qint64>(rest))
                _pts = *pts;
            return;
        }
        static constexpr QByteArrayView scoreKey = "lavfi.scene_score=";
        if (text.startsWith(scoreKey)) {
            const auto score = decimal(text.sliced(scoreKey.size()));
            // A score's time is the frame's pts as a Duration minus the header's playerOrigin().
            if (score && _pts)
                _scores.push_back({Duration{*_pts} - _header.playerOrigin(), *score});
            // Each pts serves at most one score.
            _pts.reset();
            return;
        }
    }
    // Lines that are neither metadata nor header lines go to the log; once the header is complete,
    // every non-metadata line does.
    if (!_header.complete() && _header.readLine(line))
        return;
    _log.append(line);
    _log.append('\n');
    // Keeps only the last logTailBytes bytes, which can cut a line in the middle.
    if (_log.size() > logTailBytes)
        _log = _log.right(logTailBytes);
}

} // namespace lirenna
