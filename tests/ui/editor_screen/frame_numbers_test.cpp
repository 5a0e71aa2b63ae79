// The setting that shows times as frame numbers: offered only while the video's
// frame times are known, remembered, and what it numbers times by.
#include "screen_fixture.h"

#include "editor/video_frame_timing_provider.h"
#include "features/edit_dialog/subtitle_edit_dialog.h"
#include "features/main_window/editor_actions.h"
#include "features/subtitle_list/subtitle_list_model.h"
#include "features/subtitle_list/subtitle_list_view.h"
#include "features/timeline/timeline_view.h"
#include "frames/video_frame_timing.h"
#include "storage/preferences.h"
#include "test_support.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>

using namespace lirenna;
using namespace lirenna::test;

namespace {

using std::chrono::milliseconds;

// 25 frames a second for 10 s.
FrameTable pal()
{
    std::vector<Duration> times;
    for (int i = 0; i < 250; ++i) {
        times.push_back(milliseconds(i * 40));
    }
    std::vector<bool> keys(times.size(), false);
    return FrameTable(std::move(times), std::move(keys));
}

QString ffmpeg()
{
    return QDir(bundleDir()).filePath(QStringLiteral("lib/ffmpeg/ffmpeg"));
}

// Two seconds of a test pattern at 25 frames a second: frame k at k * 40 ms.
QString palClip()
{
    const QString path = QDir(tempDir()).filePath(QStringLiteral("frame-numbers-pal.mp4"));
    if (QFileInfo::exists(path)) {
        return path;
    }
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(ffmpeg(),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
             QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc=s=160x90:r=25:d=2"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
             QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
             QStringLiteral("yuv420p"), path});
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return path;
}

class FrameNumbersTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        Preferences::remove(QString::fromLatin1(EditorActions::showFramesKey));
    }
    void TearDown() override
    {
        ScreenTest::TearDown();
        Preferences::remove(QString::fromLatin1(EditorActions::showFramesKey));
    }
    QAction* setting() const { return find<QAction>(QStringLiteral("show-frames")); }
    EditorActions* actions() const { return find<EditorActions>(QStringLiteral("editor-actions")); }
    VideoFrameTiming& timing() { return *session->scope.read(videoFrameTimingProvider); }
    // The editor's frame timing as the program makes it, with the bundled FFmpeg,
    // which a test program does not find beside itself.
    void useBundledFfmpeg()
    {
        session->scope.overrideWith<std::shared_ptr<VideoFrameTiming>>(videoFrameTimingProvider, [](Ref& ref) {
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
    QStringList rowTimes() const
    {
        const QAbstractItemModel* model = find<SubtitleListView>(QStringLiteral("subtitle-list-view"))->model();
        QStringList times;
        for (int row = 0; row < model->rowCount(); ++row) {
            times << model->index(row, 0).data(SubtitleListModel::TimesRole).toString();
        }
        return times;
    }
};

TEST_F(FrameNumbersTest, TheSettingWaitsForFrameTimesAndIsRemembered)
{
    show();
    ASSERT_NE(setting(), nullptr);
    ASSERT_NE(actions(), nullptr);
    // Without frame times: offered greyed, saying why.
    EXPECT_TRUE(setting()->isCheckable());
    EXPECT_FALSE(setting()->isChecked());
    EXPECT_FALSE(setting()->isEnabled());
    EXPECT_EQ(setting()->text(), QStringLiteral("Show times as frame numbers"));
    EXPECT_EQ(setting()->toolTip(), QStringLiteral("Needs a video whose frame times are known"));
    EXPECT_EQ(actions()->shownFrames(), nullptr);

    QSignalSpy changes(actions(), &EditorActions::shownFramesChanged);
    timing().adoptTable(pal());
    EXPECT_TRUE(setting()->isEnabled());
    EXPECT_EQ(setting()->toolTip(), setting()->text());
    EXPECT_EQ(actions()->shownFrames(), nullptr); // known, but not switched on
    EXPECT_EQ(changes.count(), 1);

    setting()->trigger();
    EXPECT_EQ(changes.count(), 2);
    ASSERT_EQ(actions()->shownFrames(), timing().table());
    EXPECT_EQ(Preferences::getBool(QString::fromLatin1(EditorActions::showFramesKey)), true);
    // The frame shown at a time: 1.070 s falls in frame 26 (1.040 s to 1.080 s).
    EXPECT_EQ(actions()->shownFrames()->frameAt(milliseconds(1070)), 26);

    // The video closed: nothing to number by, the choice stays for the next one.
    timing().open(QString());
    EXPECT_FALSE(setting()->isEnabled());
    EXPECT_EQ(actions()->shownFrames(), nullptr);
    EXPECT_TRUE(setting()->isChecked());

    // A new screen starts with the remembered choice.
    window.reset();
    show();
    EXPECT_TRUE(setting()->isChecked());
}

TEST_F(FrameNumbersTest, TheListAndThePlayheadPillNumberFramesOfARealClip)
{
    useBundledFfmpeg();
    show();
    loadLines({{0, 1070, QStringLiteral("one")}, {1000, 1500, QStringLiteral("two")}});
    auto* timeline = window->findChild<TimelineView*>(QStringLiteral("timeline-view"));
    ASSERT_NE(timeline, nullptr);
    editor().setPlayhead(milliseconds(1070));
    QCoreApplication::processEvents();
    const QStringList times = rowTimes();
    const QString pillTime = timeline->playheadLabel();
    EXPECT_EQ(times.size(), 2);
    // Switched on while no frames are known (as a remembered choice is): times still show.
    Preferences::setBool(QString::fromLatin1(EditorActions::showFramesKey), true);
    window.reset();
    show();
    timeline = window->findChild<TimelineView*>(QStringLiteral("timeline-view"));
    ASSERT_TRUE(setting()->isChecked());
    EXPECT_EQ(rowTimes(), times);
    EXPECT_EQ(timeline->playheadLabel(), pillTime);

    editor().setVideoPath(palClip());
    ASSERT_TRUE(waitUntil([&] { return setting()->isEnabled(); }, std::chrono::seconds(30)));
    ASSERT_EQ(timing().table()->frameTime(25), milliseconds(1000));
    // The frame shown at each time: a line from 1.000 s to 1.500 s starts on frame 25
    // and is still on at frame 37 (1.480 s); 1.070 s falls in frame 26.
    EXPECT_EQ(rowTimes(), (QStringList{QStringLiteral("0 → 26 • Default"), QStringLiteral("25 → 37 • Default")}));
    EXPECT_EQ(timeline->playheadLabel(), QStringLiteral("26"));

    // Off again: the times come back in both.
    setting()->trigger();
    EXPECT_EQ(rowTimes(), times);
    EXPECT_EQ(timeline->playheadLabel(), pillTime);
}

TEST_F(FrameNumbersTest, TheEditDialogNamesTheFrameOfEachTime)
{
    show();
    loadLines({{1000, 1500, QStringLiteral("one")}});
    timing().adoptTable(pal());
    const auto open = [this] {
        return std::make_unique<SubtitleEditDialog>(session->scope, state().document->events.first());
    };
    const auto frameOf = [](SubtitleEditDialog& dialog, const QString& key) {
        QLabel* label = dialog.findChild<QLabel*>(key + QStringLiteral("-frame"));
        return label && label->isVisibleTo(&dialog) ? label->text() : QString();
    };
    // Off: the fields alone.
    auto dialog = open();
    EXPECT_EQ(frameOf(*dialog, QStringLiteral("edit-start")), QString());
    EXPECT_EQ(frameOf(*dialog, QStringLiteral("edit-end")), QString());

    setting()->trigger();
    dialog = open();
    EXPECT_EQ(frameOf(*dialog, QStringLiteral("edit-start")), QStringLiteral("Frame 25"));
    EXPECT_EQ(frameOf(*dialog, QStringLiteral("edit-end")), QStringLiteral("Frame 37"));
    // The label follows the typed time; a time that cannot be read names no frame.
    auto* start = dialog->findChild<QLineEdit*>(QStringLiteral("edit-start"));
    start->setText(QStringLiteral("0:00:01.07"));
    EXPECT_EQ(frameOf(*dialog, QStringLiteral("edit-start")), QStringLiteral("Frame 26"));
    start->setText(QStringLiteral("soon"));
    EXPECT_EQ(frameOf(*dialog, QStringLiteral("edit-start")), QString());
    // The video closed while the dialog is open: no frames to name.
    timing().open(QString());
    EXPECT_EQ(frameOf(*dialog, QStringLiteral("edit-end")), QString());
}

} // namespace
