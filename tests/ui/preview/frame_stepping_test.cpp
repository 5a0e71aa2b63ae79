// Stepping through a video one frame at a time, and lines written at the frame
// on screen: the editor screen with the real player over generated clips.
#include "../editor_screen/screen_fixture.h"
#include "preview_fixture.h"

#include "ass/ass_generator.h"
#include "common/icons.h"
#include "editor/playhead_time.h"
#include "editor/video_frame_timing_provider.h"
#include "features/preview/controls_bar.h"
#include "features/preview/video_preview.h"
#include "features/preview/video_preview_pane.h"
#include "lir_context.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

using namespace lirenna;
using namespace lirenna::test;

namespace {

struct Rate {
    const char* name;
    int num;
    int den;
};

constexpr Rate kRates[] = {{"25", 25, 1}, {"24000/1001", 24000, 1001}};

// The frames of a four-second clip.
int frameCount(const Rate& rate)
{
    return int(std::ceil(4.0 * rate.num / rate.den));
}

// The presentation times of a constant-rate clip: frame k at k * den / num seconds.
FrameTable constantRateTable(const Rate& rate, int frames)
{
    std::vector<Duration> times;
    std::vector<bool> keys;
    for (int k = 0; k < frames; ++k) {
        times.push_back(Duration{std::llround(double(k) * rate.den * 1e6 / rate.num)});
        keys.push_back(k % rate.num == 0);
    }
    return FrameTable(std::move(times), std::move(keys));
}

// Every frame a different grey ramp, so neighbouring frames are far apart.
QString rampClip(const Rate& rate)
{
    const QString path = QDir(tempDir()).filePath(QStringLiteral("ramp-%1-%2.mp4").arg(rate.num).arg(rate.den));
    if (!QFile::exists(path)) {
        runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("nullsrc=s=320x180:r=%1/%2:d=4,format=yuv420p,"
                                  "geq=lum='mod(N*37+X/4\\,256)':cb=128:cr=128")
                       .arg(rate.num)
                       .arg(rate.den),
                   QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                   QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("24"), path});
    }
    return path;
}

// Frames first..last of a clip as ffmpeg decodes them.
std::map<int, QImage> ffmpegFrames(const QString& clip, int first, int last)
{
    QByteArray raw;
    runFfmpeg({QStringLiteral("-i"), clip, QStringLiteral("-vf"),
               QStringLiteral("select=between(n\\,%1\\,%2)").arg(first).arg(last), QStringLiteral("-fps_mode"),
               QStringLiteral("passthrough"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
               QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("-")},
              &raw);
    std::map<int, QImage> out;
    const qsizetype bytes = 320 * 180 * 4;
    for (int k = first; k <= last && (k - first + 1) * bytes <= raw.size(); ++k) {
        QImage image(reinterpret_cast<const uchar*>(raw.constData() + (k - first) * bytes), 320, 180,
                     QImage::Format_ARGB32);
        out[k] = image.convertToFormat(QImage::Format_RGB32);
    }
    return out;
}

QByteArray pictureHash(const QImage& picture)
{
    return QCryptographicHash::hash(QByteArrayView(picture.constBits(), picture.sizeInBytes()),
                                    QCryptographicHash::Md5);
}

class FrameSteppingTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        preparePreviewScope(session->scope);
        onboardingSeen = true;
    }

    // The screen with the clip open and its frame table installed.
    void open(const Rate& rate)
    {
        show(QSize(1280, 800));
        editor().setVideoPath(rampClip(rate));
        ASSERT_TRUE(waitUntil([&] { return preview() && preview()->player() != nullptr; }, 20s));
        ASSERT_TRUE(waitUntil([&] { return state().videoDuration.has_value(); }));
        table = constantRateTable(rate, frameCount(rate));
        session->scope.read(videoFrameTimingProvider)->adoptTable(table);
        frameBack = find<QToolButton>(QStringLiteral("controls-frameBack"));
        frameForward = find<QToolButton>(QStringLiteral("controls-frameForward"));
        ASSERT_TRUE(frameBack && frameForward);
        ASSERT_TRUE(frameBack->isEnabled() && frameForward->isEnabled());
    }
    VideoPreview* preview() const { return find<VideoPreview>(QStringLiteral("video-preview")); }

    // The reference frame the player's picture is closest to (-1 when none is close).
    int shownFrame(const std::map<int, QImage>& refs) const
    {
        const QImage picture = preview()->player()->picture();
        if (picture.isNull()) {
            return -1;
        }
        const QImage scaled = picture.scaled(320, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int best = -1;
        double bestScore = 25.0;
        for (const auto& [k, ref] : refs) {
            if (const double score = psnr(scaled, ref); score > bestScore) {
                best = k;
                bestScore = score;
            }
        }
        return best;
    }

    // Waits until the playhead is on frame k's time and the player shows frame k.
    bool settlesOn(int k, const std::map<int, QImage>& refs)
    {
        return waitUntil([&] { return state().playhead == table.frameTime(k) && shownFrame(refs) == k; }, 15s);
    }

    void pressKey(Qt::Key key)
    {
        screen->setFocus();
        QTest::keyClick(screen, key);
    }

    FrameTable table;
    QToolButton* frameBack = nullptr;
    QToolButton* frameForward = nullptr;
};

} // namespace

// Ten frames back with the button and ten forward with the key: each step lands on
// the table's time with its own picture, and the way back shows the same pictures.
TEST_F(FrameSteppingTest, TenFramesBackAndForwardLandOnTheTableTimesWithTheSamePictures)
{
    for (const Rate& rate : kRates) {
        SCOPED_TRACE(rate.name);
        open(rate);
        if (HasFatalFailure()) {
            return;
        }
        const auto refs = ffmpegFrames(rampClip(rate), 38, 52);
        ASSERT_EQ(refs.size(), 15u);
        editor().setPlayhead(table.frameTime(50));
        ASSERT_TRUE(settlesOn(50, refs)) << "shows " << shownFrame(refs);
        std::map<int, QByteArray> hashes{{50, pictureHash(preview()->player()->picture())}};
        for (int k = 49; k >= 40; --k) {
            QTest::mouseClick(frameBack, Qt::LeftButton);
            ASSERT_TRUE(settlesOn(k, refs))
                << "back to " << k << ", shows " << shownFrame(refs) << " at " << state().playhead.count();
            hashes[k] = pictureHash(preview()->player()->picture());
        }
        for (int k = 41; k <= 50; ++k) {
            pressKey(Qt::Key_Period);
            ASSERT_TRUE(settlesOn(k, refs))
                << "forward to " << k << ", shows " << shownFrame(refs) << " at " << state().playhead.count();
            EXPECT_EQ(pictureHash(preview()->player()->picture()), hashes[k]) << "frame " << k;
        }
        EXPECT_FALSE(state().isPlaying);
        EXPECT_FALSE(preview()->player()->isPlaying());

        // A line added at the stepped playhead starts exactly at the frame on screen.
        editor().addSubtitle();
        ASSERT_EQ(state().selectedIds.size(), 1);
        for (const AssEventPtr& e : state().document->events) {
            if (e->id == state().selectedIds.first()) {
                EXPECT_EQ(e->start, table.boundaryTime(50));
            }
        }
        window.reset();
        editor().setVideoPath(QString());
    }
}

TEST_F(FrameSteppingTest, PressingWhilePlayingPausesThenSteps)
{
    const Rate& rate = kRates[0];
    open(rate);
    ASSERT_FALSE(HasFatalFailure());
    const auto refs = ffmpegFrames(rampClip(rate), 20, 80);
    struct Press {
        const char* name;
        std::function<void()> press;
        int direction;
    };
    const Press presses[] = {
        {"next frame button", [&] { QTest::mouseClick(frameForward, Qt::LeftButton); }, 1},
        {"comma key", [&] { pressKey(Qt::Key_Comma); }, -1},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        editor().setPlayhead(table.frameTime(25));
        ASSERT_TRUE(settlesOn(25, refs));
        editor().togglePlay();
        ASSERT_TRUE(waitUntil([&] { return state().playhead > table.frameTime(35); }, 10s));
        p.press();
        EXPECT_FALSE(state().isPlaying);
        // It settles on a frame of the table, with that frame's picture, and stays there.
        ASSERT_TRUE(waitUntil(
            [&] {
            const int k = table.frameAt(state().playhead);
            return state().playhead == table.frameTime(k) && shownFrame(refs) == k;
            },
            10s));
        // Nothing is left to move it: no seek waits and the player has stopped.
        ASSERT_TRUE(waitUntil([&] { return preview()->seeksSettled() && !preview()->player()->isPlaying(); }, 10s));
        const int k = table.frameAt(state().playhead);
        EXPECT_EQ(state().playhead, table.frameTime(k));
        EXPECT_EQ(shownFrame(refs), k);
        EXPECT_FALSE(preview()->player()->isPlaying());
        EXPECT_GT(k, 35 - 2) << "stepped from where it played, not from the start";
    }
}

// A step asked for while the player still seeks (a scrub, then at once a step)
// starts from the sought frame: with frame times, and with the player's own steps.
TEST_F(FrameSteppingTest, AStepRightAfterASeekStartsFromTheSoughtFrame)
{
    const Rate& rate = kRates[0];
    open(rate);
    ASSERT_FALSE(HasFatalFailure());
    const auto refs = ffmpegFrames(rampClip(rate), 20, 80);
    const struct {
        const char* name;
        bool withTable;
        int from;
        int direction;
    } cases[] = {
        {"forward with frame times", true, 70, 1},
        {"back with frame times", true, 30, -1},
        {"forward by the player", false, 70, 1},
        {"back by the player", false, 30, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& timing = *session->scope.read(videoFrameTimingProvider);
        if (c.withTable) {
            timing.adoptTable(table);
        } else {
            timing.open(timing.videoPath()); // the frame times are not known yet
        }
        editor().setPlayhead(table.frameTime(50));
        ASSERT_TRUE(settlesOn(50, refs));
        ASSERT_TRUE(waitUntil([&] { return preview()->seeksSettled(); }, 10s));
        editor().setPlayhead(table.frameTime(c.from));
        editor().stepFrame(c.direction);
        EXPECT_TRUE(settlesOn(c.from + c.direction, refs))
            << "shows " << shownFrame(refs) << " at " << state().playhead.count();
    }
}

// The keys step only outside text fields; in a field they type.
TEST_F(FrameSteppingTest, CommaAndPeriodStepOutsideTextFieldsAndTypeInside)
{
    show();
    QSignalSpy steps(&editor(), &EditorController::frameStepRequested);
    pressKey(Qt::Key_Comma);
    pressKey(Qt::Key_Period);
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0][0].toInt(), -1);
    EXPECT_EQ(steps[1][0].toInt(), 1);

    auto* field = new QLineEdit(screen);
    screen->layout()->addWidget(field);
    field->show();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("a,b."));
    EXPECT_EQ(field->text(), QStringLiteral("a,b."));
    EXPECT_EQ(steps.size(), 2);

    // Without a video there are no frames to step through.
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("controls-frameBack"))->isEnabled());
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("controls-frameForward"))->isEnabled());
}

// Times taken from the playhead are the boundary of the frame shown there, so the
// renderer shows the line from exactly that frame and not the one before.
TEST_F(FrameSteppingTest, LinesAtThePlayheadStartAtTheFrameOnScreen)
{
    const Rate& rate = kRates[1];
    editor().setVideoPath(rampClip(rate));
    const FrameTable ntsc = constantRateTable(rate, frameCount(rate));
    session->scope.read(videoFrameTimingProvider)->adoptTable(ntsc);
    useBundledLibrary();
    auto context = LirContext::create(localFontConfig());
    context->setSizes(320, 180, 320, 180);
    const auto shownAt = [&](Duration t) {
        context->setDocument(AssGenerator::generate(*state().document));
        context->render(0);
        return context->render(std::chrono::duration_cast<std::chrono::milliseconds>(t).count()).result
            != LirResult::empty;
    };
    const struct {
        const char* name;
        Duration playhead;
        int frame;
    } cases[] = {
        {"on a frame's time", ntsc.frameTime(37), 37},
        {"inside a frame", ntsc.frameTime(37) + 30ms, 37},
        {"the first frame", Duration{0}, 0},
        {"the second frame", ntsc.frameTime(1), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loadLines({});
        editor().setPlayhead(c.playhead);
        editor().addSubtitle();
        const AssEvent added = *state().document->events.first();
        EXPECT_EQ(added.start, ntsc.boundaryTime(c.frame));
        // Two seconds on, on the nearest frame boundary: 48 frames at this rate.
        EXPECT_EQ(added.end, ntsc.boundaryTime(c.frame + 48));
        EXPECT_TRUE(shownAt(ntsc.frameTime(c.frame)));
        if (c.frame > 0) {
            EXPECT_FALSE(shownAt(ntsc.frameTime(c.frame - 1)));
        }
    }

    // An end set at the playhead keeps the frame on screen; a split cuts before it.
    const QStringList ids = loadLines({{0, 3000, QStringLiteral("long line")}});
    editor().select(ids[0]);
    editor().setPlayhead(ntsc.frameTime(30) + 10ms);
    ASSERT_TRUE(editor().setSelectedEdgeToPlayhead(SubtitleEdge::end));
    EXPECT_EQ(state().document->events.first()->end, ntsc.boundaryTime(31));
    EXPECT_TRUE(shownAt(ntsc.frameTime(30)));
    EXPECT_FALSE(shownAt(ntsc.frameTime(31)));
    editor().setPlayhead(ntsc.frameTime(12));
    ASSERT_TRUE(editor().splitSelectedAtPlayhead());
    EXPECT_EQ(state().document->events[0]->end, ntsc.boundaryTime(12));
    EXPECT_EQ(state().document->events[1]->start, ntsc.boundaryTime(12));
}

// In each language, wide and at 400 px: every control of the bar is whole, in
// reading order from the start side, and the slider keeps room to be used.
class BarLayoutTest : public FrameSteppingTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        FrameSteppingTest::SetUp();
        preparePreviewScope(session->scope, QString::fromLatin1(GetParam()));
    }
};

INSTANTIATE_TEST_SUITE_P(Languages, BarLayoutTest, ::testing::Values("en", "ar"));

TEST_P(BarLayoutTest, TheBarFitsWideAndAt400Px)
{
    const bool rtl = QString::fromLatin1(GetParam()) == QLatin1String("ar");
    for (const int width : {1280, 400}) {
        SCOPED_TRACE(width);
        show(QSize(width, 800));
        window->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        editor().setVideoPath(rampClip(kRates[0]));
        ASSERT_TRUE(waitUntil([&] { return state().videoDuration.has_value(); }, 20s));
        editor().setPlayhead(1960ms);
        ASSERT_TRUE(waitUntil(
            [&] {
            const auto at = preview()->player()->position();
            return preview()->seeksSettled() && at && *at > 1800ms && *at < 2100ms;
            },
            10s));
        auto* bar = find<ControlsBar>(QStringLiteral("controls-bar"));
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->isVisible());
        const QStringList names = {QStringLiteral("controls-play-pause"), QStringLiteral("controls-back"),
                                   QStringLiteral("controls-frameBack"), QStringLiteral("controls-frameForward"),
                                   QStringLiteral("controls-forward")};
        // Time runs left to right in every language, as on the timeline: the buttons
        // stand in the same order and each shows the arrow of its own action.
        const PreviewGlyph glyphs[] = {PreviewGlyph::play, PreviewGlyph::back, PreviewGlyph::frameBack,
                                       PreviewGlyph::frameForward, PreviewGlyph::forward};
        int previousX = -1;
        for (int i = 0; i < names.size(); ++i) {
            const QString& name = names[i];
            auto* b = bar->findChild<QToolButton*>(name);
            ASSERT_NE(b, nullptr) << name.toStdString();
            EXPECT_TRUE(b->isEnabled()) << name.toStdString();
            EXPECT_TRUE(bar->rect().contains(b->geometry())) << name.toStdString();
            EXPECT_GT(b->mapTo(window.get(), QPoint(0, 0)).x(), previousX) << name.toStdString();
            previousX = b->mapTo(window.get(), QPoint(0, 0)).x();
            EXPECT_EQ(b->icon().pixmap(20, 20).toImage(), previewIcon(glyphs[i]).pixmap(20, 20).toImage())
                << name.toStdString();
        }
        EXPECT_EQ(bar->findChild<QToolButton*>(QStringLiteral("controls-frameBack"))->accessibleName(),
                  session->scope.read(appLocalizationsProvider)->previousFrame());
        auto* slider = bar->findChild<QSlider*>(QStringLiteral("controls-slider"));
        auto* time = bar->findChild<QLabel*>(QStringLiteral("controls-time"));
        EXPECT_GE(slider->width(), 40);
        EXPECT_FALSE(slider->invertedAppearance());
        EXPECT_EQ(slider->layoutDirection(), Qt::LeftToRight);
        EXPECT_EQ(slider->maximum(), int(state().videoDuration->count() / 1000));
        // A click at the left end of the groove goes to the start.
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(3, slider->height() / 2));
        EXPECT_LT(state().playhead, Duration{std::chrono::milliseconds(slider->maximum() / 20)});
        EXPECT_TRUE(bar->rect().contains(time->geometry()));
        EXPECT_EQ(time->text(), formatPlayheadTime(state().playhead, false));
        const QString name = QStringLiteral("frame-steps-%1-%2").arg(QString::fromLatin1(GetParam())).arg(width);
        window->grab().save(shotPath(name + QStringLiteral(".png")));
        bar->grab().save(shotPath(name + QStringLiteral("-bar.png")));
        window.reset();
        editor().setVideoPath(QString());
    }
}
