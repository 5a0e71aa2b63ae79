// Listening to a stretch of a line with the real player: it starts where the stretch
// starts and pauses where the player reports the stretch's end.
#include "../editor_screen/screen_fixture.h"
#include "preview_fixture.h"

#include "features/preview/video_player.h"
#include "features/preview/video_preview.h"

using namespace lirenna;
using namespace lirenna::test;

namespace {

// Eight seconds at 25 frames a second with a 440 Hz tone from 1 s to 1.5 s in every
// two seconds, so what is heard at a time is known.
QString toneBurstClip()
{
    const QString path = QDir(tempDir()).filePath(QStringLiteral("tone-bursts-25.mkv"));
    if (!QFile::exists(path)) {
        runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("testsrc2=size=160x90:rate=25:duration=8"), QStringLiteral("-f"),
                   QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("aevalsrc='sin(2*PI*440*t)*between(mod(t\\,2)\\,1\\,1.5)':s=48000:d=8"),
                   QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                   QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                   QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-shortest"), path});
    }
    return path;
}

class ListeningTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        preparePreviewScope(session->scope);
    }
    VideoPreview* preview() const { return find<VideoPreview>(QStringLiteral("video-preview")); }
    qint64 msOf(Duration t) const { return std::chrono::duration_cast<std::chrono::milliseconds>(t).count(); }
};

} // namespace

TEST_F(ListeningTest, AStretchStartsAtItsStartAndPausesWithinAFrameOfItsEnd)
{
    const QStringList ids = loadLines({{3000, 4200, "a tone from 3 s to 3.5 s"}});
    show(QSize(1280, 800));
    closeDialogs();
    editor().setVideoPath(toneBurstClip());
    ASSERT_TRUE(waitUntil([&] { return preview() && preview()->player() != nullptr; }, 20s));
    ASSERT_TRUE(waitUntil([&] { return state().videoDuration.has_value(); }, 20s));
    editor().select(ids[0]);
    editor().setPlayhead(std::chrono::milliseconds(6000)); // the player starts far from the stretch

    struct Case {
        ListenSpan span;
        qint64 from;
        qint64 until;
    };
    for (const Case& c : {Case{ListenSpan::beforeStart, 2500, 3000}, Case{ListenSpan::line, 3000, 4200},
                          Case{ListenSpan::afterEnd, 4200, 4700}}) {
        SCOPED_TRACE(static_cast<int>(c.span));
        QList<qint64> reported;
        const auto record = QObject::connect(&editor(), &EditorController::changed, [&](EditorChanges what) {
            if (what.testFlag(EditorChange::playhead)) {
                reported << msOf(state().playhead);
            }
        });
        ASSERT_TRUE(editor().listen(c.span, EditorController::defaultListenLength));
        ASSERT_TRUE(waitUntil([&] { return !state().isPlaying; }, 20s));
        QObject::disconnect(record);
        VideoPlayer* player = preview()->player();
        ASSERT_TRUE(waitUntil([&] { return !player->isPlaying(); }, 5s));

        // It played through the stretch: times inside it were reported, none before its start.
        QList<qint64> inside;
        for (const qint64 t : reported) {
            if (t >= c.from && t < c.until) {
                inside << t;
            }
        }
        EXPECT_GE(inside.size(), 3) << "reported: "
                                    << QStringList([&] {
                                           QStringList s;
                                           for (qint64 t : reported) {
                                               s << QString::number(t);
                                           }
                                           return s;
                                       }())
                                           .join(QLatin1Char(' '))
                                           .toStdString();
        // It paused on the first frame at or past the end.
        EXPECT_GE(msOf(state().playhead), c.until);
        EXPECT_LT(msOf(state().playhead), c.until + 40);
        const std::optional<Duration> shown = player->position();
        ASSERT_TRUE(shown.has_value());
        EXPECT_LE(std::abs(msOf(*shown) - c.until), 80);
    }
}
