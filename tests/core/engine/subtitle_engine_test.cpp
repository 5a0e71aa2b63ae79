#include "../renderer/local_fonts.h"
#include "preview/subtitle_engine.h"
#include "state/diagnostic_log.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace lirenna;
using namespace lirenna::test;

namespace {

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
    QList<QVariantList> answers;
    WorkerProbe()
    {
        QObject::connect(
            &worker, &SubtitleRenderWorker::message, &worker, [this](const QVariant& m) { answers << m.toList(); },
            Qt::DirectConnection);
    }
    QVariantList last() const { return answers.isEmpty() ? QVariantList() : answers.last(); }
    qsizetype count(const QString& tag) const
    {
        return std::count_if(answers.begin(), answers.end(),
                             [&](const QVariantList& m) { return !m.isEmpty() && m[0].toString() == tag; });
    }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useBundledLibrary();
        conf = localFontConfig();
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
    p.worker.onMessage({QStringLiteral("render"), 1, qint64(500)});
    EXPECT_EQ(p.last(),
              (QVariantList{QStringLiteral("frame"), QVariantList{2, 0, 0, 0, 0, QVariant(), 1, 0, qint64(500)}}));
    p.worker.onMessage({QStringLiteral("detached"), 7, script("x"), 640, 360, 640, 360, qint64(0)});
    EXPECT_EQ(p.last()[1], 7);
    EXPECT_EQ(p.last()[2].toList()[0], 2);
    p.worker.onMessage({QStringLiteral("conf"), conf, 0});
    EXPECT_EQ(p.count(QStringLiteral("ready")), 1);
    p.worker.onMessage({QStringLiteral("render"), 1, qint64(500)}); // still no document or sizes
    p.worker.onMessage({QStringLiteral("doc"), 1, script(QStringLiteral("Hello"))});
    p.worker.onMessage({QStringLiteral("render"), 1, qint64(500)}); // still no sizes
    EXPECT_EQ(p.worker.serial(), 0);
    EXPECT_EQ(p.last()[1].toList()[0], 2);

    // Messages of no known shape are ignored.
    for (const QVariantList& junk : {QVariantList{}, QVariantList{QStringLiteral("sizes"), 1, 2},
                                     QVariantList{QStringLiteral("render"), QStringLiteral("1"), 5},
                                     QVariantList{42, 1, 2}, QVariantList{QStringLiteral("bogus")}}) {
        p.worker.onMessage(junk);
    }
    EXPECT_EQ(p.answers.size(), 5);

    p.worker.onMessage({QStringLiteral("sizes"), 640, 360, 640, 360});
    p.worker.onMessage({QStringLiteral("render"), 3, qint64(500)});
    const QVariantList frame = p.last()[1].toList();
    ASSERT_EQ(frame.size(), 9);
    EXPECT_EQ(frame[0], 1);
    EXPECT_GT(frame[3].toInt(), 0);
    EXPECT_EQ(frame[5].toByteArray().size(), 4 * frame[3].toInt() * frame[4].toInt());
    EXPECT_EQ(frame[6], 3);
    EXPECT_EQ(frame[7], 1);
    EXPECT_EQ(frame[8], qint64(500));
    p.worker.onMessage({QStringLiteral("render"), 3, qint64(500)});
    EXPECT_EQ(p.last()[1].toList()[0], 0); // unchanged: no pixels
    EXPECT_FALSE(p.last()[1].toList()[5].isValid());
    EXPECT_EQ(p.worker.serial(), 2);
}

TEST_F(EngineTest, WorkerKeepsDocumentAndSizesAcrossConfigurations)
{
    WorkerProbe p;
    p.worker.onMessage({QStringLiteral("doc"), 1, script(QStringLiteral("Hello"))});
    p.worker.onMessage({QStringLiteral("sizes"), 640, 360, 640, 360});
    p.worker.onMessage({QStringLiteral("conf"), conf, 0});
    p.worker.onMessage({QStringLiteral("conf"), conf, 0}); // the same pair: nothing happens
    EXPECT_EQ(p.count(QStringLiteral("ready")), 1);
    p.worker.onMessage({QStringLiteral("render"), 1, qint64(1000)});
    const QVariantList before = p.last()[1].toList();
    ASSERT_EQ(before[0], 1);

    p.worker.onMessage({QStringLiteral("conf"), conf, 1}); // new revision: a new context
    EXPECT_EQ(p.count(QStringLiteral("ready")), 2);
    p.worker.onMessage({QStringLiteral("render"), 1, qint64(1000)});
    const QVariantList after = p.last()[1].toList();
    ASSERT_EQ(after[0], 1); // the fresh context rendered the kept document at the kept sizes
    EXPECT_EQ(after[5].toByteArray(), before[5].toByteArray());

    // A detached render leaves the main context's document alone.
    p.worker.onMessage(
        {QStringLiteral("detached"), 1, script(QStringLiteral("Other words")), 320, 180, 640, 360, qint64(0)});
    EXPECT_EQ(p.last()[2].toList()[0], 1);
    EXPECT_EQ(p.last()[2].toList()[6], 0);
    p.worker.onMessage({QStringLiteral("render"), 1, qint64(1000)});
    EXPECT_EQ(p.last()[1].toList()[0], 0);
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
    EXPECT_TRUE(log.contains(QStringLiteral("subtitle engine: ") + LirContext::versions()));

    QSignalSpy ended(&engine, &SubtitleEngine::workerFinished);
    engine.dispose();
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(engine.status(), EngineStatus::ready);
}

TEST_F(EngineTest, MissingLibraryFailsTheEngine)
{
    LirLibrary::setPath(tempDir() + QStringLiteral("/none/liblirenna_ass.so"));
    SubtitleEngine engine;
    QSignalSpy status(&engine, &SubtitleEngine::statusChanged);
    auto outstanding = engine.renderDetached(script(QStringLiteral("x")), 64, 36, 640, 360, 0);
    engine.setConf(conf, 0);
    ASSERT_TRUE(status.wait(10000));
    EXPECT_EQ(engine.status(), EngineStatus::failed);
    EXPECT_TRUE(outstanding.isFinished());
    EXPECT_EQ(outstanding.result().result, LirResult::empty);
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

TEST(EngineDecode, RejectsMalformedFrameLists)
{
    const QVariantList good{1, 2, 3, 4, 5, QByteArray(80, 'x'), 0, 1, qint64(9)};
    const auto f = SubtitleEngine::_decode(good);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->result, LirResult::changed);
    EXPECT_EQ(f->pixels.size(), 80);
    EXPECT_EQ(f->timeMs, 9);
    QVariantList shortList = good;
    shortList.removeLast();
    QVariantList badSerial = good;
    badSerial[7] = QStringLiteral("1");
    QVariantList badResult = good;
    badResult[0] = 3;
    for (const QVariantList& bad : {shortList, badSerial, badResult, QVariantList{}}) {
        EXPECT_FALSE(SubtitleEngine::_decode(bad));
    }
}
