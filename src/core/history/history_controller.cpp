/*
 * Keeps a bounded undo and redo history of document snapshots, and every change of it goes through
 * setState, which emits changed. A debounced push waits in _pending on a Scheduler timer until the
 * timer fires or until flush, undo or an immediate push commits it. Redo, pushInitial,
 * restoreState and commitTransaction drop a waiting entry instead. Undo and redo set _restoring
 * while they run, so any push made meanwhile is ignored, such as one from a listener of changed.
 */
#include "history/history_controller.h"

namespace lirenna {

namespace {

// Sets a flag for the lifetime of the guard.
struct FlagGuard {
    // Sets the flag rather than saving it, so after the guard the flag is false even if it was
    // already true before.
    explicit FlagGuard(bool& flag) : flag(flag) { flag = true; }
    ~FlagGuard() { flag = false; }
    bool& flag;
};

} // namespace

HistoryController::HistoryController(std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent)
    , _scheduler(std::move(scheduler))
{
    _state.present = HistoryEntry{AssDocument::empty(), std::nullopt, QStringLiteral("init")};
}

HistoryController::~HistoryController() = default;

void HistoryController::setState(HistoryState state)
{
    _state = std::move(state);
    Q_EMIT changed();
}

void HistoryController::push(HistoryEntry entry, bool debounce)
{
    if (_restoring) {
        return;
    }
    if (debounce) {
        _pending = std::move(entry);
        // Assigning the new handle destroys the previous one, which stops its timer. So only the
        // last push of a run is committed, 300 ms after that push.
        _debounce = _scheduler->start(debounceDelay, false, [this] { _commitPending(); });
        return;
    }
    // The waiting entry is older than this one: record it first, never after.
    flush();
    _commit(std::move(entry));
}

void HistoryController::_commit(HistoryEntry entry)
{
    HistoryState next;
    next.past = _state.past;
    if (next.past.size() >= maxDepth) {
        // Drops the oldest entries so that past holds at most maxDepth after the append below.
        // With 50 entries already, 50 - 50 + 1 = 1 is removed, and the new one makes 50 again.
        next.past.remove(0, next.past.size() - maxDepth + 1);
    }
    next.past.append(_state.present);
    // next.future stays empty, so any new commit discards everything that could have been redone.
    next.present = std::move(entry);
    setState(std::move(next));
}

void HistoryController::_commitPending()
{
    // The handle is released first even when the timer's own action calls this, which the handle
    // types allow: the Qt handle only schedules its QTimer for deletion.
    _debounce.reset();
    if (_pending) {
        HistoryEntry entry = std::move(*_pending);
        _pending.reset();
        _commit(std::move(entry));
    }
}

void HistoryController::flush()
{
    _commitPending();
}

void HistoryController::dropPending()
{
    _debounce.reset();
    _pending.reset();
}

std::optional<HistoryEntry> HistoryController::undo()
{
    flush();
    if (_state.past.isEmpty()) {
        return std::nullopt;
    }
    FlagGuard guard(_restoring);
    HistoryState next;
    next.past = _state.past;
    next.present = next.past.takeLast();
    next.future = _state.future;
    next.future.prepend(_state.present);
    if (next.future.size() > maxDepth) {
        next.future.removeLast();
    }
    setState(std::move(next));
    return _state.present;
}

std::optional<HistoryEntry> HistoryController::redo()
{
    if (_state.future.isEmpty()) {
        return std::nullopt;
    }
    dropPending();
    FlagGuard guard(_restoring);
    HistoryState next;
    next.future = _state.future;
    next.present = next.future.takeFirst();
    next.past = _state.past;
    next.past.append(_state.present);
    if (next.past.size() > maxDepth) {
        next.past.removeFirst();
    }
    setState(std::move(next));
    return _state.present;
}

void HistoryController::pushInitial(const AssDocument& document, const QStringList&, std::optional<QString> videoPath)
{
    dropPending();
    HistoryState next;
    next.present = HistoryEntry{deepClone(document), std::move(videoPath), QStringLiteral("init")};
    setState(std::move(next));
}

void HistoryController::restoreState(HistoryState state)
{
    dropPending();
    while (state.past.size() > maxDepth) {
        state.past.removeFirst();
    }
    while (state.future.size() > maxDepth) {
        state.future.removeLast();
    }
    setState(std::move(state));
}

void HistoryController::beginTransaction()
{
    _transaction = _state.present;
}

void HistoryController::commitTransaction(HistoryEntry entry)
{
    dropPending();
    _transaction.reset();
    _commit(std::move(entry));
}

} // namespace lirenna
