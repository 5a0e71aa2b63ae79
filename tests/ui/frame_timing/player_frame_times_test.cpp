// The frame table measures from the same origin as the player: stepping libmpv frame
// by frame through a clip shows each frame at exactly the table's time for it, also
// for B-frames, containers that do not start at 0 (the player keeps an MP4's own
// times and measures others from their start) and a picture that starts after the
// sound.
#include "../../core/frames/frame_clips.h"

#include "frames/video_frame_timing.h"

#include <mpv/client.h>

#include <QFileInfo>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace lirenna {
namespace {

// libmpv configured as the preview configures it, without a picture output.
class SteppingPlayer {
public:
    explicit SteppingPlayer(const QString& path)
    {
        std::setlocale(LC_NUMERIC, "C");
        _mpv = mpv_create();
        for (const auto& [name, value] : {std::pair{"config", "no"},
                                          {"terminal", "no"},
                                          {"vo", "null"},
                                          {"ao", "null"},
                                          {"hwdec", "no"},
                                          {"keep-open", "yes"},
                                          {"sid", "no"},
                                          {"hr-seek", "yes"},
                                          {"pause", "yes"}}) {
            mpv_set_option_string(_mpv, name, value);
        }
        EXPECT_GE(mpv_initialize(_mpv), 0);
        mpv_observe_property(_mpv, 1, "time-pos", MPV_FORMAT_DOUBLE);
        const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
        const char* args[] = {"loadfile", file.constData(), nullptr};
        EXPECT_GE(mpv_command(_mpv, args), 0);
    }
    ~SteppingPlayer() { mpv_terminate_destroy(_mpv); }

    // The time of the first picture, once it is shown.
    std::optional<double> firstTime()
    {
        for (;;) {
            mpv_event* event = mpv_wait_event(_mpv, 10);
            if (event->event_id == MPV_EVENT_NONE || event->event_id == MPV_EVENT_SHUTDOWN)
                return std::nullopt;
            if (event->event_id == MPV_EVENT_PLAYBACK_RESTART) {
                double t = 0;
                if (mpv_get_property(_mpv, "time-pos", MPV_FORMAT_DOUBLE, &t) < 0)
                    return std::nullopt;
                return t;
            }
        }
    }
    // The next time-pos reported other than previous (seconds); nothing when none
    // comes within the time.
    std::optional<double> nextTime(double previous, double timeoutSeconds = 10)
    {
        for (;;) {
            mpv_event* event = mpv_wait_event(_mpv, timeoutSeconds);
            if (event->event_id == MPV_EVENT_NONE || event->event_id == MPV_EVENT_SHUTDOWN)
                return std::nullopt;
            if (event->event_id != MPV_EVENT_PROPERTY_CHANGE)
                continue;
            const auto* change = static_cast<mpv_event_property*>(event->data);
            if (change->format == MPV_FORMAT_DOUBLE && *static_cast<double*>(change->data) != previous)
                return *static_cast<double*>(change->data);
        }
    }
    void step()
    {
        const char* args[] = {"frame-step", nullptr};
        mpv_command(_mpv, args);
    }

private:
    mpv_handle* _mpv = nullptr;
};

TEST(PlayerFrameTimes, SteppingThePlayerMeetsEveryTableTime)
{
    // The sound ends before the picture: while sound plays on past the last frame, the
    // player's clock follows the sound.
    const QString lateVideo = test::clipPath(QStringLiteral("late picture.mkv"));
    if (!QFileInfo::exists(lateVideo)) {
        test::runFfmpeg({QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-itsoffset"),
                         QStringLiteral("0.5"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("testsrc2=s=160x90:r=24000/1001:d=1.5"), QStringLiteral("-f"),
                         QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=d=1"),
                         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                         QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), lateVideo});
    }
    const std::vector<std::pair<const char*, QString>> cases{
        {"B-frames, 23.976, container starting at 7 s",
         test::encodeClip(QStringLiteral("stepping.mp4"), QStringLiteral("testsrc2=s=160x90:r=24000/1001:d=1.5"), 7)},
        {"B-frames, 25 fps, Matroska starting at 7 s",
         test::encodeClip(QStringLiteral("stepping.mkv"), QStringLiteral("testsrc2=s=160x90:r=25:d=1.5"), 7)},
        {"B-frames, 29.97 fps, MPEG-TS",
         test::encodeClip(QStringLiteral("stepping.ts"), QStringLiteral("testsrc2=s=160x90:r=30000/1001:d=1.5"))},
        {"picture half a second after the sound", lateVideo},
    };
    for (const auto& [name, video] : cases) {
        SCOPED_TRACE(name);
        VideoFrameTiming timing(test::ffmpeg(),
                                FrameTimingCache(QDir(test::tempDir()).filePath(QStringLiteral("frame cache"))));
        test::openAndSettle(timing, video);
        ASSERT_TRUE(timing.table());
        const FrameTable& table = *timing.table();

        SteppingPlayer player(video);
        std::optional<double> shown = player.firstTime();
        ASSERT_TRUE(shown.has_value());
        // The player's first picture, then one per step; its time-pos in microseconds,
        // rounded as the preview rounds it.
        for (int k = 0; k < table.frameCount(); ++k) {
            ASSERT_TRUE(shown.has_value()) << k;
            ASSERT_NEAR(std::llround(*shown * 1e6), table.frameTime(k).count(), 1) << "frame " << k;
            if (k + 1 < table.frameCount()) {
                player.step();
                shown = player.nextTime(*shown);
            }
        }
    }
}

} // namespace
} // namespace lirenna
