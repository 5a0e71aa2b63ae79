#include "preview_fixture.h"

#include "common/playhead_value.h"
#include "features/preview/mpv_video_player.h"
#include "features/preview/video_preview.h"
#include "frames/frame_table.h"
#include "state/diagnostic_log.h"

#include <QMainWindow>
#include <QTest>

using namespace lirenna;
using namespace lirenna::test;

namespace {

// A player answering by hand, for the preview's own rules.
class FakePlayer final : public VideoPlayer {
public:
    explicit FakePlayer(QString path, std::vector<FakePlayer*>* registry) : _path(std::move(path)), _registry(registry)
    {
        registry->push_back(this);
    }
    ~FakePlayer() override { std::erase(*_registry, this); }
    QString path() const override { return _path; }
    void initialize(Initialized done) override { pendingInit = std::move(done); }
    bool isInitialized() const override { return initialized; }
    VideoInfo info() const override { return _info; }
    void setLooping(bool l, Done done) override
    {
        looping = l;
        done({});
    }
    void seek(Duration t, Done done) override
    {
        seeks.push_back(t);
        pos = t;
        if (done) {
            done({});
        }
    }
    void play() override { playing = true; }
    void pause() override { playing = false; }
    void stepForward(Done done) override
    {
        steps.push_back(1);
        playing = false;
        if (done) {
            done({});
        }
    }
    void stepBack(Done done) override
    {
        steps.push_back(-1);
        playing = false;
        if (done) {
            done({});
        }
    }
    bool isPlaying() const override { return playing; }
    std::optional<Duration> position() const override { return pos; }
    void setViewSize(QSize) override { }
    QImage picture() const override { return {}; }
    void dispose(std::function<void()> done) override
    {
        disposed = true;
        if (done) {
            done();
        }
    }
    // Answers the initialisation.
    void finish(Duration duration)
    {
        _info = VideoInfo{duration, QSize(320, 180)};
        initialized = true;
        if (auto d = std::exchange(pendingInit, {})) {
            d(_info, {});
        }
    }
    void emitFrame(Duration t)
    {
        pos = t;
        Q_EMIT frameTime(t);
    }

    Initialized pendingInit;
    bool initialized = false;
    bool looping = false;
    bool playing = false;
    bool disposed = false;
    std::vector<Duration> seeks;
    std::vector<int> steps;
    std::optional<Duration> pos;

private:
    QString _path;
    VideoInfo _info;
    std::vector<FakePlayer*>* _registry;
};

// The editor's side of the preview: what it reports, and a playhead it moves.
struct Editor {
    PlayheadValue playhead{0s};
    bool playing = false;
    bool clock = false;
    std::vector<std::optional<Duration>> durations;
    QStringList remuxRequests;
    QStringList errors;
    int seekReports = 0;
    const FrameTable* table = nullptr;
    VideoPreviewCallbacks callbacks()
    {
        VideoPreviewCallbacks c;
        c.frameTable = [this] { return table; };
        c.onTogglePlay = [this] { playing = !playing; };
        c.onSeek = [this](Duration t) {
            ++seekReports;
            playhead.setValue(t);
        };
        c.onClock = [this](bool on) { clock = on; };
        c.onDuration = [this](std::optional<Duration> d) { durations.push_back(d); };
        c.onNeedsRemux = [this](const QString& p) { remuxRequests << p; };
        c.onError = [this](const QString& e) { errors << e; };
        return c;
    }
};

class VideoPreviewTest : public ::testing::Test {
protected:
    void SetUp() override { preparePreviewScope(scope); }
    // The preview reports its last duration after it is gone; that report reaches
    // the editor here while the editor still exists.
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<VideoPreview> makePreview(VideoPlayerFactory factory = {}, std::shared_ptr<Scheduler> timers = {})
    {
        auto p = std::make_unique<VideoPreview>(scope.read(appLocalizationsProvider), editor.playhead,
                                                editor.callbacks(), std::move(factory), std::move(timers));
        p->resize(320, 180);
        return p;
    }
    VideoPlayerFactory fakeFactory()
    {
        return [this](const QString& path) { return std::make_unique<FakePlayer>(path, &fakes); };
    }
    static bool ready(VideoPreview& p)
    {
        return waitUntil([&] { return p.player() != nullptr; }, 20s);
    }

    Scope scope;
    Editor editor;
    std::vector<FakePlayer*> fakes;
    AssDocumentPtr document = AssDocument::empty();
};

} // namespace

TEST_F(VideoPreviewTest, AClipPlaysWithThePlayheadFollowingThePresentedFrames)
{
    const QString clip = testClip();
    auto preview = makePreview();
    preview->show();
    preview->setInputs(clip, document, false);
    ASSERT_TRUE(ready(*preview));
    EXPECT_TRUE(editor.clock);
    ASSERT_TRUE(waitUntil([&] { return !editor.durations.empty() && editor.durations.back(); }));
    EXPECT_NEAR(double(editor.durations.back()->count()), 4e6, 1e5);
    EXPECT_EQ(preview->player()->info().naturalSize, QSize(320, 180));
    EXPECT_EQ(preview->storageSize(), QSize(320, 180));

    auto* mpv = dynamic_cast<MpvVideoPlayer*>(preview->player());
    ASSERT_NE(mpv, nullptr);
    editor.playing = true;
    preview->setInputs(clip, document, true);
    const int before = editor.seekReports;
    const qint64 framesBefore = mpv->renderedFrames();
    ASSERT_TRUE(waitUntil([&] { return editor.playhead.value() > 1500ms; }, 20s));
    const int reports = editor.seekReports - before;
    const qint64 frames = mpv->renderedFrames() - framesBefore;
    // The playhead takes the time of the presented frames (25 a second here), not of a
    // 100 ms poll: about one report per rendered frame.
    EXPECT_GE(frames, 5);
    EXPECT_GE(reports, frames / 2) << "reports " << reports << ", frames " << frames;
    EXPECT_GT(reports, 15) << "more than a 100 ms poll would give over 1.5 s";

    editor.playing = false;
    preview->setInputs(clip, document, false);
    // Paused, a frame the player still presents (its pause takes a moment) does not
    // move the playhead.
    const Duration paused = editor.playhead.value();
    Q_EMIT mpv->frameTime(paused + 1s);
    EXPECT_EQ(editor.playhead.value(), paused);
}

// The frames extracted here keep the UI thread busy while the player waits for it,
// as a slow step of the editor would: the picture must still catch up.
TEST_F(VideoPreviewTest, ASeekWhilePausedShowsTheFrameAtThatTime)
{
    // Every frame a different grey ramp, so neighbouring frames are far apart and
    // the color conversion of flat chroma cannot blur the comparison.
    const QString clip = QDir(tempDir()).filePath(QStringLiteral("levels.mp4"));
    ASSERT_TRUE(runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("nullsrc=s=320x180:r=25:d=4,format=yuv420p,"
                                          "geq=lum='mod(N*37+X/4\\,256)':cb=128:cr=128"),
                           QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                           QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("25"), clip}));
    auto preview = makePreview();
    preview->show();
    preview->setInputs(clip, document, false);
    ASSERT_TRUE(ready(*preview));
    auto* mpv = dynamic_cast<MpvVideoPlayer*>(preview->player());
    ASSERT_NE(mpv, nullptr);
    for (const int frame : {50, 13, 87}) {
        const Duration start = std::chrono::milliseconds(frame * 40);
        const Duration t = start + 5ms; // within the frame's 40 ms
        editor.playhead.setValue(t);
        // Decoding the references keeps this thread busy for a while, as a slow step
        // of the editor (or a loaded machine) would: longer than libmpv waits for a
        // frame to be taken.
        const QImage expected = ffmpegFrame(clip, frame, QSize(320, 180));
        const QImage neighbour = ffmpegFrame(clip, frame + 1, QSize(320, 180));
        // Once the player reports the seek done at that frame, its picture is that frame.
        ASSERT_TRUE(waitUntil(
            [&] {
            const std::optional<Duration> at = mpv->position();
            return !mpv->seeking() && at && *at >= start - 5ms && *at < start + 40ms;
            },
            60s))
            << frame;
        const QImage shown = preview->player()->picture();
        ASSERT_EQ(shown.size(), QSize(320, 180));
        const double same = psnr(shown, expected);
        EXPECT_GT(same, 30.0) << "frame " << frame;
        EXPECT_GT(same, psnr(shown, neighbour) + 3.0) << "frame " << frame;
    }
    preview->grab().save(shotPath(QStringLiteral("video-preview-paused.png")));
}

TEST_F(VideoPreviewTest, AFileWithoutADurationAsksForOneRemuxAndTheCopyPlays)
{
    // A raw H.264 stream carries no duration.
    const QString raw = QDir(tempDir()).filePath(QStringLiteral("raw.h264"));
    ASSERT_TRUE(runFfmpeg({QStringLiteral("-i"), testClip(), QStringLiteral("-c:v"), QStringLiteral("copy"),
                           QStringLiteral("-f"), QStringLiteral("h264"), raw}));
    auto preview = makePreview();
    preview->setInputs(raw, document, false);
    ASSERT_TRUE(waitUntil([&] { return !editor.remuxRequests.isEmpty(); }, 20s));
    // The request ends the file's opening: the player is gone, nothing else is pending.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.remuxRequests, QStringList{raw});
    EXPECT_EQ(preview->player(), nullptr);
    EXPECT_FALSE(editor.clock);
    EXPECT_TRUE(editor.errors.isEmpty());
    const QString copy = QDir(tempDir()).filePath(QStringLiteral("remuxed.mp4"));
    ASSERT_TRUE(runFfmpeg({QStringLiteral("-i"), raw, QStringLiteral("-c"), QStringLiteral("copy"), copy}));
    preview->setInputs(copy, document, false);
    ASSERT_TRUE(ready(*preview));
    EXPECT_EQ(editor.remuxRequests.size(), 1);
}

TEST_F(VideoPreviewTest, MissingAndUnreadableFilesShowThePlaceholder)
{
    auto preview = makePreview();
    preview->setInputs(QDir(tempDir()).filePath(QStringLiteral("missing.mp4")), document, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(preview->player(), nullptr);
    EXPECT_TRUE(editor.errors.isEmpty());
    ASSERT_FALSE(editor.durations.empty());
    EXPECT_FALSE(editor.durations.back().has_value());
    // The placeholder's storage is the script's play resolution.
    EXPECT_EQ(preview->storageSize(), QSize(1920, 1080));

    const QString junk = QDir(tempDir()).filePath(QStringLiteral("junk.mp4"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    preview->setInputs(junk, document, false);
    ASSERT_TRUE(waitUntil([&] { return !editor.errors.isEmpty(); }, 20s));
    EXPECT_EQ(preview->player(), nullptr);
    EXPECT_FALSE(editor.clock);
    preview->show();
    preview->grab().save(shotPath(QStringLiteral("video-preview-placeholder.png")));
}

TEST_F(VideoPreviewTest, ANewPathWhileTheFirstInitialisesDisposesTheFirst)
{
    auto preview = makePreview(fakeFactory());
    preview->setInputs(QString(testClip()), document, false);
    ASSERT_EQ(fakes.size(), 1u);
    const QString second = testClip(QStringLiteral("second.mp4"), 2);
    preview->setInputs(second, document, false);
    // The first was disposed and destroyed; only the second is loading.
    ASSERT_EQ(fakes.size(), 1u);
    EXPECT_EQ(fakes[0]->path(), second);
    fakes[0]->finish(2s);
    ASSERT_NE(preview->player(), nullptr);
    EXPECT_EQ(preview->player()->path(), second);
    EXPECT_TRUE(fakes[0]->looping);
}

TEST_F(VideoPreviewTest, PlayheadJumpsSeekByTheThrottleWhilePausedAndOnlyBigJumpsWhilePlaying)
{
    auto timers = std::make_shared<ManualScheduler>();
    auto preview = makePreview(fakeFactory(), timers);
    preview->setInputs(testClip(), document, false);
    ASSERT_EQ(fakes.size(), 1u);
    FakePlayer* p = fakes[0];
    p->finish(4s);
    ASSERT_EQ(preview->player(), p);
    p->seeks.clear();
    // Paused: 20 ms or less is no seek; more is.
    editor.playhead.setValue(20ms);
    EXPECT_TRUE(p->seeks.empty());
    editor.playhead.setValue(1s);
    EXPECT_EQ(p->seeks, std::vector<Duration>{1s});

    // Playing: 300 ms jumps do not seek, 500 ms jumps seek at once and drop a pending one.
    timers->advance(120ms); // past the throttle's interval
    editor.playhead.setValue(1500ms);
    editor.playhead.setValue(1600ms); // waits in the throttle
    EXPECT_EQ(p->seeks.size(), 2u);
    editor.playing = true;
    preview->setInputs(testClip(), document, true);
    EXPECT_TRUE(p->playing);
    p->seeks.clear();
    p->pos = 2s;
    editor.playhead.setValue(2300ms);
    EXPECT_TRUE(p->seeks.empty());
    editor.playhead.setValue(2s + 500ms + 1ms);
    EXPECT_EQ(p->seeks, std::vector<Duration>{2501ms});
    timers->advance(500ms);
    EXPECT_EQ(p->seeks.size(), 1u); // the throttled 1600 ms was dropped
    // Presented frames drive the playhead while playing.
    p->emitFrame(2540ms);
    EXPECT_EQ(editor.playhead.value(), Duration{2540ms});
    EXPECT_EQ(p->seeks.size(), 1u);
}

TEST_F(VideoPreviewTest, FrameStepsSeekBackByTheFrameTimesAndStepForwardThroughThePlayer)
{
    std::vector<Duration> times;
    for (int k = 0; k < 100; ++k) {
        times.push_back(Duration{k * 40'000});
    }
    const FrameTable table(times, {});
    editor.table = &table;
    auto timers = std::make_shared<ManualScheduler>();
    auto preview = makePreview(fakeFactory(), timers);
    preview->setInputs(testClip(), document, false);
    FakePlayer* p = fakes[0];
    p->finish(4s);
    p->seeks.clear();
    // A paused seek inside a frame shows that frame, not the next one.
    editor.playhead.setValue(1010ms);
    EXPECT_EQ(p->seeks, std::vector<Duration>{1000ms});

    // Back: an exact seek to the previous frame, and the playhead on its time.
    preview->stepFrame(-1);
    EXPECT_EQ(p->seeks.back(), Duration{960ms});
    EXPECT_EQ(editor.playhead.value(), Duration{960ms});
    EXPECT_TRUE(p->steps.empty());
    // Forward: the player's step; the playhead takes the table's time of the frame it presents.
    p->seeks.clear();
    preview->stepFrame(1);
    EXPECT_EQ(p->steps, std::vector<int>{1});
    EXPECT_TRUE(p->seeks.empty());
    p->emitFrame(Duration{1'000'300});
    EXPECT_EQ(editor.playhead.value(), Duration{1000ms});
    EXPECT_TRUE(p->seeks.empty()) << "its own report is no seek";
    // Moved by anyone else, the playhead stops following the paused player.
    timers->advance(200ms);
    editor.playhead.setValue(2000ms);
    timers->advance(200ms);
    p->emitFrame(1500ms);
    EXPECT_EQ(editor.playhead.value(), Duration{2000ms});
    // A step from a frame the player does not show yet starts from the playhead's frame.
    p->pos = 1500ms;
    p->seeks.clear();
    p->steps.clear();
    preview->stepFrame(1);
    EXPECT_EQ(p->seeks, std::vector<Duration>{2000ms});
    EXPECT_EQ(p->steps, std::vector<int>{1});

    // Nothing before the first frame or after the last (the looping player would wrap).
    const struct {
        const char* name;
        Duration at;
        int direction;
    } ends[] = {{"first", 0ms, -1}, {"last", 3960ms, 1}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        timers->advance(200ms);
        editor.playhead.setValue(end.at);
        timers->advance(200ms);
        p->pos = end.at;
        p->seeks.clear();
        p->steps.clear();
        preview->stepFrame(end.direction);
        EXPECT_TRUE(p->seeks.empty());
        EXPECT_TRUE(p->steps.empty());
        EXPECT_EQ(editor.playhead.value(), end.at);
    }

    // Without frame times, back is the player's own step.
    editor.table = nullptr;
    p->steps.clear();
    preview->stepFrame(-1);
    EXPECT_EQ(p->steps, std::vector<int>{-1});
    p->emitFrame(3920ms);
    EXPECT_EQ(editor.playhead.value(), Duration{3920ms});

    // While playing it pauses first.
    editor.playing = true;
    preview->setInputs(testClip(), document, true);
    ASSERT_TRUE(p->playing);
    p->steps.clear();
    preview->stepFrame(1);
    EXPECT_FALSE(editor.playing);
    EXPECT_FALSE(p->playing);
    EXPECT_EQ(p->steps, std::vector<int>{1});
}

TEST_F(VideoPreviewTest, ClosingTheWindowReleasesThePlayer)
{
    QMainWindow window;
    auto* preview =
        new VideoPreview(scope.read(appLocalizationsProvider), editor.playhead, editor.callbacks(), {}, {}, &window);
    window.setCentralWidget(preview);
    window.resize(480, 270);
    window.show();
    preview->setInputs(testClip(), document, false);
    ASSERT_TRUE(ready(*preview));
    window.close();
    EXPECT_EQ(preview->player(), nullptr);
}

TEST(VideoRect, FitsTheStorageAspectCentred)
{
    EXPECT_EQ(VideoPreview::videoRect(QRect(0, 0, 400, 400), QSize(1920, 1080)), QRect(0, 88, 400, 225));
    EXPECT_EQ(VideoPreview::videoRect(QRect(0, 0, 320, 180), QSize(1080, 1920)), QRect(109, 0, 101, 180));
    EXPECT_EQ(VideoPreview::videoRect(QRect(0, 0, 320, 180), QSize(0, 0)), QRect(0, 0, 320, 180));
    // The badge writes times as the controls and the timeline do; past an hour, with hours.
    EXPECT_EQ(VideoPreview::_fmt(std::chrono::milliseconds(61'234)), QStringLiteral("1:01.23"));
    EXPECT_EQ(VideoPreview::_fmt(std::chrono::milliseconds(3'600'000 + 5'000)), QStringLiteral("1:00:05.00"));
    EXPECT_EQ(VideoPreview::_fmt(std::chrono::milliseconds(6'040), std::chrono::hours(2)),
              QStringLiteral("0:00:06.04"));
}
