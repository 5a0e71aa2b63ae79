#pragma once

#include "ass/ass_document.h"
#include "ass/ass_script_text.h"
#include "history/history_controller.h"
#include "history/scheduler.h"
#include "storage/history_store.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLockFile;

namespace lirenna {

class Box;

// Keeps the edited document and the video path in the box "lirenna_backup", so a
// session comes back after a restart or a crash. Saves are delayed and coalesced;
// a save of the document object saved last, with the same path, writes nothing.
class BackupService {
public:
    static constexpr std::chrono::milliseconds saveDelay{800};
    // However steady the editing, a change waits at most this long for its save.
    static constexpr std::chrono::milliseconds saveCeiling{2000};
    static inline const QString boxName = QStringLiteral("lirenna_backup");
    static inline const QString documentKey = QStringLiteral("document_ass");
    static inline const QString videoPathKey = QStringLiteral("video_path");
    // Written when the program closes cleanly, removed when it starts.
    static inline const QString cleanExitKey = QStringLiteral("clean_exit");

    explicit BackupService(std::shared_ptr<Scheduler> scheduler);
    ~BackupService();
    BackupService(const BackupService&) = delete;
    BackupService& operator=(const BackupService&) = delete;

    // Opens the box once; later calls return at once. A damaged box file is logged,
    // deleted and opened again empty; a failure of that second attempt throws BoxError.
    // The session belongs to one running copy of the program: when another copy
    // holds it, the box is left alone and this copy keeps no backup.
    void init();
    // Whether another running copy holds the session (known after init()).
    bool heldElsewhere() const { return _heldElsewhere; }
    // When another copy held the session: takes it over if that copy has let it go
    // (closed or died). True when this copy now keeps the backup; the store then still
    // holds the other copy's session until the next save.
    bool tryTakeOver();

    // Why the last save failed (the system's words), or none once a save succeeded.
    // A failed save is tried again after retryDelay, and by any later save.
    const std::optional<QString>& failure() const { return _failure; }
    static constexpr std::chrono::milliseconds retryDelay{5000};
    // Called whenever failure() changes.
    void setFailureListener(std::function<void()> listener) { _failureListener = std::move(listener); }

    // Saves 800 ms after the last of a run of calls, with the last values, and at the
    // latest 2 s after the first call of the run, so a steady run of edits is not left
    // unsaved until it stops.
    void scheduleSave(AssDocumentPtr document, std::optional<QString> videoPath);
    bool hasPendingSave() const;
    // Writes both values in one transaction unless they are what was saved last.
    // Failures are logged ("backup save failed: ...") and retried by the next save.
    void saveNow(AssDocumentPtr document, std::optional<QString> videoPath);
    // Cancels the pending save and saves now.
    void flush(AssDocumentPtr document, std::optional<QString> videoPath);

    // The saved document, or none (nothing saved, empty text, unreadable text). Needs init().
    AssDocumentPtr restore() const;
    // The saved video path, or none. Needs init().
    std::optional<QString> restoreVideoPath() const;

    // Where the undo history comes from; with a source every save stores the history
    // in the same transaction as the document, so the two never disagree.
    void setHistorySource(std::function<std::optional<HistoryState>()> source) { _historySource = std::move(source); }
    // The stored history, or none (an older store, or none saved). Its present entry
    // holds the stored document, with the line order as it was. Needs init().
    std::optional<HistoryState> restoreHistory() const;

    // Marks the store as closed cleanly (the window closed after its last save).
    void markCleanExit();

    // Successful writes so far (for diagnostics and tests).
    int writeCount() const { return _writes; }

private:
    void _open();
    void _readStartState();
    void _savePending();
    bool _takeLock();
    void _openBox();
    void _setFailure(std::optional<QString> failure);

    std::shared_ptr<Scheduler> _scheduler;
    std::unique_ptr<QLockFile> _lock;
    std::unique_ptr<Box> _box;
    bool _heldElsewhere = false;
    std::unique_ptr<ScheduledTimer> _timer;
    std::unique_ptr<ScheduledTimer> _ceiling;
    struct Pending {
        AssDocumentPtr document;
        std::optional<QString> videoPath;
    };
    std::optional<Pending> _pending;
    AssDocumentPtr _lastDocument;
    std::optional<QString> _lastVideoPath;
    std::optional<HistoryState> _lastHistory;
    std::function<std::optional<HistoryState>()> _historySource;
    HistoryStore _historyStore;
    // The document's text when stored on its own, kept by runs of lines between saves.
    AssScriptText _documentText;
    QSet<QString> _historyKeys; // head and chunk keys stored now
    int _writes = 0;
    std::optional<QString> _failure;
    std::function<void()> _failureListener;
    std::unique_ptr<ScheduledTimer> _retry;
};

// The one backup service of the program; created on first read and never disposed.
inline const Provider<std::shared_ptr<BackupService>> backupServiceProvider{
    "backupServiceProvider", [](Ref& ref) { return std::make_shared<BackupService>(ref.read(schedulerProvider)); }};

} // namespace lirenna
