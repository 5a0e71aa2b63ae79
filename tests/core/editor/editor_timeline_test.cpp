// The commands the timeline drives: look-up by id, moves of a line or of the
// selection it belongs to, steps, edge drags.
#include "editor_fixture.h"

#include "editor/video_frame_timing_provider.h"
#include "frames/frame_table.h"
#include "frames/video_frame_timing.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

using namespace lirenna;
using namespace lirenna::test;

namespace {

Duration ms(qint64 v)
{
    return std::chrono::milliseconds(v);
}

Duration us(qint64 v)
{
    return Duration(v);
}

// 20 s at 24000/1001 frames a second.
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

QString bundledFfmpeg()
{
    return QDir(bundleDir()).filePath(QStringLiteral("lib/ffmpeg/ffmpeg"));
}

// A 26 s clip at 25 frames a second, made once with the bundled FFmpeg.
QString clipAt25Fps()
{
    const QString path = QDir(tempDir()).filePath(QStringLiteral("edges-25fps.mp4"));
    if (QFileInfo::exists(path)) {
        return path;
    }
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(bundledFfmpeg(),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=64x36:rate=25:duration=26"),
             QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return path;
}

class TimelineCommandsTest : public EditorTest {
protected:
    // Gives the editor a video whose frame table is known (no file is read).
    const FrameTable& knowFrames()
    {
        editor().setVideoPath(file(QStringLiteral("clip.mp4")));
        auto timing = session->scope.read(videoFrameTimingProvider);
        timing->adoptTable(ntscFilm());
        return *timing->table();
    }
    AssEventPtr line(const QString& id) { return editor().eventById(id); }
};

} // namespace

TEST_F(TimelineCommandsTest, EventByIdFollowsEveryChangeOfTheDocument)
{
    const QStringList ids = loadLines({{0, 1000, "a"}, {2000, 3000, "b"}});
    EXPECT_EQ(line(ids[1])->text, QStringLiteral("b"));
    EXPECT_EQ(line(QStringLiteral("no-such-id")), nullptr);
    editor().shiftEvent(ids[0], ms(5000)); // a now comes last
    EXPECT_EQ(state().document->events.last()->id, ids[0]);
    EXPECT_EQ(line(ids[0])->start, ms(5000));
    editor().select(ids[1]);
    editor().deleteSelected();
    EXPECT_EQ(line(ids[1]), nullptr);
    editor().undo();
    EXPECT_EQ(line(ids[1])->text, QStringLiteral("b"));
}

TEST_F(TimelineCommandsTest, AGroupDragCountsFromTheGestureStartKeepsSpacingAndStopsAtZero)
{
    const QStringList ids = loadLines({{1000, 2000, "a"}, {3000, 4000, "b"}, {6000, 7000, "c"}});
    editor().setTimelineMultiSelect(true);
    editor().select(ids[0]);
    editor().addToSelection(ids[1]);
    const int before = static_cast<int>(history().state().past.size());

    editor().beginGesture();
    LineShift shift;
    shift.delta = ms(1000);
    editor().moveGroupTo(ids[1], shift);
    shift.delta = ms(500); // from where the lines stood when the drag began
    editor().moveGroupTo(ids[1], shift);
    EXPECT_EQ(timesMs(), (QList<std::pair<qint64, qint64>>{{1500, 2500}, {3500, 4500}, {6000, 7000}}));
    shift.delta = ms(-5000);
    editor().moveGroupTo(ids[1], shift);
    EXPECT_EQ(timesMs(), (QList<std::pair<qint64, qint64>>{{0, 1000}, {2000, 3000}, {6000, 7000}}));
    editor().endGesture(QStringLiteral("timeline"));
    EXPECT_EQ(history().state().past.size(), before + 1);
    EXPECT_EQ(history().state().present.label, QStringLiteral("timeline"));

    // A line outside the selection moves alone, from where it stands now.
    editor().beginGesture();
    shift.delta = ms(-1000);
    editor().moveGroupTo(ids[2], shift);
    editor().endGesture(QStringLiteral("timeline"));
    EXPECT_EQ(timesMs(), (QList<std::pair<qint64, qint64>>{{0, 1000}, {2000, 3000}, {5000, 6000}}));
    editor().shiftLineOrGroup(ids[0], ms(1000));
    EXPECT_EQ(timesMs(), (QList<std::pair<qint64, qint64>>{{1000, 2000}, {3000, 4000}, {5000, 6000}}));
}

TEST_F(TimelineCommandsTest, WithKnownFramesMovesAndStepsLandOnFrameBoundaries)
{
    const QStringList ids = loadLines({{100, 1000, "a"}, {3000, 4000, "b"}});
    const FrameTable& table = knowFrames();
    editor().selectAll();
    const auto frameOf = [&](int i) {
        const AssEvent& e = *state().document->events[i];
        return std::pair{table.edgeFrame(e.start), table.edgeFrame(e.end)};
    };
    const auto a0 = std::pair{table.edgeFrame(ms(100)), table.edgeFrame(ms(1000))};
    const auto b0 = std::pair{table.edgeFrame(ms(3000)), table.edgeFrame(ms(4000))};

    editor().beginGesture();
    LineShift shift;
    shift.frames = 2;
    editor().moveGroupTo(ids[1], shift);
    EXPECT_EQ(frameOf(0), std::pair(a0.first + 2, a0.second + 2));
    EXPECT_EQ(frameOf(1), std::pair(b0.first + 2, b0.second + 2));
    for (const auto& e : state().document->events) {
        EXPECT_EQ(e->start, table.boundaryTime(table.edgeFrame(e->start)));
        EXPECT_EQ(e->end, table.boundaryTime(table.edgeFrame(e->end)));
    }
    shift.frames = -200; // a starts at frame 0, b keeps its distance in frames
    editor().moveGroupTo(ids[1], shift);
    editor().endGesture(QStringLiteral("timeline"));
    EXPECT_EQ(state().document->events[0]->start, Duration(0));
    EXPECT_EQ(frameOf(1).first - frameOf(0).first, b0.first - a0.first);

    // Steps: the whole number of frames nearest the step, at least one (a is at frame 0 now).
    const std::pair<qint64, int> steps[] = {{100, 2}, {1, 1}, {-100, -2}, {-1, -1}};
    for (const auto& [stepMs, frames] : steps) {
        const int before = frameOf(1).first;
        editor().stepSelected(ms(stepMs));
        EXPECT_EQ(frameOf(1).first - before, frames) << stepMs;
        EXPECT_EQ(history().state().present.label, QStringLiteral("shift"));
    }
}

TEST_F(TimelineCommandsTest, WithoutFramesAStepIsTheSnappedShiftAndAnEdgeDragSetsBothTimes)
{
    const QStringList ids = loadLines({{1000, 2000, "a"}});
    editor().select(ids[0]);
    editor().stepSelected(ms(140));
    EXPECT_EQ(timesMs().first(), (std::pair<qint64, qint64>{1100, 2100}));
    editor().retimeEvent(ids[0], ms(900), ms(2500));
    EXPECT_EQ(timesMs().first(), (std::pair<qint64, qint64>{900, 2500}));
    const AssDocumentPtr unchanged = state().document;
    editor().retimeEvent(QStringLiteral("no-such-id"), ms(0), ms(1));
    EXPECT_EQ(state().document, unchanged);
}

// Setting an edge at the playhead keeps the frame on screen inside the line: paused on
// frame 623 of a 25 fps video, an end takes the boundary after that frame, a start the
// one before it. Without a video the playhead is taken to 10 ms.
TEST_F(TimelineCommandsTest, AnEdgeSetAtThePlayheadKeepsTheShownFrameInTheLine)
{
    const QStringList ids = loadLines({{20000, 30000, "line"}});
    editor().select(ids[0]);
    editor().setPlayhead(us(24'926'000));
    ASSERT_TRUE(editor().setSelectedEdgeToPlayhead(SubtitleEdge::end));
    EXPECT_EQ(timesMs().first(), (std::pair<qint64, qint64>{20000, 24930}));
    editor().setPlayhead(us(21'004'999));
    ASSERT_TRUE(editor().setSelectedEdgeToPlayhead(SubtitleEdge::start));
    EXPECT_EQ(timesMs().first(), (std::pair<qint64, qint64>{21000, 24930}));

    // The frame table read from a real video with the bundled FFmpeg (which a test
    // program does not find beside itself).
    session->scope.overrideWith<std::shared_ptr<VideoFrameTiming>>(
        videoFrameTimingProvider, [](Ref&) { return std::make_shared<VideoFrameTiming>(bundledFfmpeg()); });
    const QString video = clipAt25Fps();
    editor().setVideoPath(video);
    const auto timing = session->scope.read(videoFrameTimingProvider);
    timing->open(video);
    ASSERT_TRUE(waitUntil([&] { return timing->table() != nullptr; }, 60s));
    const FrameTable& table = *timing->table();
    ASSERT_EQ(table.frameCount(), 650);
    const Duration shown = table.frameTime(623);
    ASSERT_EQ(table.frameAt(shown), 623);
    const Duration after = table.boundaryTime(624);
    const Duration before = table.boundaryTime(623);
    // 24.92 s on screen; 24.94 s is the table's boundary between it and the next frame.
    EXPECT_EQ(shown, ms(24920));
    EXPECT_EQ(after, ms(24940));
    EXPECT_EQ(before, ms(24900));

    // From the playhead as the player reports it, and from the edit point the timeline
    // passes (the shown frame's first boundary): the same frame either way.
    for (const std::optional<Duration> at : {std::optional<Duration>(), std::optional<Duration>(before)}) {
        SCOPED_TRACE(at ? "edit point" : "playhead");
        loadLines({{20000, 30000, "line"}});
        editor().selectAll();
        editor().setPlayhead(shown);
        ASSERT_TRUE(editor().setSelectedEdgeToPlayhead(SubtitleEdge::end, at));
        EXPECT_EQ(state().document->events.first()->end, after);
        EXPECT_EQ(table.edgeFrame(state().document->events.first()->end), 624); // the first frame without it
        loadLines({{20000, 30000, "line"}});
        editor().selectAll();
        ASSERT_TRUE(editor().setSelectedEdgeToPlayhead(SubtitleEdge::start, at));
        EXPECT_EQ(state().document->events.first()->start, before);
        EXPECT_EQ(table.edgeFrame(state().document->events.first()->start), 623);
    }
}
