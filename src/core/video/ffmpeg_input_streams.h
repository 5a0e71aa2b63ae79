#pragma once

#include "video/export_options.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace lirenna {

// Whether FFmpeg's description of its first input shows a moving picture: a video
// stream that is neither an attached picture (cover art) nor the one frame of a
// still image ("png_pipe", "image2", ...). Lines are fed as FFmpeg prints them; the
// description ends at "Stream mapping:" or the first "Output #" line.
class FfmpegInputStreams {
public:
    void readLine(QByteArrayView line);

    // The whole description of the input has been read.
    bool complete() const { return _ended; }
    bool sawInput() const { return _sawInput; }
    bool hasMovingPicture() const { return _sawInput && !_stillImage && _videoStreams > 0; }
    // The codec names of the audio and subtitle streams, in their order ("aac",
    // "pcm_s16le", "mov_text", ...).
    const QList<QByteArray>& audioCodecs() const { return _audioCodecs; }
    const QList<QByteArray>& subtitleCodecs() const { return _subtitleCodecs; }

private:
    bool _sawInput = false;
    bool _ended = false;
    bool _stillImage = false;
    int _videoStreams = 0;
    QList<QByteArray> _audioCodecs;
    QList<QByteArray> _subtitleCodecs;
};

// What an export does with the input's sound and subtitle streams: every audio track
// is kept, as it is where the container takes it, else encoded to AAC; subtitle
// tracks go into Matroska (MP4's own text subtitles as SubRip) and are left out of
// MP4 and MOV. Indexes count among the streams of one kind.
struct StreamChoices {
    QList<int> audioToAac;
    QList<int> subtitlesToSrt;
    int subtitlesLeftOut = 0;

    bool operator==(const StreamChoices&) const = default;
};

StreamChoices streamChoices(const FfmpegInputStreams& streams, ExportContainer container);

} // namespace lirenna
