#pragma once

#include <QByteArrayView>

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

private:
    bool _sawInput = false;
    bool _ended = false;
    bool _stillImage = false;
    int _videoStreams = 0;
};

} // namespace lirenna
