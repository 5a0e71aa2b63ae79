#pragma once

#include "ass/ass_document.h"
#include "history/scheduler.h"

#include <QString>

#include <chrono>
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
    static inline const QString boxName = QStringLiteral("lirenna_backup");
    static inline const QString documentKey = QStringLiteral("document_ass");
    static inline const QString videoPathKey = QStringLiteral("video_path");

    explicit BackupService(std::shared_ptr<Scheduler> scheduler);
    ~BackupService();
    BackupService(const BackupService&) = delete;
    BackupService& operator=(const BackupService&) = delete;

    // Opens the box once; later calls return at once. A damaged box file is logged,
    // deleted and opened again empty; a failure of that second attempt throws BoxError.
    // The session belongs to one running copy of the program: when another copy
    // holds it, the box is left alone and this copy keeps no backup.
    void init();
    bool isOpen() const { return _box != nullptr; }
    // Whether another running copy holds the session (known after init()).
    bool heldElsewhere() const { return _heldElsewhere; }

    // Saves 800 ms after the last of a run of calls, with the last values.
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

    // Successful writes so far (for diagnostics and tests).
    int writeCount() const { return _writes; }

private:
    void _open();

    std::shared_ptr<Scheduler> _scheduler;
    std::unique_ptr<QLockFile> _lock;
    std::unique_ptr<Box> _box;
    bool _heldElsewhere = false;
    std::unique_ptr<ScheduledTimer> _timer;
    AssDocumentPtr _lastDocument;
    std::optional<QString> _lastVideoPath;
    int _writes = 0;
};

// The one backup service of the program; created on first read and never disposed.
inline const Provider<std::shared_ptr<BackupService>> backupServiceProvider{
    "backupServiceProvider",
    [](Ref& ref) { return std::make_shared<BackupService>(ref.read(schedulerProvider)); }};

} // namespace lirenna
