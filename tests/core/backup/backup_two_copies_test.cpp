// Two running copies of the program over one session: the second must leave the
// first's store alone, and a copy that crashed gives the session up.
#include "storage/backup_service.h"

#include "../editor/editor_fixture.h"

#include "ass/ass_generator.h"
#include "storage/box_store.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdio>

#include <sqlite3.h>

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

AssDocumentPtr documentWith(const QString& text)
{
    auto d = AssDocument::empty();
    d->events.append(AssEvent::make(newEventId(), 1000ms, 2000ms, text));
    return d;
}

QString firstText(const AssDocumentPtr& document)
{
    return document && !document->events.isEmpty() ? document->events.first()->text : QString();
}

// Starts this test program as a first copy holding the session in folder, and waits
// until it has saved once.
void startHolder(QProcess& first, const QString& folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LIRENNA_HOLD_BACKUP"), folder);
    first.setProcessEnvironment(env);
    first.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=BackupTwoCopies.HolderChild")});
    ASSERT_TRUE(first.waitForStarted());
    QByteArray out;
    ASSERT_TRUE(test::waitUntil([&] {
        first.waitForReadyRead(100);
        out += first.readAllStandardOutput();
        return out.contains("ready 1");
    })) << out.constData()
        << first.readAllStandardError().constData();
}

} // namespace

// Run as a child process: holds the session in the folder it is given until its
// standard input closes (or it is killed).
TEST(BackupTwoCopies, HolderChild)
{
    const QString folder = qEnvironmentVariable("LIRENNA_HOLD_BACKUP");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of the two-copy test";
    }
    BoxStore::init(folder);
    BackupService backup(std::make_shared<ManualScheduler>());
    backup.init();
    backup.saveNow(documentWith(QStringLiteral("first copy")), std::nullopt);
    std::printf("ready %d\n", backup.writeCount());
    std::fflush(stdout);
    QFile in;
    ASSERT_TRUE(in.open(stdin, QIODevice::ReadOnly));
    in.readAll();
}

TEST(BackupTwoCopies, ASecondCopyLeavesTheSessionAloneAndACrashedCopyGivesItUp)
{
    const QString folder = QDir(test::tempDir()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(startHolder(first, folder));

    BoxStore::init(folder);
    {
        BackupService second(std::make_shared<ManualScheduler>());
        second.init();
        EXPECT_TRUE(second.heldElsewhere());
        EXPECT_FALSE(second.restore());
        second.saveNow(documentWith(QStringLiteral("second copy")), std::nullopt);
        EXPECT_EQ(second.writeCount(), 0);
    }
    // The first copy's store is whole and unchanged.
    {
        auto box = BoxStore::open(BackupService::boxName);
        const auto stored = box->get(BackupService::documentKey);
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(stored->contains(QStringLiteral("first copy")));
    }

    // The first copy crashes: the next start takes the session over and restores it.
    first.kill();
    ASSERT_TRUE(first.waitForFinished());
    BackupService next(std::make_shared<ManualScheduler>());
    next.init();
    EXPECT_FALSE(next.heldElsewhere());
    EXPECT_EQ(firstText(next.restore()), QStringLiteral("first copy"));
    next.saveNow(documentWith(QStringLiteral("after the crash")), std::nullopt);
    EXPECT_EQ(next.writeCount(), 1);
}

// The second copy takes the session over once the first has closed: not before.
TEST(BackupTwoCopies, ASecondCopyTakesTheSessionOverWhenTheFirstCloses)
{
    const QString folder = QDir(test::tempDir()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(startHolder(first, folder));

    BoxStore::init(folder);
    BackupService second(std::make_shared<ManualScheduler>());
    second.init();
    ASSERT_TRUE(second.heldElsewhere());
    EXPECT_FALSE(second.tryTakeOver());
    EXPECT_TRUE(second.heldElsewhere());

    first.closeWriteChannel(); // the first copy closes
    ASSERT_TRUE(first.waitForFinished());
    EXPECT_EQ(first.exitCode(), 0);
    ASSERT_TRUE(second.tryTakeOver());
    EXPECT_FALSE(second.heldElsewhere());
    EXPECT_EQ(firstText(second.restore()), QStringLiteral("first copy"));
    second.saveNow(documentWith(QStringLiteral("second copy")), std::nullopt);
    EXPECT_EQ(second.writeCount(), 1);
    EXPECT_EQ(firstText(second.restore()), QStringLiteral("second copy"));
}

TEST(BackupTwoCopies, ABusyStoreIsLeftAsItIs)
{
    const QString folder = QDir(test::tempDir()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    BoxStore::init(folder);
    {
        auto box = BoxStore::open(BackupService::boxName);
        box->put(BackupService::documentKey, AssGenerator::generate(*documentWith(QStringLiteral("kept"))));
    }
    // Another connection holds the database exclusively while this copy starts.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(BoxStore::pathOf(BackupService::boxName)).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE entries SET value = value;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    EXPECT_THROW(BoxStore::open(BackupService::boxName), BoxBusyError);
    {
        BackupService backup(std::make_shared<ManualScheduler>());
        EXPECT_THROW(backup.init(), BoxBusyError);
        backup.saveNow(documentWith(QStringLiteral("lost")), std::nullopt);
        EXPECT_EQ(backup.writeCount(), 0);
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    BackupService later(std::make_shared<ManualScheduler>());
    later.init();
    EXPECT_EQ(firstText(later.restore()), QStringLiteral("kept"));
}

// The window of a second copy keeps its own work while the first copy holds the
// session; once the first closes, it takes the session over and keeps the first
// copy's last session as a file, so the work of neither is lost.
TEST(BackupTwoCopies, AWindowTakingOverKeepsTheEarlierSessionAsAFile)
{
    const QString folder = QDir(test::tempDir()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(startHolder(first, folder));

    test::Session window(folder);
    EditorController& editor = window.editor();
    ASSERT_TRUE(
        test::waitUntil([&] { return editor.backupNotice() == EditorController::BackupNotice::heldElsewhere; }));
    editor.loadDocument(documentWith(QStringLiteral("second window")));
    EXPECT_TRUE(editor.hasWorkWithoutBackup());
    // While the first copy runs, the attempts change nothing.
    window.clock->advance(EditorController::takeOverInterval);
    EXPECT_EQ(editor.backupNotice(), EditorController::BackupNotice::heldElsewhere);

    first.closeWriteChannel();
    ASSERT_TRUE(first.waitForFinished());
    window.clock->advance(EditorController::takeOverInterval);
    EXPECT_EQ(editor.backupNotice(), EditorController::BackupNotice::none);
    const QStringList kept =
        QDir(QDir(folder).filePath(QStringLiteral("earlier-sessions"))).entryList({QStringLiteral("*.ass")});
    ASSERT_EQ(kept.size(), 1);
    QFile file(QDir(folder).filePath(QStringLiteral("earlier-sessions/")) + kept.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("first copy"));
    EXPECT_EQ(editor.state().statusMessage,
              QStringLiteral("This window now keeps the session's backup. The other window's session was kept as ")
                  + file.fileName() + u'.');
    // The store now holds this window's work.
    EXPECT_EQ(firstText(window.backup().restore()), QStringLiteral("second window"));
}
