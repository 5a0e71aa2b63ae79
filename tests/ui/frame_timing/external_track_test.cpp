// The player reads the SRT and WebVTT files the editor writes as an external track of
// the video: the cue is the subtitle text while it lasts, and none after.
#include "../../core/frames/frame_clips.h"

#include "ass/subtitle_formats.h"

#include <mpv/client.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <optional>

namespace lirenna {
namespace {

using namespace std::chrono_literals;

// libmpv without picture or sound output, paused, with one external subtitle file.
class SubtitledPlayer {
public:
    // Opens the video paused with the subtitle file attached and returns only once the first
    // playback restart has come, so later seeks act on a loaded file.
    SubtitledPlayer(const QString& video, const QString& subtitles)
    {
        // libmpv requires the C numeric locale, so it is set before the handle is created.
        std::setlocale(LC_NUMERIC, "C");
        _mpv = mpv_create();
        // An absolute path, so the result does not depend on the working directory; subs outlives
        // the loop that hands it to libmpv.
        const QByteArray subs = QFileInfo(subtitles).absoluteFilePath().toUtf8();
        // No config file or terminal, null picture and sound output, software decoding, keep-open
        // so the file is not closed at its end, exact seeks and a paused start.
        for (const auto& [name, value] : {std::pair{"config", "no"},
                                          {"terminal", "no"},
                                          {"vo", "null"},
                                          {"ao", "null"},
                                          {"hwdec", "no"},
                                          {"keep-open", "yes"},
                                          {"hr-seek", "yes"},
                                          {"pause", "yes"},
                                          {"sub-files", subs.constData()}}) {
            mpv_set_option_string(_mpv, name, value);
        }
        // Options are set before initialization, which is when they take effect.
        EXPECT_GE(mpv_initialize(_mpv), 0);
        const QByteArray file = QFileInfo(video).absoluteFilePath().toUtf8();
        const char* args[] = {"loadfile", file.constData(), nullptr};
        EXPECT_GE(mpv_command(_mpv, args), 0);
        waitForRestart();
    }
    ~SubtitledPlayer() { mpv_terminate_destroy(_mpv); }

    // The subtitle text shown at the given second, once the seek has landed.
    std::optional<QString> textAt(double second)
    {
        // Three decimals, so 0.5 becomes "0.500".
        const QByteArray at = QByteArray::number(second, 'f', 3);
        const char* args[] = {"seek", at.constData(), "absolute+exact", nullptr};
        // A failed seek or a timeout gives nullopt, which is distinct from an empty string meaning
        // no subtitle shown.
        if (mpv_command(_mpv, args) < 0 || !waitForRestart()) {
            return std::nullopt;
        }
        // libmpv owns nothing here: the returned copy must be freed with mpv_free, and null is
        // treated as no text.
        char* text = mpv_get_property_string(_mpv, "sub-text");
        if (!text) {
            return QString();
        }
        const QString result = QString::fromUtf8(text);
        mpv_free(text);
        return result;
    }

private:
    // Waits event by event, up to 30 s each; MPV_EVENT_NONE is the timeout, and every event other
    // than restart or shutdown is skipped.
    bool waitForRestart()
    {
        for (;;) {
            mpv_event* event = mpv_wait_event(_mpv, 30);
            if (event->event_id == MPV_EVENT_NONE || event->event_id == MPV_EVENT_SHUTDOWN) {
                return false;
            }
            if (event->event_id == MPV_EVENT_PLAYBACK_RESTART) {
                return true;
            }
        }
    }

    mpv_handle* _mpv = nullptr;
};

TEST(ExternalTrack, ThePlayerReadsTheWrittenSrtAndWebVtt)
{
    // Cue a runs 0.2–0.9 s with italic tags and a \N break; cue b runs 1.1–1.4 s with an \an8 tag.
    auto doc = AssDocument::empty();
    doc->events = AssEventList{
        AssEvent::make(QStringLiteral("a"), 200ms, 900ms, QStringLiteral("{\\i1}Hello{\\i0} & you\\Nsecond")),
        AssEvent::make(QStringLiteral("b"), 1100ms, 1400ms, QStringLiteral("{\\an8}عربي")),
    };
    // A 2-second clip at 25 fps, long enough for both cues.
    const QString video =
        test::encodeClip(QStringLiteral("external track.mp4"), QStringLiteral("testsrc2=s=160x90:r=25:d=2"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"track.srt", writeSrt(*doc)}, {"track.vtt", writeWebVtt(*doc)}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString path = dir.filePath(QString::fromLatin1(file.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file.bytes);
        // Closed so all bytes are on disk before the player opens the file.
        f.close();
        SubtitledPlayer player(video, path);
        // Tags are dropped and \N becomes a newline; 1.0 s falls between the cues and 1.6 s after
        // both, so both give an empty string.
        EXPECT_EQ(player.textAt(0.5), QStringLiteral("Hello & you\nsecond"));
        EXPECT_EQ(player.textAt(1.0), QString());
        // The \an8 tag does not appear in the cue text.
        EXPECT_EQ(player.textAt(1.2), QStringLiteral("عربي"));
        EXPECT_EQ(player.textAt(1.6), QString());
    }
}

} // namespace
} // namespace lirenna
