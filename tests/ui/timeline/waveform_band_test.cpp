// The audio band of the timeline over a real editor and the bundled FFmpeg: it
// follows the editor's video, draws the sound where it is in time, hides and shows
// with its remembered toggle, and a new video ends the read of the old one.

#include "../../core/editor/editor_fixture.h"
#include "timeline_test_support.h"

#include "common/playhead_value.h"
#include "features/timeline/timeline_layout.h"
#include "features/timeline/timeline_pane.h"
#include "features/timeline/timeline_view.h"
#include "storage/preferences.h"
#include "waveform/waveform_extractor.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSlider>
#include <QToolButton>

#include <csignal>

using namespace lirenna;
using namespace lirenna::test;

namespace {

QString ffmpeg()
{
    return QDir(bundleDir()).filePath(QStringLiteral("lib/ffmpeg/ffmpeg"));
}

QString makeClip(const QString& name, const QStringList& args)
{
    const QString path = QDir(tempDir()).filePath(name);
    if (QFileInfo::exists(path)) {
        return path;
    }
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(ffmpeg(),
            QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                        QStringLiteral("-y")}
                + args + QStringList{path});
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return path;
}

// Ten seconds of picture; the sound is a loud tone from 4 to 6 s and silence around it.
QString toneClip()
{
    return makeClip(
        QStringLiteral("tone.mp4"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc=size=160x90:rate=25:duration=10"), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"), QStringLiteral("aevalsrc=if(between(t\\,4\\,6)\\,0.9*sin(2*PI*440*t)\\,0):s=48000:d=10"),
         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac")});
}

// Half an hour of samples, slow enough to be caught while it is read.
QString longClip()
{
    return makeClip(QStringLiteral("long.mkv"),
                    {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=300:sample_rate=8000:duration=1800"), QStringLiteral("-c:a"),
                     QStringLiteral("pcm_s16le")});
}

// Ten seconds of a quiet tone, a twentieth of full scale: a thin outline at a gain of 1.
QString quietClip()
{
    return makeClip(QStringLiteral("quiet.mkv"),
                    {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("aevalsrc=0.05*sin(2*PI*440*t):s=8000:d=10"), QStringLiteral("-c:a"),
                     QStringLiteral("pcm_s16le")});
}

class WaveformBandTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        Preferences::remove(TimelinePane::waveformPreference);
        Preferences::remove(TimelinePane::waveformGainPreference);
        Preferences::remove(TimelinePane::waveformHeightPreference);
        open(400);
    }
    void TearDown() override
    {
        window.reset();
        EditorTest::TearDown();
    }
    void open(int width)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, 330);
        QObject::connect(&editor(), &EditorController::changed, window.get(),
                         [this] { playhead.setValue(state().playhead); });
        pane = new TimelinePane(session->scope, playhead, window.get());
        pane->setGeometry(0, 0, width, 330);
        pane->waveform()->setBinaryPath(ffmpeg());
        window->show();
        QCoreApplication::processEvents();
    }
    TimelineView* view() { return pane->view(); }
    QToolButton* toggle() { return pane->findChild<QToolButton*>(QStringLiteral("timeline-waveform")); }
    QSlider* gainSlider() { return pane->findChild<QSlider*>(QStringLiteral("waveform-gain")); }
    bool readDone()
    {
        return waitUntil([this] { return pane->waveform()->status() != WaveformStatus::reading; },
                         std::chrono::seconds(30));
    }
    // How many pixels of the band's column at time t are far from its background.
    int litPixels(Duration t)
    {
        const QImage image = view()->grab().toImage();
        const QRectF band = view()->waveformRect();
        const int x = qRound(band.left() + timeToX(t, view()->playhead(), view()->pxPerSecond(), band.width()));
        int lit = 0;
        for (int y = qCeil(band.top()) + 2; y < qFloor(band.bottom()) - 1; ++y) {
            const QColor c = image.pixelColor(x, y);
            lit += c.blue() > 150 && c.blue() > c.red() + 40 ? 1 : 0;
        }
        return lit;
    }

    PlayheadValue playhead;
    std::unique_ptr<QWidget> window;
    TimelinePane* pane = nullptr;
};

TEST_F(WaveformBandTest, TheBandFollowsTheVideoAndDrawsTheSoundWhereItIs)
{
    ASSERT_NE(toggle(), nullptr);
    EXPECT_TRUE(toggle()->isChecked());
    EXPECT_EQ(toggle()->accessibleName(), QStringLiteral("Audio waveform"));
    EXPECT_TRUE(view()->waveformRect().isEmpty()) << "no video, no band";
    const double fullTrack = view()->trackRect().height();

    editor().setVideoPath(toneClip());
    editor().setVideoDuration(Duration(10'000'000));
    EXPECT_EQ(pane->waveform()->videoPath(), toneClip());
    EXPECT_EQ(pane->waveform()->status(), WaveformStatus::reading);
    EXPECT_FALSE(view()->waveformRect().isEmpty()) << "the band shows while the audio is read";
    ASSERT_TRUE(readDone());
    ASSERT_EQ(pane->waveform()->status(), WaveformStatus::ready) << pane->waveform()->errorText().toStdString();

    const QRectF band = view()->waveformRect();
    EXPECT_EQ(band.top(), view()->trackRect().bottom());
    EXPECT_EQ(band.height(), TimelineView::waveformBandHeight);
    EXPECT_EQ(view()->trackRect().height() + band.height(), fullTrack);

    // Fit the ten seconds into the view; the tone lights its columns, the silence does not.
    editor().setZoom(1);
    editor().setPlayhead(Duration(5'000'000));
    QCoreApplication::processEvents();
    EXPECT_GT(litPixels(Duration(5'000'000)), 20);
    EXPECT_GT(litPixels(Duration(4'100'000)), 20);
    EXPECT_LE(litPixels(Duration(2'000'000)), 2); // the silent centre line
    EXPECT_LE(litPixels(Duration(8'000'000)), 2); // the silent centre line

    // Scrolled: the same time keeps its sound at its new place.
    editor().setPlayhead(Duration(3'000'000));
    QCoreApplication::processEvents();
    EXPECT_GT(litPixels(Duration(5'000'000)), 20);
    EXPECT_LE(litPixels(Duration(2'000'000)), 2); // the silent centre line
}

TEST_F(WaveformBandTest, TheToggleHidesTheBandAndIsRemembered)
{
    editor().setVideoPath(toneClip());
    ASSERT_TRUE(readDone());
    ASSERT_FALSE(view()->waveformRect().isEmpty());

    toggle()->toggle(); // as a screen reader does: toggled without a click
    EXPECT_TRUE(view()->waveformRect().isEmpty());
    EXPECT_EQ(Preferences::getBool(TimelinePane::waveformPreference), false);

    // The next window starts without the band, and reads nothing until it is shown.
    window.reset();
    open(400);
    EXPECT_FALSE(toggle()->isChecked());
    EXPECT_TRUE(view()->waveformRect().isEmpty());
    EXPECT_EQ(pane->waveform()->status(), WaveformStatus::idle);
    toggle()->toggle();
    EXPECT_EQ(Preferences::getBool(TimelinePane::waveformPreference), true);
    // The cache of the first read serves it at once.
    EXPECT_EQ(pane->waveform()->status(), WaveformStatus::ready);
    EXPECT_EQ(pane->waveform()->processStarts(), 0);
    EXPECT_FALSE(view()->waveformRect().isEmpty());
}

TEST_F(WaveformBandTest, ControlWheelOverTheBandRaisesTheOutlineAndTheSliderFollows)
{
    editor().setVideoPath(quietClip());
    editor().setVideoDuration(Duration(10'000'000));
    ASSERT_TRUE(readDone());
    ASSERT_EQ(pane->waveform()->status(), WaveformStatus::ready);
    editor().setZoom(1);
    editor().setPlayhead(Duration(5'000'000));
    QCoreApplication::processEvents();
    ASSERT_NE(gainSlider(), nullptr);
    EXPECT_EQ(gainSlider()->accessibleName(), QStringLiteral("Waveform zoom"));
    EXPECT_EQ(view()->waveformGain(), 1.0);
    const int quiet = litPixels(Duration(3'000'000));
    EXPECT_LE(quiet, 6);

    const QPointF overBand(view()->waveformRect().left() + 60, view()->waveformRect().center().y());
    const QPointF overTrack(view()->trackRect().left() + 60, view()->trackRect().center().y());
    const double pxPerSecond = view()->pxPerSecond();

    // A plain wheel over the band still scrubs.
    wheel(view(), overBand, QPoint(0, -120));
    EXPECT_NE(state().playhead, Duration(5'000'000));
    EXPECT_EQ(view()->waveformGain(), 1.0);
    editor().setPlayhead(Duration(5'000'000));

    // Control + wheel over the band: four notches double the height, sixteen reach the top.
    wheel(view(), overBand, QPoint(0, 4 * 120), Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view()->waveformGain(), 2.0);
    EXPECT_EQ(gainSlider()->value(), 4);
    wheel(view(), overBand, QPoint(0, 20 * 120), Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view()->waveformGain(), TimelineView::maxWaveformGain);
    EXPECT_EQ(gainSlider()->value(), gainSlider()->maximum());
    EXPECT_EQ(view()->pxPerSecond(), pxPerSecond) << "the time zoom stays";
    QCoreApplication::processEvents();
    EXPECT_GT(litPixels(Duration(3'000'000)), quiet + 20);
    EXPECT_EQ(Preferences::getString(TimelinePane::waveformGainPreference), QStringLiteral("16.000"));

    // Over the track, Control + wheel still zooms time and leaves the band alone.
    wheel(view(), overTrack, QPoint(0, 720), Qt::ControlModifier);
    EXPECT_GT(view()->pxPerSecond(), pxPerSecond);
    EXPECT_DOUBLE_EQ(view()->waveformGain(), TimelineView::maxWaveformGain);
    editor().setZoom(1);

    // The slider sets the gain as well, and below 1 there is nothing.
    gainSlider()->setValue(0);
    EXPECT_EQ(view()->waveformGain(), 1.0);
    wheel(view(), overBand, QPoint(0, -4 * 120), Qt::ControlModifier);
    EXPECT_EQ(view()->waveformGain(), 1.0);
    QCoreApplication::processEvents();
    EXPECT_LE(litPixels(Duration(3'000'000)), quiet);

    // A new window starts with the remembered gain.
    gainSlider()->setValue(8);
    window.reset();
    open(400);
    EXPECT_DOUBLE_EQ(view()->waveformGain(), 4.0);
    EXPECT_EQ(gainSlider()->value(), 8);
}

TEST_F(WaveformBandTest, DraggingTheBandsTopEdgeMakesItTallerAndIsRemembered)
{
    editor().setVideoPath(toneClip());
    ASSERT_TRUE(readDone());
    const QRectF band = view()->waveformRect();
    const double track = view()->trackRect().height();
    ASSERT_EQ(band.height(), TimelineView::waveformBandHeight);
    const QRectF grip = view()->waveformHandleRect();
    ASSERT_FALSE(grip.isEmpty());
    EXPECT_EQ(grip.top(), band.top());
    // Hovering the grip shows that it resizes; the rest of the band does not.
    const auto hover = [this](QPointF at) {
        QMouseEvent move(QEvent::MouseMove, at, view()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view(), &move);
        return view()->cursor().shape();
    };
    EXPECT_EQ(hover(grip.center()), Qt::SizeVerCursor);
    EXPECT_NE(hover(band.center() + QPointF(0, 10)), Qt::SizeVerCursor);

    // Up by 40 px: the band grows by as much and the lanes give it up; the playhead stays.
    const Duration before = state().playhead;
    drag(view(), grip.center(), grip.center() - QPointF(0, 40));
    EXPECT_EQ(view()->waveformRect().height(), band.height() + 40);
    EXPECT_EQ(view()->waveformRect().bottom(), band.bottom());
    EXPECT_EQ(view()->trackRect().height(), track - 40);
    EXPECT_EQ(state().playhead, before);
    EXPECT_EQ(Preferences::getString(TimelinePane::waveformHeightPreference), QString::number(band.height() + 40));

    // Far up: the lanes keep the room of two.
    const QRectF tall = view()->waveformHandleRect();
    drag(view(), tall.center(), QPointF(tall.center().x(), 0));
    EXPECT_GE(view()->trackRect().height(), 2 * TimelineView::minLaneHeight + 3 * TimelineView::laneGap);
    EXPECT_GT(view()->waveformRect().height(), band.height() + 40);
    // And back down past the smallest height: the band keeps its default.
    const QRectF top = view()->waveformHandleRect();
    drag(view(), top.center(), QPointF(top.center().x(), view()->height() + 200));
    EXPECT_EQ(view()->waveformRect().height(), TimelineView::waveformBandHeight);

    drag(view(), view()->waveformHandleRect().center(), view()->waveformHandleRect().center() - QPointF(0, 30));
    window.reset();
    open(400);
    editor().setVideoPath(toneClip());
    ASSERT_TRUE(readDone());
    EXPECT_EQ(view()->waveformRect().height(), TimelineView::waveformBandHeight + 30);
}

TEST_F(WaveformBandTest, AnotherVideoEndsTheRunningRead)
{
    editor().setVideoPath(longClip());
    const qint64 pid = pane->waveform()->processId();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitUntil([&] { return pane->waveform()->peaks() && pane->waveform()->peaks()->bucketCount(0) > 0; }));
    ASSERT_EQ(pane->waveform()->status(), WaveformStatus::reading);

    editor().setVideoPath(toneClip());
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << "the first read's process is gone";
    EXPECT_EQ(pane->waveform()->videoPath(), toneClip());
    ASSERT_TRUE(readDone());
    EXPECT_EQ(pane->waveform()->status(), WaveformStatus::ready);
}

TEST_F(WaveformBandTest, AVideoWithoutAudioShowsNoBandAndNoError)
{
    const QString silent =
        makeClip(QStringLiteral("silent.mp4"),
                 {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc=size=160x90:rate=25:duration=1"), QStringLiteral("-c:v"),
                  QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast")});
    editor().setVideoPath(silent);
    ASSERT_TRUE(readDone());
    EXPECT_EQ(pane->waveform()->status(), WaveformStatus::noAudio);
    EXPECT_TRUE(view()->waveformRect().isEmpty());
    EXPECT_EQ(toggle()->toolTip(), QStringLiteral("Audio waveform"));
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();

    // Unreadable audio: no band either, but the toggle says why.
    const QString broken = file(QStringLiteral("broken.mp4"));
    writeFile(QStringLiteral("broken.mp4"), QByteArray(5000, 'x'));
    editor().setVideoPath(broken);
    ASSERT_TRUE(readDone());
    EXPECT_EQ(pane->waveform()->status(), WaveformStatus::failed);
    EXPECT_TRUE(view()->waveformRect().isEmpty());
    EXPECT_EQ(toggle()->toolTip(), QStringLiteral("Audio waveform\nThe audio could not be read."));
}

// Pictures of the band for a person to look at: LIRENNA_SHOTS=<folder> writes them.
TEST_F(WaveformBandTest, Screenshots)
{
    const QByteArray folder = qgetenv("LIRENNA_SHOTS");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "set LIRENNA_SHOTS to write the pictures";
    }
    for (const QString& locale : {QStringLiteral("en"), QStringLiteral("ar")}) {
        window.reset();
        session.reset();
        session = std::make_unique<Session>(QDir(tempDir()).filePath(QStringLiteral("shots-") + locale), locale);
        QApplication::setLayoutDirection(locale == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        open(400);
        loadLines({{1000, 3500, QStringLiteral("Before the tone")},
                   {4000, 6000, QStringLiteral("The tone")},
                   {7000, 9000, QStringLiteral("After")}});
        editor().setVideoPath(toneClip());
        editor().setVideoDuration(Duration(10'000'000));
        ASSERT_TRUE(readDone());
        for (const auto& [zoom, at] : {std::pair{1.0, 5'000'000}, {80.0, 4'000'000}, {400.0, 4'000'000}}) {
            editor().setZoom(zoom);
            editor().setPlayhead(Duration(at));
            QCoreApplication::processEvents();
            window->grab().save(
                QStringLiteral("%1/band-%2-zoom%3.png").arg(QString::fromLocal8Bit(folder), locale).arg(zoom));
        }
        // Half an hour being read: the part not read yet is hatched.
        editor().setVideoPath(longClip());
        editor().setVideoDuration(Duration(1'800'000'000));
        editor().setZoom(0.2);
        ASSERT_TRUE(waitUntil([this] {
            const WaveformPeaks* p = pane->waveform()->peaks();
            return p && p->durationRead() > Duration(300'000'000);
        }));
        editor().setPlayhead(Duration(300'000'000));
        QCoreApplication::processEvents();
        window->grab().save(QStringLiteral("%1/band-%2-reading.png").arg(QString::fromLocal8Bit(folder), locale));
        pane->waveform()->cancel();
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

} // namespace
