/*
 * Exercises the subtitle render worker directly on the test thread, and the SubtitleEngine that
 * runs it on a render thread. WorkerProbe hooks the worker's four signals and records each answer,
 * so a test can call worker methods in turn and inspect the replies right away. EngineTest points
 * the native library at the bundled build, loads a local font configuration and gathers every
 * diagnostic message into log. TearDown removes that observer and restores the library path.
 * Engine answers arrive asynchronously, so those tests wait with waitUntil or QSignalSpy.
 */
#include "../renderer/local_fonts.h"
#include "preview/subtitle_engine.h"
#include "state/diagnostic_log.h"
#include "state/first_frame.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace lirenna;
using namespace lirenna::test;

namespace {

// Builds a minimal script: PlayRes 640x360, one Default style in Arimo at size 40, and one
// Dialogue line from 0 to 10 seconds with the given text appended as is. The warnings test edits
// the exact "Default,Arimo,40" substring.
QString script(const QString& text)
{
    return QStringLiteral("[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n"
                          "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
                          "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
                          "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
                          "Style: Default,Arimo,40,&H00FFFFFF,&H00FFFFFF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,"
                          "1,2,0,2,20,20,20,1\n\n"
                          "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                          "Dialogue: 0,0:00:00.00,0:00:10.00,Default,,0,0,0,,")
        + text + QLatin1Char('\n');
}

// Drives a worker on the test's own thread and keeps what it answers.
struct WorkerProbe {
    SubtitleRenderWorker worker;
    // Each entry pairs the version passed to render with the frame that came back.
    QList<std::pair<int, SubtitleFrame>> frames; // (version, frame)
    // Each entry pairs the id passed to renderDetached with its frame.
    QList<std::pair<int, SubtitleFrame>> detached; // (id, frame)
    QStringList ready;
    QStringList failed;
    WorkerProbe()
    {
        // Every connection uses the worker, which lives on the test thread, as its context, so
        // each lambda runs inside the emitting call and the lists are filled before the worker
        // method returns.
        QObject::connect(&worker, &SubtitleRenderWorker::frameReady, &worker,
                         [this](int version, const SubtitleFrame& f) {
            frames.append({version, f});
        });
        QObject::connect(&worker, &SubtitleRenderWorker::detachedReady, &worker,
                         [this](int id, const SubtitleFrame& f) {
            detached.append({id, f});
        });
        QObject::connect(&worker, &SubtitleRenderWorker::ready, &worker,
                         [this](const QString& versions) { ready << versions; });
        QObject::connect(&worker, &SubtitleRenderWorker::failed, &worker,
                         [this](const QString& reason) { failed << reason; });
    }
    // Valid only after at least one frame has been recorded.
    const SubtitleFrame& lastFrame() const { return frames.last().second; }
};

// Matches the script's 640x360 PlayRes in both pairs, so renders need no scaling.
const RenderSizes fullSize{640, 360, 640, 360};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set here and again in TearDown, because MissingLibraryFailsTheEngine points the library
        // path elsewhere.
        useBundledLibrary();
        conf = localFontConfig();
        // The id is kept so TearDown can remove this observer.
        observer = addDiagnosticObserver([this](const DiagnosticRecord& r) { log << r.message; });
    }
    void TearDown() override
    {
        removeDiagnosticObserver(observer);
        useBundledLibrary();
    }
    QString conf;
    QStringList log;
    int observer = 0;
};

} // namespace

TEST_F(EngineTest, WorkerAnswersEmptyUntilItHasConfigurationDocumentAndSizes)
{
    WorkerProbe p;
    // Even with no configuration the worker answers every render with an empty frame, echoing the
    // version and time and carrying no pixels.
    p.worker.render(1, 500);
    ASSERT_EQ(p.frames.size(), 1);
    EXPECT_EQ(p.frames.last().first, 1);
    EXPECT_EQ(p.lastFrame().result, LirResult::empty);
    EXPECT_EQ(p.lastFrame().timeMs, 500);
    EXPECT_TRUE(p.lastFrame().pixels.isNull());
    p.worker.renderDetached(7, script(QStringLiteral("x")), fullSize, 0);
    ASSERT_EQ(p.detached.size(), 1);
    EXPECT_EQ(p.detached.last().first, 7);
    EXPECT_EQ(p.detached.last().second.result, LirResult::empty);
    p.worker.setConf(conf, 0);
    // A successful setConf reports the context's version string through ready.
    EXPECT_EQ(p.ready, QStringList{LirContext::versions()});
    p.worker.render(1, 500); // still no document or sizes
    p.worker.setDocument(1, script(QStringLiteral("Hello")));
    p.worker.render(1, 500); // still no sizes
    // The serial stays 0 because none of the three renders so far really rendered; all three
    // frames are empty.
    EXPECT_EQ(p.worker.serial(), 0);
    EXPECT_EQ(p.frames.size(), 3);
    EXPECT_EQ(p.lastFrame().result, LirResult::empty);

    p.worker.setSizes(fullSize);
    p.worker.render(3, 500);
    ASSERT_EQ(p.frames.size(), 4);
    const SubtitleFrame frame = p.lastFrame();
    EXPECT_EQ(p.frames.last().first, 3);
    EXPECT_EQ(frame.result, LirResult::changed);
    EXPECT_GT(frame.width, 0);
    // Pixels are four bytes each, covering width times height.
    EXPECT_EQ(frame.pixels.size(), 4 * frame.width * frame.height);
    EXPECT_EQ(frame.timeMs, 500);
    EXPECT_EQ(p.worker.serial(), 1);
    // Rendering the same time again reports unchanged without pixels, yet the serial still
    // advances, to 2.
    p.worker.render(3, 500);
    EXPECT_EQ(p.lastFrame().result, LirResult::unchanged); // no pixels
    EXPECT_TRUE(p.lastFrame().pixels.isNull());
    EXPECT_EQ(p.worker.serial(), 2);
    EXPECT_TRUE(p.failed.isEmpty());
}

TEST_F(EngineTest, WorkerKeepsDocumentAndSizesAcrossConfigurations)
{
    WorkerProbe p;
    p.worker.setDocument(1, script(QStringLiteral("Hello")));
    p.worker.setSizes(fullSize);
    p.worker.setConf(conf, 0);
    // A repeated (path, revision) pair is ignored, so ready is emitted only once.
    p.worker.setConf(conf, 0); // the same pair: nothing happens
    EXPECT_EQ(p.ready.size(), 1);
    p.worker.render(1, 1000);
    const SubtitleFrame before = p.lastFrame();
    ASSERT_EQ(before.result, LirResult::changed);

    // A new revision builds a fresh context, which reuses the kept document and sizes and yields
    // identical pixels.
    p.worker.setConf(conf, 1); // new revision: a new context
    EXPECT_EQ(p.ready.size(), 2);
    p.worker.render(1, 1000);
    const SubtitleFrame after = p.lastFrame();
    ASSERT_EQ(after.result, LirResult::changed); // the fresh context rendered the kept document at the kept sizes
    EXPECT_EQ(after.pixels, before.pixels);

    // A detached render leaves the main context's document alone.
    p.worker.renderDetached(1, script(QStringLiteral("Other words")), RenderSizes{320, 180, 640, 360}, 0);
    ASSERT_EQ(p.detached.size(), 1);
    EXPECT_EQ(p.detached.last().second.result, LirResult::changed);
    EXPECT_EQ(p.detached.last().second.width * 4 * p.detached.last().second.height,
              p.detached.last().second.pixels.size());
    p.worker.render(1, 1000);
    // The main context still holds "Hello" at 1000 ms, so the detached render with other text and
    // sizes did not disturb its document or last frame.
    EXPECT_EQ(p.lastFrame().result, LirResult::unchanged);
}

// The first error disposes the worker's contexts and is reported once; every
// later call is ignored.
TEST_F(EngineTest, WorkerFailsOnceAndThenIgnoresEveryCall)
{
    WorkerProbe p;
    p.worker.setDocument(1, script(QStringLiteral("Hello")));
    p.worker.setSizes(fullSize);
    // A missing configuration file fails the worker, and the reason starts with "font
    // configuration not found: ".
    p.worker.setConf(tempDir() + QStringLiteral("/no-such-fonts.conf"), 0);
    ASSERT_EQ(p.failed.size(), 1);
    EXPECT_TRUE(p.failed[0].startsWith(QStringLiteral("font configuration not found: "))) << p.failed[0].toStdString();
    // After the failure even a valid configuration is ignored: no ready, frame or detached answer
    // follows.
    p.worker.setConf(conf, 1);
    p.worker.render(1, 1000);
    p.worker.renderDetached(1, script(QStringLiteral("x")), fullSize, 0);
    EXPECT_TRUE(p.ready.isEmpty());
    EXPECT_TRUE(p.frames.isEmpty());
    EXPECT_TRUE(p.detached.isEmpty());
    EXPECT_EQ(p.failed.size(), 1);
}

TEST_F(EngineTest, OverlayRendersAreCoalescedToTheNewestTime)
{
    SubtitleEngine engine;
    QSignalSpy status(&engine, &SubtitleEngine::statusChanged);
    QList<SubtitleFrame> frames;
    engine.onFrame = [&](const SubtitleFrame& f) { frames << f; };
    engine.setConf(conf, 0);
    engine.setDocument(script(QStringLiteral("Hello")));
    engine.setSizes(640, 360, 640, 360);
    // Four requests arrive before the first answer. The first goes out at once and the middle two
    // are dropped for the newest, so exactly two frames come back, at 1000 and 4000 ms, and status
    // changes once.
    engine.requestRender(1000);
    engine.requestRender(2000);
    engine.requestRender(3000);
    engine.requestRender(4000);
    ASSERT_TRUE(waitUntil([&] { return frames.size() == 2; }));
    EXPECT_EQ(frames[0].timeMs, 1000);
    EXPECT_EQ(frames[0].result, LirResult::changed);
    EXPECT_EQ(frames[0].pixels.size(), 4 * frames[0].width * frames[0].height);
    EXPECT_EQ(frames[1].timeMs, 4000);
    EXPECT_EQ(engine.status(), EngineStatus::ready);
    EXPECT_EQ(status.count(), 1);

    // The worker answers in order: once a later detached render is back, no
    // further overlay render can be on its way.
    auto detached = engine.renderDetached(script(QStringLiteral("Sample")), 320, 180, 640, 360, 500);
    ASSERT_TRUE(waitUntil([&] { return detached.isFinished(); }));
    EXPECT_EQ(detached.result().result, LirResult::changed);
    EXPECT_EQ(detached.result().timeMs, 500);
    EXPECT_EQ(frames.size(), 2);

    // Not in flight any more: the next request goes out at once.
    engine.requestRender(4000);
    ASSERT_TRUE(waitUntil([&] { return frames.size() == 3; }));
    EXPECT_EQ(frames[2].result, LirResult::unchanged);
    EXPECT_TRUE(frames[2].pixels.isNull());
    // Startup logs the native versions with the "subtitle engine: " prefix.
    EXPECT_TRUE(log.contains(QStringLiteral("subtitle engine: ") + LirContext::versions()));

    QSignalSpy ended(&engine, &SubtitleEngine::workerFinished);
    // A disposal-driven worker exit leaves status at ready rather than failed.
    engine.dispose();
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(engine.status(), EngineStatus::ready);
}

TEST_F(EngineTest, MissingLibraryFailsTheEngine)
{
    // A path to a library that does not exist; TearDown puts the bundled one back.
    LirLibrary::setPath(tempDir() + QStringLiteral("/none/liblirenna_ass.so"));
    SubtitleEngine engine;
    QSignalSpy status(&engine, &SubtitleEngine::statusChanged);
    // This request is made before the failure, and the failure must still complete it with an
    // empty frame.
    auto outstanding = engine.renderDetached(script(QStringLiteral("x")), 64, 36, 640, 360, 0);
    engine.setConf(conf, 0);
    ASSERT_TRUE(status.wait(10000));
    EXPECT_EQ(engine.status(), EngineStatus::failed);
    EXPECT_TRUE(outstanding.isFinished());
    EXPECT_EQ(outstanding.result().result, LirResult::empty);
    // Once the engine has failed, new detached requests finish immediately with an empty result.
    const auto later = engine.renderDetached(script(QStringLiteral("x")), 64, 36, 640, 360, 0);
    EXPECT_TRUE(later.isFinished());
    EXPECT_EQ(later.result().result, LirResult::empty);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("subtitle engine failed: native library unavailable: ")))
        << log.last().toStdString();
    EXPECT_EQ(toString(engine.status()), QStringLiteral("EngineStatus.failed"));
}

TEST_F(EngineTest, DisposalCompletesOutstandingRenders)
{
    SubtitleEngine engine;
    engine.setConf(conf, 0);
    auto a = engine.renderDetached(script(QStringLiteral("a")), 640, 360, 640, 360, 0);
    auto b = engine.renderDetached(script(QStringLiteral("b")), 640, 360, 640, 360, 0);
    // Disposal finishes both queued detached renders with empty results. The second dispose call
    // and the render after it must not block, and that render completes at once.
    engine.dispose();
    ASSERT_TRUE(a.isFinished() && b.isFinished());
    EXPECT_EQ(a.result().result, LirResult::empty);
    EXPECT_EQ(b.result().result, LirResult::empty);
    engine.dispose();
    EXPECT_TRUE(engine.renderDetached(script(QStringLiteral("c")), 64, 36, 640, 360, 0).isFinished());
    // The worker's exit after disposal is no failure.
    QSignalSpy ended(&engine, &SubtitleEngine::workerFinished);
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_NE(engine.status(), EngineStatus::failed);
}

// At start-up the render thread waits for the window's first frame: what is sent
// before waits in its queue, and an engine disposed before still ends cleanly.
TEST_F(EngineTest, RenderThreadStartsAfterTheFirstFrame)
{
    // Holding the first frame keeps render threads from starting, so requests pile up while the
    // status stays starting.
    FirstFrame::hold();
    SubtitleEngine engine;
    QList<SubtitleFrame> frames;
    engine.onFrame = [&](const SubtitleFrame& f) { frames << f; };
    engine.setConf(conf, 0);
    engine.setDocument(script(QStringLiteral("Hello")));
    engine.setSizes(640, 360, 640, 360);
    engine.requestRender(1000);
    EXPECT_EQ(engine.status(), EngineStatus::starting);
    // Disposed before the first frame is shown; checking count() first covers workerFinished
    // having already fired by the time of the wait.
    SubtitleEngine early;
    QSignalSpy earlyEnded(&early, &SubtitleEngine::workerFinished);
    early.dispose();

    FirstFrame::shown();
    ASSERT_TRUE(waitUntil([&] { return frames.size() == 1; }));
    EXPECT_EQ(frames[0].timeMs, 1000);
    EXPECT_EQ(frames[0].result, LirResult::changed);
    EXPECT_EQ(engine.status(), EngineStatus::ready);
    ASSERT_TRUE(earlyEnded.count() == 1 || earlyEnded.wait(10000));
}

// libass reports from the render thread; the record reaches the log's observers
// on the UI thread.
TEST_F(EngineTest, LibassWarningsFromTheRenderThreadReachTheLog)
{
    SubtitleEngine engine;
    QList<DiagnosticRecord> records;
    // The observer asserts that it runs on the application's thread, even though libass reports
    // from the render thread.
    const int id = addDiagnosticObserver([&](const DiagnosticRecord& r) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        records.append(r);
    });
    engine.setConf(conf, 0);
    // The style's font becomes one absent from the configuration, so libass warns, yet the frame
    // still renders as changed.
    auto frame = engine.renderDetached(
        script(QStringLiteral("Hello"))
            .replace(QStringLiteral("Default,Arimo,40"), QStringLiteral("Default,Missing Face,40")),
        640, 360, 640, 360, 500);
    // The frame and the warning can arrive in either order, so the wait needs both.
    const bool warned = waitUntil([&] {
        return frame.isFinished() && std::any_of(records.begin(), records.end(), [](const DiagnosticRecord& r) {
                   return r.source == QStringLiteral("libass") && r.level == DiagnosticLevel::warning
                       && r.message.contains(QStringLiteral("Missing Face"));
               });
    });
    removeDiagnosticObserver(id);
    EXPECT_TRUE(warned);
    EXPECT_EQ(frame.result().result, LirResult::changed);
}
