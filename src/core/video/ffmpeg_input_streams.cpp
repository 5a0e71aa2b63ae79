#include "video/ffmpeg_input_streams.h"

namespace lirenna {

namespace {

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t')) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.chop(1);
    }
    return text;
}

// FFmpeg's demuxers for single pictures: "image2" and "<codec>_pipe".
bool stillImageFormats(QByteArrayView formats)
{
    qsizetype start = 0;
    while (start <= formats.size()) {
        qsizetype comma = formats.indexOf(',', start);
        if (comma < 0) {
            comma = formats.size();
        }
        const QByteArrayView name = formats.sliced(start, comma - start);
        if (name == "image2" || name.endsWith("_pipe")) {
            return true;
        }
        start = comma + 1;
    }
    return false;
}

} // namespace

void FfmpegInputStreams::readLine(QByteArrayView line)
{
    if (_ended) {
        return;
    }
    const QByteArrayView text = trimmed(line);
    if (!_sawInput) {
        if (text.startsWith("Input #0, ")) {
            const qsizetype from = text.indexOf(", from '");
            _stillImage = from >= 10 && stillImageFormats(text.sliced(10, from - 10));
            _sawInput = true;
        }
        return;
    }
    if (text.startsWith("Stream mapping:") || text.startsWith("Output #") || text.startsWith("Input #")) {
        _ended = true;
        return;
    }
    // "Stream #0:0[0x1](und): Video: h264 (High) ..., 25 fps, ... (default)"
    if (!text.startsWith("Stream #0:")) {
        return;
    }
    const qsizetype kind = text.indexOf(": Video: ");
    if (kind < 0) {
        return;
    }
    if (text.indexOf("(attached pic)", kind) >= 0) {
        return;
    }
    ++_videoStreams;
}

} // namespace lirenna
