/*
 * Keeps a recovery copy of the document, video path and undo history in a key-value box, guarded
 * by a lock file so only one running copy writes to it. init() takes the lock and opens the box,
 * clearing the clean-exit marker and loading the stored history keys. scheduleSave feeds two
 * scheduler timers, an 800 ms debounce and a 2 s ceiling, into saveNow, which writes one batch and
 * skips repeats. Failures are logged, reported through the failure listener and retried on a
 * timer.
 */
#include "storage/backup_service.h"

#include "ass/ass_generator.h"
#include "ass/ass_parser.h"
#include "state/diagnostic_log.h"
#include "storage/box_store.h"

#include <QDir>
#include <QLockFile>

#include <utility>

namespace lirenna {

BackupService::BackupService(std::shared_ptr<Scheduler> scheduler) : _scheduler(std::move(scheduler))
{
}

BackupService::~BackupService() = default;

void BackupService::init()
{
    // Nothing is done while another copy holds the lock, so the init() call on every save does not
    // retry the lock; tryTakeOver does that.
    if (!_box && !_heldElsewhere) {
        _open();
    }
}

void BackupService::_open()
{
    if (!_lock && !_takeLock()) {
        return;
    }
    _openBox();
}

// One running copy owns the session. A lock left by a copy that crashed names a
// process that no longer runs and is taken over. False when another copy holds it.
bool BackupService::_takeLock()
{
    QDir().mkpath(BoxStore::directory());
    auto lock = std::make_unique<QLockFile>(BoxStore::pathOf(boxName) + QStringLiteral(".lock"));
    // With a stale time of 0, age alone never frees a lock; only a holder process that no longer
    // runs does.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            // The warning is logged only when the state first becomes held-elsewhere, so repeated
            // tryTakeOver attempts do not flood the log.
            if (!_heldElsewhere) {
                logDiagnostic(QStringLiteral("backup held by another running copy"), QString(),
                              QStringLiteral("backup"));
            }
            _heldElsewhere = true;
            return false;
        }
        // The folder cannot hold a lock file: work without the guard.
        logDiagnostic(QStringLiteral("backup lock unavailable"), QString::number(int(lock->error())),
                      QStringLiteral("backup"));
    }
    _lock = std::move(lock);
    _heldElsewhere = false;
    return true;
}

void BackupService::_openBox()
{
    try {
        _box = BoxStore::open(boxName);
        _readStartState();
    } catch (const BoxBusyError& e) {
        // Busy is not damage: leave the file as it is, keep no backup for now.
        logDiagnostic(QStringLiteral("backup box busy: ") + QString::fromUtf8(e.what()), QString::fromUtf8(e.what()),
                      QStringLiteral("backup"));
        // The exception is rethrown to the caller. If BoxStore::open threw, _box stays empty and
        // the next init() tries again.
        throw;
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("backup box unreadable, recreating: ") + QString::fromUtf8(e.what()),
                      QString::fromUtf8(e.what()), QStringLiteral("backup"));
        // Any other failure is treated as a damaged file, which is deleted and opened empty. If
        // that second open throws, the exception leaves _openBox.
        BoxStore::deleteBox(boxName);
        _box = BoxStore::open(boxName);
        _readStartState();
    }
}

bool BackupService::tryTakeOver()
{
    if (!_heldElsewhere || !_takeLock()) {
        return false;
    }
    try {
        _openBox();
    } catch (const std::exception& e) {
        // A failed open still counts as a takeover: the lock is held, failure() says why, and true
        // is returned.
        _setFailure(QString::fromUtf8(e.what()));
    }
    logDiagnostic(QStringLiteral("backup taken over from a copy that closed"), QString(), QStringLiteral("backup"));
    return true;
}

void BackupService::_setFailure(std::optional<QString> failure)
{
    // An unchanged value is ignored, so the listener fires only on an actual change, including
    // back to none.
    if (failure == _failure) {
        return;
    }
    _failure = std::move(failure);
    if (_failureListener) {
        _failureListener();
    }
}

void BackupService::_readStartState()
{
    try {
        // The marker is cleared at start, so it is present only after this run's markCleanExit().
        if (_box->get(cleanExitKey).has_value()) {
            _box->remove(cleanExitKey);
        }
        // These keys are remembered so the next history write knows which stored keys it may
        // remove.
        _historyKeys = HistoryStore::storedKeys(*_box);
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("backup start state unreadable: ") + QString::fromUtf8(e.what()),
                      QString::fromUtf8(e.what()), QStringLiteral("backup"));
    }
}

void BackupService::markCleanExit()
{
    try {
        if (_box) {
            _box->put(cleanExitKey, QStringLiteral("1"));
        }
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("backup save failed: ") + QString::fromUtf8(e.what()), QString::fromUtf8(e.what()),
                      QStringLiteral("backup"));
    }
}

std::optional<HistoryState> BackupService::restoreHistory() const
{
    if (!_box) {
        return std::nullopt;
    }
    try {
        std::optional<HistoryState> history = HistoryStore::load(*_box);
        if (!history) {
            return std::nullopt;
        }
        // The stored present entry is the document, unless a gesture was under way
        // when it was written: then the document, stored on its own, goes on top.
        const auto text = _box->get(documentKey);
        // For example, the present entry generates text A but the stored document text is B. The
        // present then goes onto past, redo is dropped, and B, parsed, becomes a new present
        // labelled "restore" with the stored video path.
        if (text && !text->isEmpty() && AssGenerator::generate(*history->present.document) != *text) {
            history->past.append(history->present);
            history->future.clear();
            auto document = AssParser::parse(*text);
            history->present = HistoryEntry{document, restoreVideoPath(), QStringLiteral("restore")};
        }
        return history;
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("backup history unreadable: ") + QString::fromUtf8(e.what()),
                      QString::fromUtf8(e.what()), QStringLiteral("backup"));
        return std::nullopt;
    }
}

void BackupService::scheduleSave(AssDocumentPtr document, std::optional<QString> videoPath)
{
    _pending = Pending{std::move(document), std::move(videoPath)};
    // Each call replaces _timer, which restarts the 800 ms wait. The ceiling starts only when none
    // is active. With calls at 0, 500, 1000 and 1500 ms, the ceiling fires at 2000 ms, before the
    // debounce would at 2300 ms.
    _timer = _scheduler->start(saveDelay, false, [this] { _savePending(); });
    if (!_ceiling || !_ceiling->isActive()) {
        _ceiling = _scheduler->start(saveCeiling, false, [this] { _savePending(); });
    }
}

void BackupService::_savePending()
{
    // Whichever timer fired, the run is saved: stop the other one. The handles live
    // until the save returns, as the firing timer's own handle must.
    auto timer = std::move(_timer);
    auto ceiling = std::move(_ceiling);
    // _pending is emptied first, so the other timer or a flush finds nothing left to save.
    if (std::optional<Pending> pending = std::exchange(_pending, std::nullopt)) {
        saveNow(std::move(pending->document), std::move(pending->videoPath));
    }
}

bool BackupService::hasPendingSave() const
{
    return _timer && _timer->isActive();
}

void BackupService::saveNow(AssDocumentPtr document, std::optional<QString> videoPath)
{
    if (!document) {
        return;
    }
    // The history is fetched now, so the skip test compares all three values with those saved
    // last.
    std::optional<HistoryState> history = _historySource ? _historySource() : std::nullopt;
    // The document is compared by pointer, so an equal but separate document object is written
    // again.
    if (document == _lastDocument && videoPath == _lastVideoPath && history == _lastHistory) {
        return;
    }
    try {
        // The box is opened lazily on the first save. If another copy holds the lock, _box stays
        // null and the save returns quietly. A throw from init() is handled like a failed write.
        init();
        if (!_box) {
            return;
        }
        QList<QPair<QString, QString>> pairs;
        QStringList removals;
        std::optional<HistoryStore::Write> historyWrite;
        if (history) {
            // prepare() works against the keys stored now. _historyKeys is replaced only after the
            // write succeeds, so a failed write leaves the old set in place.
            historyWrite = _historyStore.prepare(*history, _historyKeys);
            pairs.append(historyWrite->puts);
            removals = historyWrite->removals;
        }
        // The document is the history's present entry unless a gesture is under way;
        // then it is stored on its own as well.
        if (history && history->present.document && history->present.document->sameContent(*document)) {
            // The separate document key is removed when the present entry holds the same content,
            // so restore() reads the document from the history instead.
            removals.append(documentKey);
        } else {
            pairs.append({documentKey, _documentText.generate(*document)});
        }
        if (videoPath) {
            pairs.append({videoPathKey, *videoPath});
        }
        // Pairs and removals go in one call, so the document, path and history change together.
        _box->write(pairs, removals);
        if (historyWrite) {
            _historyKeys = std::move(historyWrite->keys);
        }
        _lastDocument = std::move(document);
        _lastVideoPath = std::move(videoPath);
        _lastHistory = std::move(history);
        ++_writes;
        _retry.reset();
        _setFailure(std::nullopt);
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("backup save failed: ") + QString::fromUtf8(e.what()), QString::fromUtf8(e.what()),
                      QStringLiteral("backup"));
        // Tried again on its own, so the warning goes as soon as the disk or folder is back.
        _retry = _scheduler->start(retryDelay, false, [this, document, videoPath] {
            // The handle is moved out so it outlives the callback, while _retry is freed for
            // saveNow to set again if this attempt fails too.
            auto retry = std::move(_retry);
            saveNow(document, videoPath);
        });
        _setFailure(QString::fromUtf8(e.what()));
    }
}

void BackupService::flush(AssDocumentPtr document, std::optional<QString> videoPath)
{
    // Dropping the handles stops both timers, so the pending values are not written a second time
    // after this save.
    _timer.reset();
    _ceiling.reset();
    _pending.reset();
    saveNow(std::move(document), std::move(videoPath));
}

AssDocumentPtr BackupService::restore() const
{
    if (!_box) {
        return nullptr;
    }
    try {
        const auto text = _box->get(documentKey);
        // A missing or empty text means saveNow removed the key because the history's present
        // entry held the same content.
        if (!text || text->isEmpty()) {
            // Stored as the history's present entry.
            if (const auto history = HistoryStore::load(*_box)) {
                return history->present.document;
            }
            return nullptr;
        }
        return AssParser::parse(*text);
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("backup restore failed"), QString::fromUtf8(e.what()), QStringLiteral("backup"));
        return nullptr;
    }
}

std::optional<QString> BackupService::restoreVideoPath() const
{
    if (!_box) {
        return std::nullopt;
    }
    try {
        return _box->get(videoPathKey);
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("backup restore failed"), QString::fromUtf8(e.what()), QStringLiteral("backup"));
        return std::nullopt;
    }
}

} // namespace lirenna
