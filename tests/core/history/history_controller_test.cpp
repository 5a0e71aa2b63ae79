/*
 * Tests the undo history. Pushes add snapshot entries, and undo and redo move the present between
 * the past and future lists. A debounced push stays pending until the shared ManualScheduler is
 * advanced past the quiet period, or until another call commits or drops it. The fixture hands the
 * controller that clock, so each test moves time by hand. Several tests advance the clock after an
 * undo, redo, transaction or reset to prove that a committed or dropped pending edit never fires
 * again.
 */
#include "history/history_controller.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

// Documents told apart by their title; each snapshot is its own object.
HistoryEntry entryNamed(const QString& name)
{
    // Each call makes a fresh empty document, so entries never share a snapshot object. The title
    // doubles as the label, so tests can read the order back through titleOf.
    auto d = AssDocument::empty();
    d->scriptInfo->title = name;
    return HistoryEntry{d, std::nullopt, name};
}

QString titleOf(const HistoryEntry& e)
{
    return e.document->scriptInfo->title;
}

QStringList titles(const QList<HistoryEntry>& list)
{
    QStringList out;
    for (const auto& e : list) {
        out << titleOf(e);
    }
    return out;
}

// clock is declared before history, so it is constructed first and the controller receives an
// existing scheduler.
struct HistoryFixture : ::testing::Test {
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    HistoryController history{clock};
};

} // namespace

TEST_F(HistoryFixture, StartsWithAnInitEntryAndNothingToUndo)
{
    EXPECT_EQ(history.state().present.label, "init");
    EXPECT_TRUE(history.state().present.document->events.isEmpty());
    EXPECT_TRUE(history.state().present.document->styles.contains("Default"));
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    // With nothing to step to, undo and redo return an empty optional and leave the present
    // untouched, as the next check confirms.
    EXPECT_FALSE(history.undo().has_value());
    EXPECT_FALSE(history.redo().has_value());
    EXPECT_EQ(history.state().present.label, "init");
}

TEST_F(HistoryFixture, SixtyChangesKeepTheLastFiftyAndDropTheInitEntry)
{
    // Before trimming, the past would hold init plus entries 1 to 59, sixty in all. Keeping the
    // last fifty drops init and 1 to 9, so the past starts at "10".
    for (int i = 1; i <= 60; ++i) {
        history.push(entryNamed(QString::number(i)));
    }
    EXPECT_EQ(history.state().past.size(), 50);
    EXPECT_EQ(titleOf(history.state().past.first()), "10");
    EXPECT_EQ(titleOf(history.state().present), "60");
    int undos = 0;
    while (history.canUndo()) {
        history.undo();
        ++undos;
    }
    // Fifty undos empty the past and move each undone entry into future, so the present ends on
    // the oldest kept entry, "10".
    EXPECT_EQ(undos, 50);
    EXPECT_EQ(titleOf(history.state().present), "10");
    EXPECT_EQ(history.state().future.size(), 50);
}

TEST_F(HistoryFixture, FutureIsCappedAtFiftyDroppingTheOldestUndone)
{
    for (int i = 1; i <= 50; ++i) {
        history.push(entryNamed(QString::number(i)));
    }
    for (int i = 0; i < 50; ++i) {
        history.undo();
    }
    EXPECT_EQ(history.state().future.size(), 50);
    // "50" was undone first yet sits last, so the entry next to the present is at the front of
    // future.
    EXPECT_EQ(titleOf(history.state().future.last()), "50");
    // pushInitial starts a new history, which discards every redo entry.
    history.pushInitial(*entryNamed("x").document, {}, std::nullopt);
    EXPECT_TRUE(history.state().future.isEmpty());
}

TEST_F(HistoryFixture, DebouncedBurstBecomesOneEntryWithTheLastSnapshot)
{
    history.push(entryNamed("a"), true);
    clock->advance(100ms);
    history.push(entryNamed("b"), true);
    clock->advance(100ms);
    history.push(entryNamed("c"), true);
    // The quiet period runs from the last debounced push. 299 ms after "c" nothing is committed;
    // one more millisecond commits the burst as a single entry holding the final snapshot.
    clock->advance(299ms);
    EXPECT_FALSE(history.canUndo());
    EXPECT_TRUE(history.hasPending());
    clock->advance(1ms);
    EXPECT_EQ(history.state().past.size(), 1);
    EXPECT_EQ(titleOf(history.state().present), "c");
    EXPECT_FALSE(history.hasPending());
}

TEST_F(HistoryFixture, UndoCommitsThePendingEditFirstAndUndoesIt)
{
    history.push(entryNamed("a"));
    history.push(entryNamed("typed"), true);
    // undo first commits the pending "typed" edit and then undoes it. The returned present is
    // therefore "a", and "typed" becomes the only redo entry.
    const std::optional<HistoryEntry> shown = history.undo();
    ASSERT_TRUE(shown);
    EXPECT_EQ(titleOf(*shown), "a");
    EXPECT_EQ(titles(history.state().future), QStringList{"typed"});
    clock->advance(1s); // the timer must not commit it a second time
    EXPECT_EQ(titleOf(history.state().present), "a");
}

TEST_F(HistoryFixture, ImmediatePushCommitsThePendingOneBeforeItself)
{
    history.push(entryNamed("typed"), true);
    history.push(entryNamed("deleted"));
    // The pending edit is committed ahead of the immediate one, so both reach the past in push
    // order after the init entry's title.
    EXPECT_EQ(titles(history.state().past), (QStringList{"Lirenna", "typed"}));
    EXPECT_EQ(titleOf(history.state().present), "deleted");
    clock->advance(1s);
    EXPECT_EQ(titleOf(history.state().present), "deleted");
}

TEST_F(HistoryFixture, RedoDropsAPendingEntrySoItNeverLandsOnTopOfTheRedoneOne)
{
    history.push(entryNamed("a"));
    history.push(entryNamed("b"));
    history.undo();
    history.push(entryNamed("typing"), true);
    // redo drops the pending "typing" edit instead of committing it. The redone "b" becomes
    // present and no redo remains.
    EXPECT_EQ(titleOf(history.redo().value()), "b");
    clock->advance(1s);
    EXPECT_EQ(titleOf(history.state().present), "b");
    EXPECT_FALSE(history.canRedo());
}

TEST_F(HistoryFixture, UndoUndoRedoAndNewChangeAfterUndo)
{
    for (const char* name : {"a", "b", "c"}) {
        history.push(entryNamed(name));
    }
    history.undo();
    const HistoryEntry afterFirstUndo = history.state().present;
    history.undo();
    EXPECT_EQ(titleOf(history.redo().value()), titleOf(afterFirstUndo));
    // "c" is still in the redo list until the push below clears it.
    EXPECT_TRUE(history.canRedo());
    history.push(entryNamed("d"));
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(titles(history.state().past), (QStringList{"Lirenna", "a", "b"}));
}

TEST_F(HistoryFixture, TransactionRecordsOneEntryAndDropsPendingEdits)
{
    history.push(entryNamed("a"));
    history.push(entryNamed("typed"), true);
    // Opening a transaction drops the pending "typed" edit, and the marker is the present at that
    // moment, "a".
    history.beginTransaction();
    EXPECT_TRUE(history.isTransactionOpen());
    EXPECT_EQ(titleOf(*history.transactionMarker()), "a");
    history.commitTransaction(entryNamed("dragged"));
    EXPECT_FALSE(history.isTransactionOpen());
    // The commit records one entry on top of "a"; "typed" never reaches the past.
    EXPECT_EQ(titles(history.state().past), (QStringList{"Lirenna", "a"}));
    clock->advance(1s);
    EXPECT_EQ(titleOf(history.state().present), "dragged");
}

TEST_F(HistoryFixture, PushInitialResetsAndKeepsAnOpenTransaction)
{
    history.push(entryNamed("a"));
    history.push(entryNamed("pending"), true);
    history.beginTransaction();
    auto doc = AssDocument::empty();
    // pushInitial takes the document by reference and stores a separate object, along with the
    // video path.
    history.pushInitial(*doc, {"x"}, QStringLiteral("/v.mp4"));
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(history.state().present.label, "init");
    EXPECT_EQ(history.state().present.videoPath, QStringLiteral("/v.mp4"));
    EXPECT_NE(history.state().present.document, doc); // a clone, not the caller's object
    // The reset leaves the transaction open, but the pending edit is gone: advancing the clock
    // still leaves nothing to undo.
    EXPECT_TRUE(history.isTransactionOpen());
    clock->advance(1s);
    EXPECT_FALSE(history.canUndo());
}

TEST_F(HistoryFixture, PushesWhileRestoringAreIgnored)
{
    history.push(entryNamed("a"));
    bool sawRestoring = false;
    // changed fires during undo while isRestoring is true; a push made from this handler must be
    // ignored.
    QObject::connect(&history, &HistoryController::changed, [&] {
        if (history.isRestoring()) {
            sawRestoring = true;
            history.push(entryNamed("echo"));
        }
    });
    history.undo();
    EXPECT_TRUE(sawRestoring);
    // Had "echo" been recorded, the past would hold an entry and the redo list would be empty.
    // Instead, the single undone "a" stays in future.
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(history.state().future.size(), 1);
}
