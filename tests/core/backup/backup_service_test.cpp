/*
 * Checks BackupService against a ManualScheduler clock. scheduleSave delays writing until 800 ms
 * after the last edit, but no later than 2 s after the first edit of a run. saveNow and flush
 * write at once. writeCount counts the writes. A new service over the same box folder stands for a
 * restart, so restore and restoreVideoPath must give back what the last write stored.
 */
#include "storage/backup_service.h"

#include "ass/ass_generator.h"
#include "state/diagnostic_log.h"
#include "storage/box_store.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

std::shared_ptr<AssDocument> documentWith(const QString& text)
{
    auto d = AssDocument::empty();
    d->events.append(AssEvent::make(newEventId(), 1000ms, 2500ms, text));
    return d;
}

// Each test gets its own box folder, so boxes never leak between tests.
struct BackupFixture : ::testing::Test {
    void SetUp() override
    {
        folder = QDir(test::tempDir()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
        BoxStore::init(folder);
        // Every diagnostic message is collected in logged so tests can check the reported text.
        // TearDown removes the observer so the lambda's captured this is never used after the
        // fixture is gone.
        observer = addDiagnosticObserver([this](const DiagnosticRecord& r) { logged << r.message; });
    }
    void TearDown() override { removeDiagnosticObserver(observer); }

    // A new service over the same folder and clock stands for a program restart.
    std::unique_ptr<BackupService> restart() { return std::make_unique<BackupService>(clock); }

    QString folder;
    int observer = 0;
    QStringList logged;
    // The manual clock only moves when a test advances it, so the timings below are exact.
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
};

} // namespace

TEST_F(BackupFixture, TenEditsApartWriteOnceAfterTheLastAndARestartRestoresThem)
{
    auto backup = restart();
    backup->init();
    AssDocumentPtr last;
    for (int i = 0; i < 10; ++i) {
        last = documentWith(QStringLiteral("edit %1").arg(i));
        backup->scheduleSave(last, QStringLiteral("/videos/clip.mp4"));
        clock->advance(100ms);
    }
    EXPECT_EQ(backup->writeCount(), 0);
    clock->advance(699ms);
    EXPECT_EQ(backup->writeCount(), 0);
    // 1700 ms is exactly 800 ms after the last edit at 900 ms, and the 2 s limit from the first
    // edit at 0 ms has not yet been reached.
    clock->advance(1ms);
    EXPECT_EQ(backup->writeCount(), 1);
    EXPECT_FALSE(backup->hasPendingSave());

    // Destroying the service and starting another over the same folder shows the write reached the
    // box, not just memory.
    backup.reset();
    auto next = restart();
    next->init();
    const AssDocumentPtr restored = next->restore();
    ASSERT_TRUE(restored);
    EXPECT_EQ(AssGenerator::generate(*restored), AssGenerator::generate(*last));
    EXPECT_EQ(next->restoreVideoPath(), QStringLiteral("/videos/clip.mp4"));
}

TEST_F(BackupFixture, ASteadyRunOfEditsIsSavedAtLeastEveryTwoSeconds)
{
    auto backup = restart();
    backup->init();
    // An edit every 150 ms never leaves the 800 ms quiet time the delay waits for.
    QList<AssDocumentPtr> edits;
    const auto editFor = [&](std::chrono::milliseconds span) {
        for (auto t = 0ms; t < span; t += 150ms) {
            edits.append(documentWith(QStringLiteral("edit %1").arg(edits.size())));
            backup->scheduleSave(edits.last(), std::nullopt);
            clock->advance(150ms);
        }
    };
    editFor(1950ms); // 13 edits, the last at 1.8 s
    EXPECT_EQ(backup->writeCount(), 0);
    // The write at 2.0 s stores the 14th edit, made at 1.95 s, the latest one scheduled.
    editFor(150ms); // the 14th at 1.95 s; the first edit's 2 s run out at 2.0 s
    EXPECT_EQ(backup->writeCount(), 1);
    EXPECT_EQ(AssGenerator::generate(*backup->restore()), AssGenerator::generate(*edits.last()));

    // This gives 20 more edits from 2.1 s to 4.95 s. That run starts at 2.1 s, so its 2 s limit
    // falls at 4.1 s, inside this span.
    editFor(3000ms);
    EXPECT_EQ(backup->writeCount(), 2) << "the next run is saved 2 s after its first edit, too";
    // The clock stands at 5.1 s. 800 ms after the last edit at 4.95 s is 5.75 s, so moving on to
    // 5.9 s writes once more.
    clock->advance(800ms);
    EXPECT_EQ(backup->writeCount(), 3);
    EXPECT_EQ(AssGenerator::generate(*backup->restore()), AssGenerator::generate(*edits.last()));
    EXPECT_FALSE(backup->hasPendingSave());
}

TEST_F(BackupFixture, FlushWritesAtOnceAndCancelsThePendingSave)
{
    auto backup = restart();
    auto doc = documentWith("x");
    backup->scheduleSave(doc, std::nullopt);
    backup->flush(doc, std::nullopt);
    EXPECT_EQ(backup->writeCount(), 1);
    // Advancing past both the 800 ms delay and the 2 s limit shows that flush left no timer behind
    // from scheduleSave.
    clock->advance(2s);
    EXPECT_EQ(backup->writeCount(), 1);
}

TEST_F(BackupFixture, TheSameDocumentObjectAndPathWriteOnce)
{
    auto backup = restart();
    auto doc = documentWith("x");
    backup->saveNow(doc, QStringLiteral("/a.mp4"));
    backup->saveNow(doc, QStringLiteral("/a.mp4"));
    EXPECT_EQ(backup->writeCount(), 1);
    backup->saveNow(doc, QStringLiteral("/b.mp4")); // a new path is a change
    // deepClone gives equal content in a new object and still writes, so the skip compares the
    // object and the path, not the text.
    backup->saveNow(deepClone(*doc), QStringLiteral("/b.mp4")); // a new object too
    EXPECT_EQ(backup->writeCount(), 3);
}

TEST_F(BackupFixture, AnAbsentVideoPathKeepsTheEarlierOne)
{
    auto backup = restart();
    backup->saveNow(documentWith("a"), QStringLiteral("/only-video.mkv"));
    backup->saveNow(documentWith("b"), std::nullopt);
    EXPECT_EQ(backup->restoreVideoPath(), QStringLiteral("/only-video.mkv"));
    EXPECT_EQ(backup->restore()->events.first()->text, "b");
}

TEST_F(BackupFixture, NothingSavedRestoresNothing)
{
    auto backup = restart();
    backup->init();
    EXPECT_FALSE(backup->restore());
    EXPECT_FALSE(backup->restoreVideoPath());
}

TEST_F(BackupFixture, AGarbageBoxFileIsLoggedDeletedAndRecreated)
{
    QDir().mkpath(folder);
    {
        QFile garbage(BoxStore::pathOf(BackupService::boxName));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, '\x5a'));
    }
    auto backup = restart();
    backup->init();
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.first().startsWith("backup box unreadable, recreating: ")) << logged.first().toStdString();
    // The unreadable box is dropped, so nothing is restored, but saving into the recreated box
    // works and survives a restart.
    EXPECT_FALSE(backup->restore());
    backup->saveNow(documentWith("after"), std::nullopt);
    EXPECT_EQ(backup->writeCount(), 1);

    backup.reset();
    auto next = restart();
    next->init();
    ASSERT_TRUE(next->restore());
    EXPECT_EQ(next->restore()->events.first()->text, "after");
}

TEST_F(BackupFixture, AFailedSaveIsLoggedAndRetriedByTheNextSave)
{
    // A folder where the box file should be makes opening fail twice.
    QDir().mkpath(BoxStore::pathOf(BackupService::boxName));
    auto backup = restart();
    auto doc = documentWith("x");
    backup->saveNow(doc, std::nullopt);
    // A failed save counts no write and logs a message with the prefix checked below.
    EXPECT_EQ(backup->writeCount(), 0);
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                            [](const QString& m) { return m.startsWith("backup save failed: "); }));

    QDir(BoxStore::pathOf(BackupService::boxName)).removeRecursively();
    backup->saveNow(doc, std::nullopt); // same object: not skipped, the last save failed
    EXPECT_EQ(backup->writeCount(), 1);
}

// The failure is told with its reason until a save succeeds, and a failed save is
// tried again on its own, so the warning goes once the folder is usable again.
TEST_F(BackupFixture, AFailureIsToldUntilTheRetryAfterFiveSecondsSucceeds)
{
    QDir().mkpath(BoxStore::pathOf(BackupService::boxName));
    auto backup = restart();
    int told = 0;
    backup->setFailureListener([&] { ++told; });
    backup->saveNow(documentWith("x"), std::nullopt);
    // failure holds a non-empty reason while saves keep failing.
    ASSERT_TRUE(backup->failure().has_value());
    EXPECT_FALSE(backup->failure()->isEmpty());
    EXPECT_EQ(told, 1);
    backup->saveNow(documentWith("y"), std::nullopt); // still failing: told once
    EXPECT_EQ(told, 1);

    QDir(BoxStore::pathOf(BackupService::boxName)).removeRecursively();
    clock->advance(BackupService::retryDelay - 1ms);
    EXPECT_EQ(backup->writeCount(), 0);
    clock->advance(1ms);
    EXPECT_EQ(backup->writeCount(), 1);
    EXPECT_FALSE(backup->failure().has_value());
    // The listener is told on the first failure and again once a save succeeds, but not on every
    // failed save. The retry writes the latest document, y.
    EXPECT_EQ(told, 2);
    EXPECT_EQ(backup->restore()->events.first()->text, QStringLiteral("y"));
    // No retry or save timer is left once the retry has succeeded.
    EXPECT_EQ(clock->activeCount(), 0);
}
