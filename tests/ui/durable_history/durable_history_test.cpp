// The undo history survives a restart and a crash: it is stored with the document,
// in the same transaction, sharing the lines its entries have in common.
#include "../../core/editor/editor_fixture.h"

#include "ass/ass_generator.h"
#include "storage/history_store.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <sqlite3.h>

#include <cstdio>

namespace lirenna::test {

namespace {

// Fingerprints a document as the first 12 hex digits of the SHA-1 of its generated ASS text, so
// the child process and the crash test can compare documents as short printed lines.
QByteArray hashOf(const AssDocument& d)
{
    return QCryptographicHash::hash(AssGenerator::generate(d).toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
}

// Measures the backup on disk: it opens the backup box in the folder and sums the UTF-8 size of
// every stored value. Keys are not counted.
qint64 storedBytes(const QString& folder)
{
    BoxStore::init(folder);
    auto box = BoxStore::open(BackupService::boxName);
    qint64 bytes = 0;
    for (const auto& [k, v] : box->entries()) {
        bytes += v.toUtf8().size();
    }
    return bytes;
}

QString integrity(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QString result;
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
        *static_cast<QString*>(out) += QString::fromUtf8(values[0]);
        return 0;
        },
        &result, nullptr);
    sqlite3_close(db);
    return result;
}

} // namespace

TEST_F(EditorTest, UndoAndRedoComeBackAfterARestart)
{
    const QStringList ids = loadLines({{0, 1000, "one"}, {1000, 2000, "two"}, {2000, 3000, "three"}});
    auto event = [&](int i) { return state().document->events.at(i); };
    editor().updateEvent(ids[0], event(0)->copyWith({.text = QStringLiteral("ONE")}));
    editor().updateEvent(ids[1], event(1)->copyWith({.text = QStringLiteral("TWO")}));
    editor().reorderEvents(2, 0);
    editor().undo(); // one step waits in redo
    // Advances the fake clock past any pending timed work, so what the session stores is complete
    // before the restart.
    session->clock->advance(std::chrono::seconds(2));
    const HistoryState before = history().state();
    const QString shown = AssGenerator::generate(*state().document);
    ASSERT_GE(before.past.size(), 2);
    ASSERT_EQ(before.future.size(), 1);

    // Destroying the session before building a new one on the same folder is the restart; the new
    // session can only know what was stored.
    session.reset();
    session = std::make_unique<Session>(folder);
    EXPECT_EQ(AssGenerator::generate(*state().document), shown);
    const HistoryState after = history().state();
    ASSERT_EQ(after.past.size(), before.past.size());
    ASSERT_EQ(after.future.size(), before.future.size());
    // The reloaded entries are new objects, so each step is compared by its label and its
    // generated text rather than by pointer.
    for (int i = 0; i < after.past.size(); ++i) {
        EXPECT_EQ(after.past[i].label, before.past[i].label);
        EXPECT_EQ(AssGenerator::generate(*after.past[i].document), AssGenerator::generate(*before.past[i].document));
    }
    // Redo and undo walk the same documents as before the restart.
    editor().redo();
    EXPECT_EQ(AssGenerator::generate(*state().document), AssGenerator::generate(*before.future.first().document));
    // reorderEvents(2, 0) moved "three" to the front, so the redone document reads three, ONE,
    // TWO.
    EXPECT_EQ(texts(), (QStringList{"three", "ONE", "TWO"}));
    editor().undo();
    EXPECT_EQ(AssGenerator::generate(*state().document), shown);
    // A second undo goes one step further back, to the newest past entry recorded before the
    // restart.
    editor().undo();
    EXPECT_EQ(AssGenerator::generate(*state().document), AssGenerator::generate(*before.past.last().document));
}

TEST_F(EditorTest, ALineEditedFiftyTimesCostsLittleMoreThanOneDocument)
{
    QList<std::tuple<int, int, QString>> lines;
    // Builds 10,000 lines so that one document is large, and the cost of fifty near-identical
    // history entries stands out.
    for (int i = 0; i < 10'000; ++i) {
        lines.append(
            {i * 1000, i * 1000 + 900, QStringLiteral("Line %1 of a subtitle file, as long as a usual line").arg(i)});
    }
    const QStringList ids = loadLines(lines);
    session->clock->advance(std::chrono::seconds(2));
    const qint64 one = AssGenerator::generate(*state().document).toUtf8().size();
    for (int n = 0; n < 50; ++n) {
        const auto e = state().document->events.at(5000);
        editor().updateEvent(ids[5000], e->copyWith({.text = QStringLiteral("edit %1").arg(n)}));
        // Each edit is a second apart on the fake clock, so the fifty edits are kept as separate
        // steps rather than merged.
        session->clock->advance(std::chrono::seconds(1));
    }
    // Writes the backup now instead of waiting for its timer.
    session->backup().flush(state().document, state().videoPath);
    const qint64 stored = storedBytes(folder);
    std::printf("one document %lld bytes; stored with 50 undo steps %lld bytes (%.2f documents)\n", one, stored,
                double(stored) / double(one));
    // Stored bytes must stay under 1.5 documents. For example, a 600,000-byte document allows
    // 900,000 bytes, so fifty steps together may add less than half a document.
    EXPECT_LT(stored, one + one / 2);
}

TEST_F(EditorTest, AStoreWithoutHistoryStillOpens)
{
    session.reset();
    // The session that set up the store is gone, so the store is set up here. The braces close the
    // box before the new session opens it.
    BoxStore::init(folder);
    {
        auto box = BoxStore::open(BackupService::boxName);
        auto d = AssDocument::empty();
        d->events.append(AssEvent::make(newEventId(), std::chrono::seconds(1), std::chrono::seconds(2), "old store"));
        // Only the document key is written, with no history entries, to stand for a store from
        // before history was kept.
        box->put(BackupService::documentKey, AssGenerator::generate(*d));
    }
    session = std::make_unique<Session>(folder);
    EXPECT_EQ(texts(), QStringList{"old store"});
    EXPECT_FALSE(history().canUndo());
    editor().addSubtitle();
    EXPECT_TRUE(history().canUndo());
}

// Run as a child: edits through the real controller on real timers, printing the
// hash of every document it shows, until it is killed.
TEST(DurableHistory, EditingChild)
{
    const QString folder = qEnvironmentVariable("LIRENNA_DURABLE_FOLDER");
    // Skipped in a normal run; only the crash test sets this variable for the child it starts.
    if (folder.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of the crash test";
    }
    BoxStore::init(folder);
    Scope scope;
    scope.overrideWith<std::shared_ptr<const AppLocalizations>>(appLocalizationsProvider, [](Ref&) {
        return lookupAppLocalizations(AppLocale::fromTag(QStringLiteral("en")));
    });
    auto& editor = *scope.read(editorControllerProvider);
    QCoreApplication::processEvents();
    // Each child takes its seed from the parent, so every child makes its own sequence of edits,
    // and the same sequence for the same seed.
    QRandomGenerator random(qEnvironmentVariable("LIRENNA_DURABLE_SEED").toUInt());
    auto report = [&] {
        std::printf("doc %s\n", hashOf(*editor.state().document).constData());
        std::fflush(stdout);
    };
    report();
    for (int n = 0;; ++n) {
        const auto& events = editor.state().document->events;
        // Picks one of four actions: add a line, edit a random line, move the first line to the
        // list's size as target, or undo half of the time.
        switch (random.bounded(4)) {
        case 0:
            editor.addSubtitle();
            break;
        case 1:
            if (!events.isEmpty()) {
                const auto e = events.at(random.bounded(int(events.size())));
                editor.updateEvent(e->id, e->copyWith({.text = QStringLiteral("edit %1").arg(n)}));
            }
            break;
        case 2:
            if (editor.state().document->events.size() > 1) {
                editor.reorderEvents(0, int(events.size()));
            }
            break;
        default:
            if (random.bounded(2) == 0) {
                // Any exception from undo is swallowed so the loop keeps running until the kill.
                try {
                    editor.undo();
                } catch (...) {
                }
            }
            break;
        }
        // Reports after every action, changed or not, so the parent sees every document this child
        // showed.
        report();
        // Runs of quick edits with pauses longer than the backup's delay between them.
        QTest::qWait(int(random.bounded(10) < 7 ? random.bounded(20, 300) : random.bounded(900, 1500)));
    }
}

TEST(DurableHistory, KilledAtSeededMomentsRestoresWhatWasStored)
{
    // One fresh folder serves all 20 children. Each child therefore starts from what the previous
    // one left stored.
    const QString folder = QDir(tempDir()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QSet<QByteArray> shown;
    // A fixed seed makes the kill delays repeat from run to run; children are seeded 1 to 20.
    QRandomGenerator random(20261215);
    int restores = 0;
    for (int kill = 0; kill < 20; ++kill) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LIRENNA_DURABLE_FOLDER"), folder);
        env.insert(QStringLiteral("LIRENNA_DURABLE_SEED"), QString::number(kill + 1));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=DurableHistory.EditingChild")});
        ASSERT_TRUE(child.waitForStarted());
        // Kills after 0.5–4 s, at a moment the child does not choose, possibly in the middle of a
        // write.
        QTest::qWait(int(random.bounded(500, 4000)));
        child.kill();
        child.waitForFinished();
        // Hashes from every child are collected into one set. A restored history may hold
        // documents shown by earlier children.
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("doc ")) {
                shown.insert(line.mid(4));
            }
        }
        const QString box = QDir(folder).filePath(BackupService::boxName + QStringLiteral(".sqlite"));
        EXPECT_EQ(integrity(box), QStringLiteral("ok")) << "after kill " << kill;

        // The restart: the document and every step of its history are documents the
        // session really showed; undo walks back through them and redo returns.
        Session next(folder);
        auto& editor = next.editor();
        // A kill that came before anything was stored leaves no history and is not counted as a
        // restore.
        if (!next.history().canUndo() && !next.history().canRedo()) {
            continue;
        }
        ++restores;
        EXPECT_TRUE(shown.contains(hashOf(*editor.state().document))) << "after kill " << kill;
        int steps = 0;
        // Walks undo to the start, checking that each state was really shown, then redoes the same
        // number of steps and checks the end state.
        while (next.history().canUndo()) {
            editor.undo();
            ++steps;
            EXPECT_TRUE(shown.contains(hashOf(*editor.state().document))) << "undo " << steps << " after kill " << kill;
        }
        for (int i = 0; i < steps; ++i) {
            editor.redo();
        }
        EXPECT_TRUE(shown.contains(hashOf(*editor.state().document)));
    }
    std::printf("kills 20, restores with history %d\n", restores);
    // More than half of the 20 kills must leave a history to restore.
    EXPECT_GT(restores, 10);
}

} // namespace lirenna::test
