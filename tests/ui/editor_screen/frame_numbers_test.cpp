// The setting that shows times as frame numbers: offered only while the video's
// frame times are known, remembered, and what it numbers times by.
#include "screen_fixture.h"

#include "editor/video_frame_timing_provider.h"
#include "features/main_window/editor_actions.h"
#include "frames/video_frame_timing.h"
#include "storage/preferences.h"

#include <QAction>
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

} // namespace
