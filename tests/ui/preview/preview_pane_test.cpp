#include "../../core/editor/editor_fixture.h"
#include "preview_fixture.h"

#include "common/playhead_value.h"
#include "features/preview/controls_bar.h"
#include "features/preview/libass_subtitle_layer.h"
#include "features/preview/subtitle_image.h"
#include "features/preview/video_preview.h"
#include "features/preview/video_preview_pane.h"

#include <QLabel>
#include <QMainWindow>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace lirenna;
using namespace lirenna::test;

namespace {

// The editor screen's part in small: a window with the pane and the controls bar,
// the playhead copied from the editor state as the screen does.
class PaneTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        preparePreviewScope(session->scope);
        auto& c = editor();
        playhead = std::make_unique<PlayheadValue>(c.state().playhead);
        QObject::connect(&c, &EditorController::changed, &c, [this, &c] { playhead->setValue(c.state().playhead); });
    }
    void TearDown() override
    {
        window.reset();
        playhead.reset();
        EditorTest::TearDown();
    }
    void build(int width = 800, int height = 560)
    {
        window = std::make_unique<QMainWindow>();
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        pane = new VideoPreviewPane(session->scope, *playhead);
        bar = new ControlsBar(session->scope, *playhead);
        column->addWidget(pane, 1);
        column->addWidget(bar);
        window->setCentralWidget(body);
        window->resize(width, height);
        window->show();
    }

    std::unique_ptr<PlayheadValue> playhead;
    std::unique_ptr<QMainWindow> window;
    VideoPreviewPane* pane = nullptr;
    ControlsBar* bar = nullptr;
};

} // namespace

TEST_F(PaneTest, AVideoPlaysUnderTheSubtitlesAndReportsToTheEditor)
{
    ASSERT_TRUE(waitForEngine(session->scope));
    loadLines({{0, 8000, QStringLiteral("{\\c&H00FFFF&}Subtitles over the video")}});
    build();
    editor().setVideoPath(testClip(QStringLiteral("pane.mp4"), 6, QStringLiteral("640x360")));
    ASSERT_TRUE(waitUntil([&] { return pane->preview()->player() != nullptr; }, 20s));
    ASSERT_TRUE(waitUntil([&] { return state().videoDuration.has_value(); }));
    EXPECT_NEAR(double(state().videoDuration->count()), 6e6, 1e5);
    // The slider and Forward end where the video ends, though the line runs on.
    auto* slider = bar->findChild<QSlider*>(QStringLiteral("controls-slider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->maximum(), int(state().videoDuration->count() / 1000));
    editor().setPlayhead(*state().videoDuration - 300ms);
    QTest::mouseClick(bar->findChild<QToolButton*>(QStringLiteral("controls-forward")), Qt::LeftButton);
    EXPECT_EQ(state().playhead, *state().videoDuration);
    editor().setPlayhead(2s);
    ASSERT_NE(pane->overlay(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !pane->overlay()->imageView()->image().isNull(); }));
    // The seek is done: the picture presented is the frame at the playhead (25 frames a second).
    ASSERT_TRUE(waitUntil([&] {
        const VideoPlayer* player = pane->preview()->player();
        const std::optional<Duration> at = player->position();
        return !player->picture().isNull() && at && *at > 1950ms && *at < 2050ms;
    }));
    window->grab().save(shotPath(QStringLiteral("pane-video-subtitles.png")));
    // The overlay lies on the picture.
    EXPECT_EQ(pane->overlay()->geometry(), pane->preview()->pictureRect());

    // Play through the controls bar: the playhead runs with the video.
    auto* play = bar->findChild<QToolButton*>(QStringLiteral("controls-play-pause"));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->accessibleName(), QStringLiteral("Play"));
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(state().isPlaying);
    EXPECT_EQ(play->accessibleName(), QStringLiteral("Pause"));
    ASSERT_TRUE(waitUntil([&] { return state().playhead > 2500ms; }, 5s));
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_FALSE(state().isPlaying);
}

TEST_F(PaneTest, AVideoThatCannotBeOpenedIsReportedInTheStatusLine)
{
    build();
    const QString junk = writeFile(QStringLiteral("broken clip.mp4"), QByteArray(2048, 'z'));
    editor().setVideoPath(junk);
    ASSERT_TRUE(waitUntil([&] { return state().statusMessage.has_value(); }, 20s));
    EXPECT_EQ(*state().statusMessage, QStringLiteral("Couldn't open video: broken clip.mp4"));
    // It does not stay the editor's video: nothing would export it.
    EXPECT_FALSE(state().videoPath.has_value());
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [&](const QString& m) {
        return m.startsWith(QStringLiteral("video preview failed for ") + junk + QStringLiteral(": "));
    }));
    window->grab().save(shotPath(QStringLiteral("pane-open-failed.png")));
}

TEST_F(PaneTest, AFileWithoutAMovingPictureIsRefused)
{
    build();
    const QString dir = QDir(tempDir()).filePath(QStringLiteral("no-picture"));
    QDir().mkpath(dir);
    const QString audio = QDir(dir).filePath(QStringLiteral("sound only.mp4"));
    const QString still = QDir(dir).filePath(QStringLiteral("a picture.mp4")); // a PNG under another name
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a", "aac", audio}));
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180", "-frames:v", "1", "-c:v", "png", "-f", "image2",
                           "-update", "1", still}));
    for (const QString& path : {audio, still}) {
        SCOPED_TRACE(path.toStdString());
        editor().setStatus(QStringLiteral("before"));
        editor().setVideoPath(path);
        ASSERT_TRUE(waitUntil([&] { return !state().videoPath.has_value(); }, 20s));
        EXPECT_EQ(state().statusMessage,
                  QStringLiteral("This file has no video picture: ") + QFileInfo(path).fileName());
        EXPECT_EQ(pane->preview()->player(), nullptr);
    }
    // A real video after them plays as usual.
    editor().setVideoPath(testClip());
    ASSERT_TRUE(waitUntil([&] { return pane->preview()->player() != nullptr; }, 20s));
    EXPECT_TRUE(state().videoPath.has_value());
}

TEST_F(PaneTest, ThePlayerSurvivesMovingThePaneBetweenLayouts)
{
    build();
    editor().setVideoPath(testClip());
    ASSERT_TRUE(waitUntil([&] { return pane->preview()->player() != nullptr; }, 20s));
    VideoPlayer* player = pane->preview()->player();
    auto* other = new QWidget;
    auto* layout = new QVBoxLayout(other);
    pane->hide();
    layout->addWidget(pane);
    window->setCentralWidget(other); // the old body goes away; the pane lives on
    pane->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->preview()->player(), player);
}

TEST_F(PaneTest, TheControlsBarStepsAndTheSliderCoversTheProject)
{
    build(600, 500);
    auto* back = bar->findChild<QToolButton*>(QStringLiteral("controls-back"));
    auto* forward = bar->findChild<QToolButton*>(QStringLiteral("controls-forward"));
    auto* slider = bar->findChild<QSlider*>(QStringLiteral("controls-slider"));
    auto* time = bar->findChild<QLabel*>(QStringLiteral("controls-time"));
    ASSERT_TRUE(back && forward && slider && time);
    EXPECT_EQ(back->accessibleName(), QStringLiteral("Back 1 s"));
    EXPECT_EQ(forward->accessibleName(), QStringLiteral("Forward 1 s"));
    EXPECT_FALSE(slider->accessibleName().isEmpty());
    editor().setPlayhead(500ms);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(state().playhead, Duration{0});
    QTest::mouseClick(forward, Qt::LeftButton);
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(state().playhead, Duration{2s});
    EXPECT_EQ(slider->value(), 2000);
    EXPECT_EQ(time->text(), QStringLiteral("0:02.00"));
    // Two minutes for short projects; the slider stays at its end beyond them.
    EXPECT_EQ(slider->maximum(), 120000);
    editor().setPlayhead(150s);
    EXPECT_EQ(slider->value(), 120000);
    // A longer project stretches the range to its last line, so all of it can be reached.
    loadLines({{0, 300'000, QStringLiteral("long")}});
    EXPECT_EQ(slider->maximum(), 300'000);
    EXPECT_EQ(slider->value(), 150'000);
    slider->setValue(200'000);
    EXPECT_EQ(state().playhead, Duration{200s});
    // Forward stops at the end of the range.
    editor().setPlayhead(299'500ms);
    QTest::mouseClick(forward, Qt::LeftButton);
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(state().playhead, Duration{300s});

    // With a video the range is the video, even with lines after its end.
    editor().setVideoDuration(Duration{60s});
    EXPECT_EQ(slider->maximum(), 60'000);
    EXPECT_EQ(slider->value(), 60'000);
    editor().setPlayhead(59'500ms);
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(state().playhead, Duration{60s});
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(state().playhead, Duration{60s});
    // A playhead already past the video (a line there, on the timeline) is not pulled back.
    editor().setPlayhead(200s);
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(state().playhead, Duration{200s});

    // A click in the groove jumps there instead of paging by a second.
    editor().setPlayhead(30s);
    for (const double at : {0.1, 0.75}) {
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(int(slider->width() * at), slider->height() / 2));
        EXPECT_NEAR(double(state().playhead.count()) / 1e6, 60.0 * at, 60.0 * 0.05) << at;
    }
    window->grab().save(shotPath(QStringLiteral("controls-bar.png")));
}

// The played part of the slider is filled from the left, in right-to-left layouts too.
TEST_F(PaneTest, TheSliderFillsThePlayedPartFromTheLeft)
{
    build(600, 500);
    auto* slider = bar->findChild<QSlider*>(QStringLiteral("controls-slider"));
    ASSERT_NE(slider, nullptr);
    editor().setPlayhead(12s); // a tenth of the two minutes
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        window->setLayoutDirection(direction);
        QCoreApplication::processEvents();
        const QImage image = slider->grab().toImage();
        // Accent pixels on the groove's row in the outer fifths of the slider.
        const auto accentIn = [&](int from, int to) {
            int n = 0;
            for (int x = from; x < to; ++x) {
                for (int y = 0; y < image.height(); ++y) {
                    const QColor c = image.pixelColor(x, y);
                    n += c.blue() > 150 && c.red() < 140 && c.green() < 120;
                }
            }
            return n;
        };
        const int w = image.width();
        EXPECT_GT(accentIn(2, w / 12), 0) << (direction == Qt::RightToLeft ? "rtl" : "ltr");
        EXPECT_EQ(accentIn(w / 2, w - 2), 0) << (direction == Qt::RightToLeft ? "rtl" : "ltr");
    }
}

// At any width the bar keeps every button and the time whole and the slider usable:
// too narrow for one line, the slider goes under the buttons.
TEST_F(PaneTest, TheControlsBarStaysWholeWhenNarrow)
{
    build(800, 560);
    const QStringList keys{"controls-play-pause",   "controls-back",    "controls-frameBack",
                           "controls-frameForward", "controls-forward", "controls-time"};
    for (const int width : {800, 700, 400, 320, 260}) {
        SCOPED_TRACE(width);
        window->resize(width, 500);
        // The bar's new height reaches the window's layout one round later.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        auto* slider = bar->findChild<QSlider*>(QStringLiteral("controls-slider"));
        EXPECT_GE(slider->width(), ControlsBar::minimumSliderWidth);
        QList<QRect> boxes{slider->geometry()};
        for (const QString& key : keys) {
            auto* w = bar->findChild<QWidget*>(key);
            ASSERT_NE(w, nullptr) << key.toStdString();
            EXPECT_TRUE(bar->rect().contains(w->geometry())) << key.toStdString();
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << key.toStdString();
            for (const QRect& other : boxes) {
                EXPECT_FALSE(other.intersects(w->geometry())) << key.toStdString();
            }
            boxes << w->geometry();
        }
    }
}

// The panel's rounded corners belong to the panel, not to the subtitles: a line
// drawn into each corner of the picture reaches the corner's own pixel.
TEST_F(PaneTest, SubtitlesInThePicturesCornersAreNotClipped)
{
    ASSERT_TRUE(waitForEngine(session->scope));
    const QString square = QStringLiteral("\\bord0\\shad0\\c&H00FF00&\\p1}m 0 0 l 120 0 120 120 0 120");
    loadLines({{0, 4000, QStringLiteral("{\\an7\\pos(0,0)") + square},
               {0, 4000, QStringLiteral("{\\an9\\pos(1920,0)") + square},
               {0, 4000, QStringLiteral("{\\an1\\pos(0,1080)") + square},
               {0, 4000, QStringLiteral("{\\an3\\pos(1920,1080)") + square}});
    build();
    ASSERT_TRUE(waitUntil([&] { return pane->overlay() && !pane->overlay()->imageView()->image().isNull(); }));
    const QImage shot = window->grab().toImage();
    const QRect picture = pane->preview()->pictureRect().translated(pane->preview()->mapTo(window.get(), QPoint()));
    // The picture fills the rounded panel, so its corners are the panel's corners.
    ASSERT_EQ(picture.size(), pane->preview()->size());
    for (const QPoint corner : {picture.topLeft(), picture.topRight(), picture.bottomLeft(), picture.bottomRight()}) {
        const QColor c = shot.pixelColor(corner);
        EXPECT_TRUE(c.green() > 200 && c.red() < 60 && c.blue() < 60)
            << corner.x() << "," << corner.y() << ": " << c.name().toStdString();
    }
}
