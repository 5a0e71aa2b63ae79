// Snapping on the timeline over a real editor: grips, moves and scrubs dragged with
// real mouse events onto shot changes, keyframes, the playhead and other lines, the
// frame-exact times they write while the video's frames are known, the toggle, and
// the marks drawn for shot changes and keyframes.

#include "../../core/editor/editor_fixture.h"
#include "../timeline/timeline_test_support.h"

#include "common/playhead_value.h"
#include "editor/video_frame_timing_provider.h"
#include "features/timeline/timeline_layout.h"
#include "features/timeline/timeline_markers.h"
#include "features/timeline/timeline_pane.h"
#include "features/timeline/timeline_view.h"
#include "frames/video_frame_timing.h"
#include "storage/preferences.h"
#include "waveform/waveform_extractor.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QSlider>
#include <QToolButton>
#include <QWidgetAction>

#include <cmath>
#include <stdexcept>

using namespace lirenna;
using namespace lirenna::test;

namespace {

using std::chrono::milliseconds;

// 20 s at 24000/1001 frames per second: frame times fall between the 10 ms an ASS
// time can hold, so every frame boundary is a rounded midpoint.
FrameTable ntscFilm()
{
    std::vector<Duration> times;
    std::vector<bool> keys;
    for (int i = 0; i < 480; ++i) {
        times.push_back(Duration(std::llround(i * 1001000.0 / 24.0)));
        keys.push_back(i % 100 == 0);
    }
    return FrameTable(std::move(times), std::move(keys));
}

constexpr int cutA = 60; // 2.5025 s
constexpr int cutB = 120; // 5.005 s

QString ffmpeg()
{
    return QDir(bundleDir()).filePath(QStringLiteral("lib/ffmpeg/ffmpeg"));
}

// The editor's frame timing as the program makes it, with the bundled FFmpeg, which
// a test program does not find beside itself.
void useBundledFfmpeg(Scope& scope)
{
    scope.overrideWith<std::shared_ptr<VideoFrameTiming>>(videoFrameTimingProvider, [](Ref& ref) {
        auto timing = std::make_shared<VideoFrameTiming>(ffmpeg());
        const std::shared_ptr<EditorController> editor = ref.read(editorControllerProvider);
        VideoFrameTiming* raw = timing.get();
        QObject::connect(editor.get(), &EditorController::changed, raw, [raw, editor = editor.get()] {
            const QString path = editor->state().videoPath.value_or(QString());
            if (path != raw->videoPath()) {
                raw->open(path);
            }
        });
        return timing;
    });
}

// 8 s at 24000/1001 fps in three shots: a dark red picture, the test pattern from
// frame 60 (2.5025 s), a dark blue picture from frame 120 (5.005 s).
QString threeShots()
{
    const QString path = QDir(tempDir()).filePath(QStringLiteral("three-shots.mp4"));
    if (QFileInfo::exists(path)) {
        return path;
    }
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    const QString rate = QStringLiteral("s=320x180:r=24000/1001:d=");
    p.start(ffmpeg(),
            {QStringLiteral("-hide_banner"),
             QStringLiteral("-loglevel"),
             QStringLiteral("error"),
             QStringLiteral("-y"),
             QStringLiteral("-f"),
             QStringLiteral("lavfi"),
             QStringLiteral("-i"),
             QStringLiteral("color=c=0x803030:") + rate + QStringLiteral("2.5"),
             QStringLiteral("-f"),
             QStringLiteral("lavfi"),
             QStringLiteral("-i"),
             QStringLiteral("testsrc=") + rate + QStringLiteral("2.5"),
             QStringLiteral("-f"),
             QStringLiteral("lavfi"),
             QStringLiteral("-i"),
             QStringLiteral("color=c=0x305080:") + rate + QStringLiteral("3"),
             QStringLiteral("-filter_complex"),
             QStringLiteral("[0:v][1:v][2:v]concat=n=3:v=1:a=0[v]"),
             QStringLiteral("-map"),
             QStringLiteral("[v]"),
             QStringLiteral("-c:v"),
             QStringLiteral("libx264"),
             QStringLiteral("-preset"),
             QStringLiteral("ultrafast"),
             QStringLiteral("-g"),
             QStringLiteral("48"),
             QStringLiteral("-pix_fmt"),
             QStringLiteral("yuv420p"),
             path});
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return path;
}

// A press, moves every 4 px and a release 200 ms after the last move (no fling),
// all with the given keys held.
void dragWith(QWidget* w, QPointF from, QPointF to, Qt::KeyboardModifiers keys)
{
    ulong time = 1000;
    auto send = [&](QEvent::Type type, QPointF pos) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      keys);
        e.setTimestamp(time);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, from);
    const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(to.x() - from.x()) / 4)));
    for (int i = 1; i <= steps; ++i) {
        time += 16;
        send(QEvent::MouseMove, from + (to - from) * (static_cast<double>(i) / steps));
    }
    time += 200;
    send(QEvent::MouseButtonRelease, to);
}

class SnappingTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        useBundledFfmpeg(session->scope);
        Preferences::remove(TimelinePane::snapPreference);
        Preferences::remove(TimelinePane::endGapPreference);
        Preferences::remove(TimelinePane::shotThresholdPreference);
        open(1002);
    }
    void TearDown() override
    {
        window.reset();
        EditorTest::TearDown();
    }
    void open(int width, Qt::LayoutDirection direction = Qt::LeftToRight)
    {
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(direction);
        window->resize(width, 330);
        QObject::connect(&editor(), &EditorController::changed, window.get(),
                         [this] { playhead.setValue(state().playhead); });
        pane = new TimelinePane(session->scope, playhead, window.get());
        pane->setGeometry(0, 0, width, 330);
        pane->waveform()->setBinaryPath(ffmpeg());
        window->show();
        QCoreApplication::processEvents();
    }
    VideoFrameTiming& timing() { return *session->scope.read(videoFrameTimingProvider); }
    // The film's table and its shot candidates: two cuts and one too weak to count.
    void loadFilm()
    {
        timing().adoptTable(ntscFilm());
        timing().addShotScores(
            {{table().frameTime(cutA), 0.8}, {table().frameTime(cutB), 0.6}, {table().frameTime(300), 0.1}});
        timing().setShotsComplete(true);
    }
    const FrameTable& table() { return *timing().table(); }
    TimelineView* view() { return pane->view(); }
    QToolButton* toggle() { return pane->findChild<QToolButton*>(QStringLiteral("timeline-snap")); }
    // Where time t is drawn, in the view's coordinates.
    double xOf(Duration t)
    {
        return view()->rulerRect().left()
            + timeToX(t, view()->playhead(), view()->pxPerSecond(), view()->rulerRect().width());
    }
    Duration timeOfPx(double px) { return Duration(std::llround(px / view()->pxPerSecond() * 1e6)); }
    const AssEvent& line(const QString& id)
    {
        for (const auto& e : state().document->events) {
            if (e->id == id) {
                return *e;
            }
        }
        throw std::runtime_error("no such line");
    }
    // Drags the grip of the selected line's edge so that the edge follows the
    // pointer to time `to` plus px pixels.
    void dragEdge(const QString& id, SubtitleEdge edge, Duration to, double px,
                  Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        const Duration from = edge == SubtitleEdge::start ? line(id).start : line(id).end;
        const QPointF grip = view()->gripRect(id, edge).value().center();
        dragWith(view(), grip, grip + QPointF(xOf(to) - xOf(from) + px, 0), keys);
    }

    PlayheadValue playhead;
    std::unique_ptr<QWidget> window;
    TimelinePane* pane = nullptr;
};

// Every edge drop below: line A 1.0-2.0 s, line B 3.0-4.5 s selected, the playhead at
// 3.8 s, shot changes at frames 60 and 120, keyframes every 100 frames.
TEST_F(SnappingTest, EdgeDropsLandOnTargetsAndFrameBoundaries)
{
    enum class Target { cutA, cutB, lineAEnd, playhead };
    struct Case {
        const char* name;
        SubtitleEdge edge;
        Target target;
        double px; // where the edge is dropped, in pixels from the target's mark
        Qt::KeyboardModifiers keys;
        bool toggleOff;
        QString endGap; // the preference, empty for the default
        Qt::LayoutDirection direction;
        // What the edge must be; the pointer's time when it must not snap.
        std::function<Duration(const FrameTable&, Duration pointer)> expected;
    };
    const auto boundary = [](int k) { return [k](const FrameTable& t, Duration) { return t.boundaryTime(k); }; };
    const auto unsnapped = [](const FrameTable& t, Duration pointer) { return t.snapToBoundary(pointer); };
    const QList<Case> cases = {
        {"end 3 px after a cut stops two frames before it",
         SubtitleEdge::end,
         Target::cutB,
         3,
         {},
         false,
         {},
         Qt::LeftToRight,
         boundary(cutB - 2)},
        {"end 5 px before a cut too",
         SubtitleEdge::end,
         Target::cutB,
         -5,
         {},
         false,
         {},
         Qt::LeftToRight,
         boundary(cutB - 2)},
        {"in a right-to-left window the same",
         SubtitleEdge::end,
         Target::cutB,
         3,
         {},
         false,
         {},
         Qt::RightToLeft,
         boundary(cutB - 2)},
        {"the gap is a preference",
         SubtitleEdge::end,
         Target::cutB,
         3,
         {},
         false,
         QStringLiteral("0"),
         Qt::LeftToRight,
         boundary(cutB)},
        {"Shift held: no snap",
         SubtitleEdge::end,
         Target::cutB,
         3,
         Qt::ShiftModifier,
         false,
         {},
         Qt::LeftToRight,
         unsnapped},
        {"beyond 8 px: no snap", SubtitleEdge::end, Target::cutB, 11, {}, false, {}, Qt::LeftToRight, unsnapped},
        {"toggle off: no snap", SubtitleEdge::end, Target::cutB, 3, {}, true, {}, Qt::LeftToRight, unsnapped},
        {"start near a cut starts on it",
         SubtitleEdge::start,
         Target::cutA,
         -3,
         {},
         false,
         {},
         Qt::LeftToRight,
         boundary(cutA)},
        {"start near another line's end meets it on the frame",
         SubtitleEdge::start,
         Target::lineAEnd,
         4,
         {},
         false,
         {},
         Qt::LeftToRight,
         [](const FrameTable& t,
            Duration) { return t.boundaryTime(48); }}, // frame 48 at 2.002 s is the first after 2.0 s
        {"end near the playhead stops at the frame it shows",
         SubtitleEdge::end,
         Target::playhead,
         -6,
         {},
         false,
         {},
         Qt::LeftToRight,
         [](const FrameTable& t, Duration) { return t.boundaryTime(t.frameAt(milliseconds(3800))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.endGap.isEmpty()) {
            Preferences::remove(TimelinePane::endGapPreference);
        } else {
            Preferences::setString(TimelinePane::endGapPreference, c.endGap);
        }
        Preferences::remove(TimelinePane::snapPreference);
        open(1002, c.direction);
        timing().open(QString());
        loadFilm();
        ASSERT_TRUE(toggle()->isChecked());
        if (c.toggleOff) {
            toggle()->click();
        }
        const QStringList ids = loadLines({{1000, 2000, "a"}, {3000, 4500, "b"}});
        editor().setPlayhead(milliseconds(3800));
        editor().select(ids[1]);
        QCoreApplication::processEvents();

        Duration mark;
        switch (c.target) {
        case Target::cutA:
            mark = table().boundaryTime(cutA);
            break;
        case Target::cutB:
            mark = table().boundaryTime(cutB);
            break;
        case Target::lineAEnd:
            mark = milliseconds(2000);
            break;
        case Target::playhead:
            mark = milliseconds(3800);
            break;
        }
        const Duration pointer = mark + timeOfPx(c.px);
        dragEdge(ids[1], c.edge, mark, c.px, c.keys);
        const AssEvent& b = line(ids[1]);
        const Duration got = c.edge == SubtitleEdge::start ? b.start : b.end;
        EXPECT_EQ(got.count(), c.expected(table(), pointer).count());
        // Whatever happened, the written edge shows a whole frame from its start.
        EXPECT_EQ(got, table().snapToBoundary(got));
        EXPECT_FALSE(view()->snapGuide()) << "the guide goes with the gesture";
    }
}

TEST_F(SnappingTest, MovesGoInWholeFramesAndSnapEitherEdgeInOneUndoStep)
{
    loadFilm();
    const QStringList ids = loadLines({{3000, 4000, "moved"}, {9000, 9500, "other"}});
    editor().setPlayhead(milliseconds(6500));
    editor().select(ids[0]);
    QCoreApplication::processEvents();
    const int frames = table().frameAt(milliseconds(4000)) - table().frameAt(milliseconds(3000));
    const qsizetype before = history().state().past.size();

    // Its end dropped 2 px after the second cut: two frames before it; the start keeps the distance.
    const QPointF body = view()->blockRect(ids[0])->center();
    const Duration cut = table().boundaryTime(cutB);
    dragWith(view(), body, body + QPointF(xOf(cut) - xOf(milliseconds(4000)) + 2, 0), {});
    const AssEvent& moved = line(ids[0]);
    EXPECT_EQ(moved.end, table().boundaryTime(cutB - 2));
    EXPECT_EQ(moved.start, table().boundaryTime(cutB - 2 - frames));
    session->clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(history().state().past.size(), before + 1);
    EXPECT_EQ(history().state().present.label, "timeline");

    // Shift held: 37 px is no whole number of frames, the line still lands on them.
    const QPointF again = view()->blockRect(ids[0])->center();
    const Duration start = line(ids[0]).start;
    dragWith(view(), again, again - QPointF(37, 0), Qt::ShiftModifier);
    const int k = table().nearestBoundaryFrame(start - timeOfPx(37));
    EXPECT_EQ(line(ids[0]).start, table().boundaryTime(k));
    EXPECT_EQ(line(ids[0]).end, table().boundaryTime(k + frames));

    editor().undo();
    editor().undo();
    EXPECT_EQ(line(ids[0]).start, milliseconds(3000));
}

TEST_F(SnappingTest, ScrubbingStopsOnTheFirstFrameOfAShot)
{
    loadFilm();
    loadLines({{1000, 1500, "far away"}});
    editor().setPlayhead(milliseconds(4000));
    QCoreApplication::processEvents();
    // Dragging the empty track to the left moves the playhead forward, to 3 px short of the cut's mark.
    const QPointF from(xOf(milliseconds(7000)), view()->trackRect().center().y());
    const double px = xOf(table().boundaryTime(cutB)) - xOf(milliseconds(4000)) - 3;
    dragWith(view(), from, from - QPointF(px, 0), {});
    EXPECT_EQ(state().playhead, table().frameTime(cutB));
    EXPECT_EQ(table().frameAt(state().playhead), cutB);

    editor().setPlayhead(milliseconds(4000));
    dragWith(view(), from, from - QPointF(px, 0), Qt::ShiftModifier);
    EXPECT_NE(table().frameAt(state().playhead), cutB);
}

// The tool row's edits at the playhead go to the boundary of the frame it shows: a
// playhead on a frame's own time (5.005 s) rounded to 10 ms would be 5.01 s, and the
// line would appear a frame late.
TEST_F(SnappingTest, ToolRowEditsAtThePlayheadLandOnItsFrame)
{
    loadFilm();
    const QStringList ids = loadLines({{3000, 7000, "long"}});
    editor().select(ids[0]);
    editor().setPlayhead(table().frameTime(cutB));
    QCoreApplication::processEvents();
    auto button = [this](const QString& key) { return pane->findChild<QToolButton*>(key); };

    button(QStringLiteral("set-start"))->click();
    EXPECT_EQ(line(ids[0]).start, table().boundaryTime(cutB));
    EXPECT_EQ(table().frameAt(line(ids[0]).start), cutB - 1) << "shown from the playhead's frame, not after it";

    editor().setPlayhead(table().frameTime(cutB + 24));
    QCoreApplication::processEvents();
    ASSERT_TRUE(button(QStringLiteral("timeline-split"))->isEnabled());
    button(QStringLiteral("timeline-split"))->click();
    ASSERT_EQ(state().document->events.size(), 2);
    EXPECT_EQ(line(ids[0]).end, table().boundaryTime(cutB + 24));
    EXPECT_EQ(state().document->events[1]->start, table().boundaryTime(cutB + 24));

    // Forward "100 ms": the nearest whole number of frames, two at this rate.
    editor().select(ids[0]);
    QToolButton* forward = nullptr;
    for (QToolButton* b : pane->findChildren<QToolButton*>()) {
        if (b->toolTip() == QStringLiteral("Forward 100 ms")) {
            forward = b;
        }
    }
    ASSERT_NE(forward, nullptr);
    forward->click();
    EXPECT_EQ(line(ids[0]).start, table().boundaryTime(cutB + 2));
    EXPECT_EQ(line(ids[0]).end, table().boundaryTime(cutB + 26));
}

// Without the video's frames the timeline keeps its plain 100 ms steps; snapping,
// turned on by hand, goes to other lines' edges as they are.
TEST_F(SnappingTest, WithoutFramesTheToggleIsOffAndStepsStayPlain)
{
    const QStringList ids = loadLines({{1000, 2000, "a"}, {3000, 4000, "b"}});
    editor().setPlayhead(milliseconds(3000));
    editor().select(ids[1]);
    QCoreApplication::processEvents();
    ASSERT_NE(toggle(), nullptr);
    EXPECT_FALSE(toggle()->isChecked());
    EXPECT_EQ(toggle()->accessibleName(), QStringLiteral("Snap to shot changes, keyframes and lines"));

    // 79 px at 80 px/s: nine 100 ms steps.
    QPointF body = view()->blockRect(ids[1])->center();
    dragWith(view(), body, body + QPointF(79, 0), {});
    EXPECT_EQ(timesMs()[1], std::make_pair(qint64(3900), qint64(4900)));

    toggle()->click();
    EXPECT_TRUE(view()->isSnapping());
    dragEdge(ids[1], SubtitleEdge::start, milliseconds(2000), 5);
    EXPECT_EQ(timesMs()[1].first, 2000);
}

TEST_F(SnappingTest, TheToggleFollowsTheFramesAndRemembersTheUsersChoice)
{
    EXPECT_FALSE(toggle()->isChecked());
    loadFilm();
    EXPECT_TRUE(toggle()->isChecked());
    EXPECT_TRUE(view()->isSnapping());
    toggle()->click();
    EXPECT_FALSE(view()->isSnapping());
    EXPECT_EQ(Preferences::getBool(TimelinePane::snapPreference), false);

    timing().open(QString()); // the video closed: no frames
    EXPECT_FALSE(toggle()->isChecked());
    loadFilm(); // the next video stays as the user left it
    EXPECT_FALSE(toggle()->isChecked());
    EXPECT_FALSE(view()->isSnapping());
}

// The column at time t in the lanes, and whether it holds a shot change's color.
bool cutDrawnAt(const QImage& image, TimelineView* view, double x)
{
    const QRectF track = view->trackRect();
    int hits = 0;
    for (int y = qCeil(track.top()) + 2; y < qFloor(track.bottom()) - 2; ++y) {
        const QColor c = image.pixelColor(qRound(x), y);
        hits += c.red() > 180 && c.green() > 110 && c.blue() < 110 ? 1 : 0;
    }
    return hits > track.height() / 3;
}

TEST_F(SnappingTest, ShotChangesAppearAsTheyArriveAndOnlyAboveTheThreshold)
{
    loadLines({{100, 200, "far away"}});
    editor().setPlayhead(milliseconds(5000));
    QCoreApplication::processEvents();
    timing().adoptTable(ntscFilm());
    const double xB = xOf(table().boundaryTime(cutB));
    const double xWeak = xOf(table().boundaryTime(150));
    EXPECT_FALSE(cutDrawnAt(view()->grab().toImage(), view(), xB));

    timing().addShotScores({{table().frameTime(cutB), 0.9}, {table().frameTime(150), 0.2}});
    const QImage image = view()->grab().toImage();
    EXPECT_TRUE(cutDrawnAt(image, view(), xB));
    EXPECT_FALSE(cutDrawnAt(image, view(), xWeak));
    // The keyframe at frame 100 is a faint line of its own color in the lanes.
    const QColor key =
        image.pixelColor(qRound(xOf(table().boundaryTime(100))), qRound(view()->trackRect().bottom()) - 4);
    EXPECT_GT(key.blue(), key.red() + 10);
}

TEST_F(SnappingTest, TheSensitivitySliderFiltersTheKeptScoresAndIsRemembered)
{
    loadLines({{100, 200, "far away"}});
    editor().setPlayhead(milliseconds(5000));
    timing().adoptTable(ntscFilm());
    // A change across half a frame scores just under the default threshold.
    timing().addShotScores({{table().frameTime(cutB), 0.284}});
    timing().setShotsComplete(true);
    const int starts = timing().processStarts();
    const double xB = xOf(table().boundaryTime(cutB));
    EXPECT_FALSE(cutDrawnAt(view()->grab().toImage(), view(), xB));

    auto* slider = qobject_cast<QWidgetAction*>(toggle()->menu()->actions().value(0))
                       ->defaultWidget()
                       ->findChild<QSlider*>(QStringLiteral("timeline-shot-sensitivity"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->accessibleName(), "Shot change sensitivity");
    EXPECT_DOUBLE_EQ(view()->shotThreshold(), 0.3);
    slider->setValue(slider->value() + 3); // 0.27
    EXPECT_TRUE(cutDrawnAt(view()->grab().toImage(), view(), xB));
    EXPECT_EQ(timing().processStarts(), starts); // filtered, not read again
    EXPECT_EQ(Preferences::getString(TimelinePane::shotThresholdPreference), "0.27");

    // The next pane starts with the stored sensitivity.
    open(1002);
    EXPECT_DOUBLE_EQ(view()->shotThreshold(), 0.27);
    EXPECT_TRUE(cutDrawnAt(view()->grab().toImage(), view(), xOf(table().boundaryTime(cutB))));
}

// A real video: the editor opens it, its frames are read, the toggle turns on, the
// two cuts are marked where they are, and an end dropped by one lands two frames
// before it in the video's own frames.
TEST_F(SnappingTest, ARealVideosCutsAreFoundMarkedAndSnappedTo)
{
    const QStringList ids = loadLines({{3000, 4500, "line"}});
    editor().select(ids[0]);
    editor().setVideoPath(threeShots());
    editor().setVideoDuration(Duration(8'000'000));
    editor().setPlayhead(milliseconds(4000));
    ASSERT_TRUE(waitUntil([this] { return timing().shotsComplete() || timing().status() == FrameTimingStatus::failed; },
                          std::chrono::seconds(60)));
    ASSERT_EQ(timing().status(), FrameTimingStatus::ready);
    EXPECT_TRUE(toggle()->isChecked());
    EXPECT_FALSE(view()->findingShots());
    EXPECT_EQ(toggle()->accessibleDescription(), QString());

    const std::vector<Duration>& cuts = view()->snap().cutMarks();
    ASSERT_EQ(cuts.size(), 2u);
    const Duration frameLength = table().meanFrameDuration();
    EXPECT_LE(std::abs((cuts[0] - milliseconds(2502)).count()), frameLength.count());
    EXPECT_LE(std::abs((cuts[1] - milliseconds(5005)).count()), frameLength.count());

    const int cutFrame = table().nearestBoundaryFrame(cuts[1]); // the first frame of the third shot
    dragEdge(ids[0], SubtitleEdge::end, cuts[1], 3);
    EXPECT_EQ(line(ids[0]).end, table().boundaryTime(cutFrame - 2));
}

// Pictures for a person to look at: LIRENNA_SHOTS=<folder> writes them.
TEST_F(SnappingTest, Screenshots)
{
    const QByteArray folder = qgetenv("LIRENNA_SHOTS");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "set LIRENNA_SHOTS to write the pictures";
    }
    for (const QString& locale : {QStringLiteral("en"), QStringLiteral("ar")}) {
        for (int width : {1002, 400}) {
            window.reset();
            session.reset();
            session = std::make_unique<Session>(
                QDir(tempDir()).filePath(QStringLiteral("snap-shots-%1-%2").arg(locale).arg(width)), locale);
            const Qt::LayoutDirection dir = locale == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight;
            QApplication::setLayoutDirection(dir);
            useBundledFfmpeg(session->scope);
            open(width, dir);
            const QStringList ids = loadLines({{1000, 2400, QStringLiteral("Before the cut")},
                                               {2600, 4200, QStringLiteral("Second shot")},
                                               {5300, 7000, QStringLiteral("Third")}});
            editor().setPlayhead(milliseconds(4000));
            editor().setVideoPath(threeShots());
            editor().setVideoDuration(Duration(8'000'000));
            editor().select(ids[1]);
            ASSERT_TRUE(waitUntil([this] { return view()->findingShots() || timing().shotsComplete(); }));
            const QString base = QStringLiteral("%1/snap-%2-%3").arg(QString::fromLocal8Bit(folder), locale).arg(width);
            window->grab().save(base + QStringLiteral("-finding.png"));
            ASSERT_TRUE(waitUntil([this] { return timing().shotsComplete(); }, std::chrono::seconds(60)));
            // Mid-drag: the end grip held near the second cut shows the guide.
            const QPointF grip = view()->gripRect(ids[1], SubtitleEdge::end).value().center();
            const QPointF to = grip + QPointF(xOf(view()->snap().cutMarks().back()) - xOf(milliseconds(4200)) + 3, 0);
            sendMouse(view(), QEvent::MouseButtonPress, grip, 1000);
            moveMouse(view(), grip, to, 1000, 4);
            QCoreApplication::processEvents();
            window->grab().save(base + QStringLiteral("-dragging.png"));
            sendMouse(view(), QEvent::MouseButtonRelease, to, 3000);
            QCoreApplication::processEvents();
            window->grab().save(base + QStringLiteral("-done.png"));
        }
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

} // namespace
