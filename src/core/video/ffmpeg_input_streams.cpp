/*
 * Reads FFmpeg's description of its first input one line at a time into FfmpegInputStreams. The
 * demuxer names after "Input #0, " decide whether the input is a still image. Each later "Stream
 * #0:" line then adds an audio or subtitle codec name, or counts a video stream. Reading stops for
 * good at "Stream mapping:", "Output #" or another "Input #" line. streamChoices turns the
 * collected codec lists into the export's decisions for one container.
 */
#include "video/ffmpeg_input_streams.h"

namespace lirenna {

namespace {

// Strips spaces and tabs from both ends, and a trailing carriage return, so CRLF lines compare the
// same.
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
    // The <= lets the name after the last comma be checked too; "mov,mp4" is read from 0, then
    // from 4.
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

// Audio an MP4 or MOV takes as it is; Matroska takes every codec.
bool containerTakesAudio(ExportContainer container, const QByteArray& codec)
{
    if (container == ExportContainer::mkv) {
        return true;
    }
    static const QByteArrayView both[] = {"aac", "mp3", "ac3", "eac3", "alac"};
    for (const QByteArrayView name : both) {
        if (codec == name) {
            return true;
        }
    }
    // MP4 also takes Opus unchanged; for MOV only PCM codecs are added to the common five.
    if (container == ExportContainer::mp4) {
        return codec == "opus";
    }
    return codec.startsWith("pcm_");
}

} // namespace

StreamChoices streamChoices(const FfmpegInputStreams& streams, ExportContainer container)
{
    StreamChoices choices;
    // Indexes count audio streams only: aac then flac into mp4 give audioToAac = {1}.
    for (qsizetype i = 0; i < streams.audioCodecs().size(); ++i) {
        if (!containerTakesAudio(container, streams.audioCodecs()[i])) {
            choices.audioToAac.append(int(i));
        }
    }
    // MP4 and MOV drop every subtitle track, so none is marked for SubRip.
    if (container != ExportContainer::mkv) {
        choices.subtitlesLeftOut = int(streams.subtitleCodecs().size());
        return choices;
    }
    for (qsizetype i = 0; i < streams.subtitleCodecs().size(); ++i) {
        if (streams.subtitleCodecs()[i] == "mov_text") {
            choices.subtitlesToSrt.append(int(i));
        }
    }
    return choices;
}

void FfmpegInputStreams::readLine(QByteArrayView line)
{
    if (_ended) {
        return;
    }
    const QByteArrayView text = trimmed(line);
    if (!_sawInput) {
        if (text.startsWith("Input #0, ")) {
            const qsizetype from = text.indexOf(", from '");
            // 10 is the length of "Input #0, ". If ", from '" is missing, from is -1 and the input
            // is not taken as a still image.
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
    // The codec's name runs to the first space or comma after the stream's kind.
    const auto codecAfter = [&text](qsizetype from) {
        qsizetype end = from;
        while (end < text.size() && text[end] != ' ' && text[end] != ',') {
            ++end;
        }
        return text.sliced(from, end - from).toByteArray();
    };
    if (const qsizetype audio = text.indexOf(": Audio: "); audio >= 0) {
        // 9 and 12 are the lengths of the searched markers, so the codec name starts right after
        // them.
        _audioCodecs.append(codecAfter(audio + 9));
        return;
    }
    if (const qsizetype subtitle = text.indexOf(": Subtitle: "); subtitle >= 0) {
        _subtitleCodecs.append(codecAfter(subtitle + 12));
        return;
    }
    const qsizetype kind = text.indexOf(": Video: ");
    if (kind < 0) {
        return;
    }
    // Cover art is listed as a video stream but is not counted as a moving picture.
    if (text.indexOf("(attached pic)", kind) >= 0) {
        return;
    }
    ++_videoStreams;
}

} // namespace lirenna
