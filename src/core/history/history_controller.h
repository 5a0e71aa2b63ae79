#pragma once

#include "ass/ass_document.h"
#include "history/scheduler.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace lirenna {

// One undo step: the document right after a change (a deep clone: its containers
// are its own, its style and line values shared with the editor's document).
struct HistoryEntry {
    AssDocumentPtr document;
    std::optional<QString> videoPath;
    QString label;

    bool operator==(const HistoryEntry&) const = default;
};

struct HistoryState {
    QList<HistoryEntry> past; // oldest first, at most maxDepth
    HistoryEntry present; // what the editor shows now
    QList<HistoryEntry> future; // next to redo first, at most maxDepth

    bool canUndo() const { return !past.isEmpty(); }
    bool canRedo() const { return !future.isEmpty(); }
    bool operator==(const HistoryState&) const = default;
};

// The editor's undo and redo history of document snapshots, with debounced pushes
// for runs of rapid edits and transactions around continuous gestures.
class HistoryController : public QObject {
    Q_OBJECT
public:
    static constexpr int maxDepth = 50;
    static constexpr std::chrono::milliseconds debounceDelay{300};

    explicit HistoryController(std::shared_ptr<Scheduler> scheduler, QObject* parent = nullptr);
    ~HistoryController() override;

    const HistoryState& state() const { return _state; }
    bool canUndo() const { return _state.canUndo(); }
    bool canRedo() const { return _state.canRedo(); }

    // Records an entry at once, or (debounce) 300 ms after the last of a run of such
    // pushes, keeping only the last. Ignored while an undo or redo is being applied.
    // An immediate push commits a waiting debounced entry first, so the order of the
    // snapshots always follows the order of the changes.
    void push(HistoryEntry entry, bool debounce = false);
    // Commits a waiting debounced entry now.
    void flush();
    bool hasPending() const { return _pending.has_value(); }

    // The entry to show, or none when there is nothing to undo. A waiting debounced
    // entry is committed first, so it is what gets undone.
    std::optional<HistoryEntry> undo();
    // The entry to show, or none when there is nothing to redo (a waiting entry
    // stays then). Otherwise a waiting debounced entry is dropped: it must never
    // land on top of the redone one.
    std::optional<HistoryEntry> redo();

    // Starts the history over at the document (label "init"); drops a waiting entry.
    // The selection is accepted for the callers' convenience and not kept. An open
    // transaction stays open.
    void pushInitial(const AssDocument& document, const QStringList& selection, std::optional<QString> videoPath);

    // Takes over a history stored by an earlier run; drops a waiting entry. Longer
    // stacks than the depth keep their newest entries.
    void restoreState(HistoryState state);

    void beginTransaction();
    bool isTransactionOpen() const { return _transaction.has_value(); }
    // Closes the transaction and records the entry as one step; drops a waiting entry.
    void commitTransaction(HistoryEntry entry);
    // Closes the transaction without recording anything.
    void abandonTransaction() { _transaction.reset(); }
    // The present entry as it was when the open transaction began.
    const std::optional<HistoryEntry>& transactionMarker() const { return _transaction; }

    // Whether an undo or redo is being applied (pushes are ignored meanwhile).
    bool isRestoring() const { return _restoring; }

Q_SIGNALS:
    void changed();

private:
    void _commit(HistoryEntry entry);
    void _commitPending();
    void dropPending();
    void setState(HistoryState state);

    std::shared_ptr<Scheduler> _scheduler;
    HistoryState _state;
    std::unique_ptr<ScheduledTimer> _debounce;
    std::optional<HistoryEntry> _pending;
    std::optional<HistoryEntry> _transaction;
    bool _restoring = false;
};

inline const Provider<std::shared_ptr<HistoryController>> historyControllerProvider{"historyControllerProvider",
                                                                                    [](Ref& ref) {
    auto history = std::make_shared<HistoryController>(ref.read(schedulerProvider));
    ref.notifyOn(history.get(), &HistoryController::changed);
    return history;
                                                                                    }};

} // namespace lirenna
