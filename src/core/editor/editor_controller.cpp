/*
 * Holds the editor's state and passes every change through setState, which works out what differs,
 * emits changed with it, and marks the event index stale when lines were added, removed or moved.
 * Edits go through _commit: it refreshes transitions, stores the new state, pushes a history entry
 * (or keeps an open gesture going) and schedules a backup, while undo and redo put history entries
 * back into the state. At start-up a welcome document is shown; after the first frame the history
 * is seeded and a backed-up session is restored, unless another running copy holds the store, in
 * which case a repeating timer tries to take it over. Playback either ticks on a scheduler clock
 * or follows positions a video player reports, optionally stopping at a played stretch. Status
 * messages are kept as functions of the localization, so a language change can rewrite them.
 */
#include "editor/editor_controller.h"

#include "ass/ass_generator.h"
#include "editor/editor_services.h"
#include "editor/video_frame_timing_provider.h"
#include "l10n/locale_controller.h"
#include "state/diagnostic_log.h"
#include "state/first_frame.h"
#include "storage/backup_service.h"
#include "storage/box_store.h"

#include "l10n/app_localizations.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace lirenna {

using namespace std::chrono_literals;

// The localization listener holds only a weak pointer, so it neither keeps the controller alive
// nor calls it after it is gone; it is removed on dispose, and build runs once the listener is in
// place.
const Provider<std::shared_ptr<EditorController>> editorControllerProvider{"editorControllerProvider",
                                                                           [](Ref& ref) {
    auto controller = std::make_shared<EditorController>(ref.scope());
    ref.notifyOn(controller.get(), &EditorController::changed);
    Scope& scope = ref.scope();
    const int listener = scope.listen(appLocalizationsProvider, [weak = std::weak_ptr<EditorController>(controller)] {
        if (const auto c = weak.lock()) {
            c->retranslateStatus();
        }
    });
    ref.onDispose([&scope, listener] { scope.unlisten(appLocalizationsProvider, listener); });
    controller->build();
    return controller;
                                                                           }};

EditorController::EditorController(Scope& scope, QObject* parent)
    : QObject(parent)
    , _scope(scope)
    , _history(scope.read(historyControllerProvider))
    , _backup(scope.read(backupServiceProvider))
    , _scheduler(scope.read(schedulerProvider))
    , _services(scope.read(editorServicesProvider))
{
    // The backup stores the history with the document. A gesture in progress is
    // stored as it stood before the gesture.
    _backup->setHistorySource([history = std::weak_ptr<HistoryController>(_history)]() -> std::optional<HistoryState> {
        auto h = history.lock();
        if (!h) {
            return std::nullopt;
        }
        HistoryState state = h->state();
        // While a gesture is open the stored present is the marker from the gesture's start, so a
        // restore never brings back half a gesture.
        if (h->transactionMarker()) {
            state.present = *h->transactionMarker();
        }
        return state;
    });
    // This listener captures this, which is why the destructor clears it.
    _backup->setFailureListener([this] { Q_EMIT backupNoticeChanged(); });
}

// The timers' actions refer to this object: they go first.
EditorController::~EditorController()
{
    _playbackClock.reset();
    _gestureWatchdog.reset();
    _takeOverTimer.reset();
    _backup->setFailureListener({});
}

const AppLocalizations& EditorController::_l10n() const
{
    return *_scope.read(appLocalizationsProvider);
}

QString EditorController::_uiLanguage() const
{
    // E.g. "zh_Hant_TW" gives "zh-Hant" and "pt-BR" gives "pt".
    static const QRegularExpression separators(QStringLiteral("[_-]"));
    const QStringList pieces = _l10n().localeName().split(separators);
    if (pieces.contains(QStringLiteral("Hant"))) {
        return pieces.first() + QStringLiteral("-Hant");
    }
    return pieces.first();
}

namespace {

// Whether every line of after has the id the line at its place in before had.
bool sameIdsInPlace(const AssEventList& before, const AssEventList& after)
{
    if (before.size() != after.size()) {
        return false;
    }
    // Only the positions where the lists differ are checked; equal size and the same id at each of
    // them means ids stay at their positions.
    for (qsizetype i : after.differingIndices(before)) {
        if (before.at(i)->id != after.at(i)->id) {
            return false;
        }
    }
    return true;
}

} // namespace

void EditorController::setState(EditorState state)
{
    const EditorChanges what = changesBetween(_state, state);
    // A state that differs in nothing emits no signal.
    if (!what) {
        return;
    }
    // Lines changed in place keep the positions by id.
    if (what.testFlag(EditorChange::document) && _eventIndexValid
        && !sameIdsInPlace(_state.document->events, state.document->events)) {
        // Only adding, removing or reordering lines invalidates the index; edits to line contents
        // keep it.
        _eventIndexValid = false;
    }
    _state = std::move(state);
    Q_EMIT changed(what);
}

// --- start-up and restore --------------------------------------------------------

AssDocumentPtr EditorController::buildWelcomeDocument() const
{
    const AppLocalizations& t = _l10n();
    auto document = AssDocument::empty();
    document->scriptInfo->language = _uiLanguage();
    AssStyle::Changes outline;
    outline.outline = 3.0;
    document->styles.insert(QStringLiteral("Default"), AssStyle().copyWith(outline));
    document->events = {
        AssEvent::make(newEventId(), 1000ms, 3500ms,
                       QStringLiteral("{\\c&H00FFFFFF&\\3c&H00000000&\\bord2}") + t.demoWelcome()),
        AssEvent::make(newEventId(), 4000ms, 6000ms, t.demoEditHere() + QStringLiteral(" \\N ") + t.demoSecondLine()),
        AssEvent::make(newEventId(), 7000ms, 10000ms,
                       QStringLiteral("{\\c&H00FFFF00&}") + t.demoWord1() + QStringLiteral(" {\\c&H00FF00FF&}")
                           + t.demoWord2() + QStringLiteral(" {\\c&H00FFFFFF&}") + t.demoWord3()),
    };
    return document;
}

void EditorController::build()
{
    EditorState initial;
    initial.document = buildWelcomeDocument();
    _state = std::move(initial);
    _eventIndexValid = false;
    // Setting the saved document to the welcome document keeps it from counting as unsaved work.
    _savedDocument = _state.document; // nothing of the user's to lose yet
    // Right after the current task (at start-up, once the window has shown its first
    // frame): the history starts at the welcome document, then the saved session (if
    // any) replaces it. The history reset runs first here because the restore below
    // does not wait for the store in between.
    afterFirstFrame(this, [this] {
        QTimer::singleShot(0, this, [this] {
            try {
                // A failing pushInitial is logged and the restore still runs.
                _history->pushInitial(*deepClone(*_state.document), {}, std::nullopt);
            } catch (...) {
                logCaughtException(QStringLiteral("EditorController::build"));
            }
            _restore();
        });
    });
}

EditorController::BackupNotice EditorController::backupNotice() const
{
    if (_backup->heldElsewhere()) {
        return BackupNotice::heldElsewhere;
    }
    return _backup->failure() ? BackupNotice::failing : BackupNotice::none;
}

void EditorController::_tryTakeOver()
{
    if (!_backup->tryTakeOver()) {
        return;
    }
    // Taken out of the member so a successful takeover stops the repeating retries, while the
    // timer stays alive until its own callback returns.
    auto timer = std::move(_takeOverTimer); // released when this returns
    // The store still holds the other window's session: kept as a file before this
    // window's work replaces it, so the work of neither is lost.
    std::optional<QString> keptAs;
    try {
        // Only an earlier session whose content differs from the current document is written out,
        // to a file named by the current local time to the second.
        if (const AssDocumentPtr earlier = _backup->restore(); earlier && !earlier->sameContent(*_state.document)) {
            const QString path =
                QDir(BoxStore::directory())
                    .filePath(QStringLiteral("earlier-sessions/session-%1.ass")
                                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
            QDir().mkpath(QFileInfo(path).absolutePath());
            // If writing fails the error is logged and the takeover still goes on with this
            // window's document.
            writeFileAtomically(path, AssGenerator::generate(*earlier).toUtf8());
            keptAs = path;
        }
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("earlier session not kept"), QString::fromUtf8(e.what()),
                      QStringLiteral("backup"));
    }
    // The store gets this window's document and video path right away instead of waiting for a
    // scheduled save.
    _backup->flush(_state.document, _state.videoPath);
    if (keptAs) {
        setStatus([path = *keptAs](const AppLocalizations& l) { return l.backupTakenOverKept(path); });
    } else {
        setStatus([](const AppLocalizations& l) { return l.backupTakenOver(); });
    }
    Q_EMIT backupNoticeChanged();
}

void EditorController::_restore()
{
    try {
        _backup->init();
        if (_backup->heldElsewhere()) {
            // Another running copy owns the session: this one keeps none.
            setStatus([](const AppLocalizations& l) { return l.backupHeldElsewhere(); });
            // Retries every takeOverInterval until the store can be taken over.
            _takeOverTimer = _scheduler->start(takeOverInterval, true, [this] { _tryTakeOver(); });
            Q_EMIT backupNoticeChanged();
            return;
        }
        const AssDocumentPtr restored = _backup->restore();
        if (!restored) {
            return;
        }
        const std::optional<QString> videoPath = _backup->restoreVideoPath();
        const StatusText message = [](const AppLocalizations& l) { return l.backupRestored(); };
        // The stored history comes back with the document.
        std::optional<HistoryState> history = _backup->restoreHistory();
        // With a stored history, its present document is shown rather than the restored one, so
        // the display matches the history's current step.
        const AssDocumentPtr document = history ? history->present.document : restored;
        EditorState::Changes c;
        c.document = document;
        c.videoPath = videoPath;
        c.statusMessage = message(_l10n());
        _statusText = message;
        setState(_state.copyWith(c));
        // The backup is scheduled before the history is restored, and a failing history restore
        // does not stop the repair after opening.
        _scheduleBackup();
        try {
            if (history) {
                history->present.videoPath = videoPath;
                _history->restoreState(std::move(*history));
            } else {
                _history->pushInitial(*deepClone(*restored), {}, videoPath);
            }
        } catch (...) {
            logCaughtException(QStringLiteral("EditorController::_restore"));
        }
        repairAfterOpen(message);
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("backup restore failed"), QString::fromUtf8(e.what()), QStringLiteral("editor"));
    }
}

// --- commit pipeline ------------------------------------------------------------------

HistoryEntry EditorController::_entry(const QString& label) const
{
    return HistoryEntry{deepClone(*_state.document), _state.videoPath, label};
}

void EditorController::_scheduleBackup()
{
    _backup->scheduleSave(_state.document, _state.videoPath);
}

void EditorController::_commit(AssDocumentPtr document, const QString& label, CommitOptions options)
{
    // Transitions are refreshed for the changed lines and styles before the document becomes
    // state, so history and backup both get the refreshed document.
    document = _refreshTransitions(document, options.changedEvents, options.changedStyles);
    EditorState::Changes c;
    c.document = std::move(document);
    c.selectedIds = std::move(options.selectedIds);
    // A given status replaces the current one; otherwise the status is cleared unless keepStatus
    // asks to keep it.
    if (options.status) {
        c.statusMessage = options.status(_l10n());
        _statusText = std::move(options.status);
    } else if (!options.keepStatus) {
        c.clearStatus = true;
        _statusText = nullptr;
    }
    setState(_state.copyWith(c));
    try {
        // Inside a gesture no entry is pushed; each edit restarts the watchdog, and the whole
        // gesture becomes one entry when it ends.
        if (_history->isTransactionOpen()) {
            restartGestureWatchdog();
        } else {
            _history->push(_entry(label), options.debounce);
        }
    } catch (...) {
        // An edit is never lost because the history failed.
        logCaughtException(QStringLiteral("EditorController::_commit"));
    }
    _scheduleBackup();
}

// --- history commands ------------------------------------------------------------------

void EditorController::_applyEntry(const HistoryEntry& entry, const StatusText& message)
{
    // The entry's document is cloned with deepClone before it becomes state, the same way _entry
    // makes entries.
    AssDocumentPtr document = deepClone(*entry.document);
    // Keep the selected ids that still exist, in their order: one pass over the lines.
    QSet<QString> found;
    // E.g. a selection of [b, a, x] where x no longer exists becomes [b, a].
    if (!_state.selectedIds.isEmpty()) {
        const QSet<QString> selected(_state.selectedIds.cbegin(), _state.selectedIds.cend());
        for (const auto& e : document->events) {
            if (selected.contains(e->id)) {
                found.insert(e->id);
            }
        }
    }
    QStringList selection;
    for (const QString& id : _state.selectedIds) {
        if (found.contains(id)) {
            selection.append(id);
        }
    }
    EditorState::Changes c;
    c.document = std::move(document);
    c.selectedIds = std::move(selection);
    // The video is outside the history: stepping through edits never switches it.
    c.statusMessage = message(_l10n());
    _statusText = message;
    setState(_state.copyWith(c));
}

void EditorController::undo()
{
    const std::optional<HistoryEntry> entry = _history->undo();
    if (!entry) {
        return;
    }
    _applyEntry(*entry, [](const AppLocalizations& l) { return l.undone(); });
    _scheduleBackup();
}

void EditorController::redo()
{
    const std::optional<HistoryEntry> entry = _history->redo();
    if (!entry) {
        return;
    }
    _applyEntry(*entry, [](const AppLocalizations& l) { return l.redone(); });
    _scheduleBackup();
}

void EditorController::beginGesture()
{
    // Move origins are cleared both when a gesture begins and when it ends.
    _moveOrigins.clear();
    try {
        if (_history->isTransactionOpen()) {
            // A transaction still open here belongs to a gesture that never ended; it is closed as
            // one step, or dropped, before the new one begins.
            closeStaleGesture();
        }
        _history->beginTransaction();
        restartGestureWatchdog();
    } catch (...) {
        logCaughtException(QStringLiteral("EditorController::beginGesture"));
    }
}

void EditorController::endGesture(const QString& label)
{
    _gestureWatchdog.reset();
    _moveOrigins.clear();
    try {
        if (_history->isTransactionOpen()) {
            _history->commitTransaction(_entry(label));
        }
    } catch (...) {
        logCaughtException(QStringLiteral("EditorController::endGesture"));
    }
}

void EditorController::restartGestureWatchdog()
{
    _gestureWatchdog = _scheduler->start(gestureTimeout, false, [this] {
        // The watchdog is moved out first, so closeStaleGesture's reset finds nothing and the
        // timer lives until this callback returns.
        auto self = std::move(_gestureWatchdog);
        try {
            closeStaleGesture();
        } catch (...) {
            logCaughtException(QStringLiteral("EditorController::closeStaleGesture"));
        }
    });
}

// A gesture whose end never came: its changes become one step, or nothing when the
// document is as it was when the gesture began.
void EditorController::closeStaleGesture()
{
    _gestureWatchdog.reset();
    const auto& marker = _history->transactionMarker();
    if (!marker) {
        return;
    }
    // Content is compared, not pointers, so a gesture that changed things and then changed them
    // back leaves no step.
    if (marker->videoPath == _state.videoPath && marker->document->sameContent(*_state.document)) {
        _history->abandonTransaction();
    } else {
        _history->commitTransaction(_entry(QStringLiteral("gesture")));
    }
}

// --- video, playhead, zoom, status ---------------------------------------------------

void EditorController::setVideoPath(const QString& path)
{
    EditorState::Changes c;
    c.videoPath = path;
    setState(_state.copyWith(c));
    _scheduleBackup();
}

void EditorController::dropVideo(const QString& path, const QString& status)
{
    // A drop for a path other than the current video is ignored, so a report about a video already
    // replaced changes nothing.
    if (_state.videoPath != path) {
        return;
    }
    EditorState next = _state;
    next.videoPath.reset();
    next.videoDuration.reset();
    next.statusMessage = status;
    setState(next);
    _scheduleBackup();
}

void EditorController::setVideoDuration(std::optional<Duration> duration)
{
    if (duration == _state.videoDuration) {
        return;
    }
    EditorState::Changes c;
    c.videoDuration = duration;
    // An empty duration is passed as the clear flag rather than as the value.
    c.clearVideoDuration = !duration.has_value();
    setState(_state.copyWith(c));
}

void EditorController::setVideoClock(bool active)
{
    // While a video clock is active the internal ticking stops and the playhead follows the
    // positions the player reports through setPlayhead.
    _videoClock = active;
    if (active) {
        stopPlaybackClock();
    }
}

void EditorController::setPlayhead(Duration t)
{
    EditorState::Changes c;
    c.playhead = t;
    setState(_state.copyWith(c));
    // Moving the playhead while paused discards any played stretch.
    if (!_state.isPlaying) {
        _range.reset();
    } else if (_range) {
        checkRangeEnd(t);
    }
}

void EditorController::checkRangeEnd(Duration t)
{
    // Reports from before the player got to the stretch (its last frames at the old
    // position) do not end it.
    if (!_range->reached && t >= _range->from - Duration(50ms) && t < _range->until) {
        // E.g. a stretch from 2s to 3s counts as reached from a report at 1.95s or later; once it
        // is reached, a report at 3s or later stops playback.
        _range->reached = true;
    }
    if (_range->reached && t >= _range->until) {
        _range.reset();
        stopPlaybackClock();
        EditorState::Changes c;
        c.isPlaying = false;
        setState(_state.copyWith(c));
    }
}

void EditorController::playRange(Duration from, Duration until)
{
    from = std::max(Duration(0), from);
    if (until <= from) {
        return;
    }
    stopPlaybackClock();
    _range.reset();
    EditorState::Changes c;
    c.playhead = from;
    c.isPlaying = true;
    setState(_state.copyWith(c));
    // The clock starts at the stretch; a player says when it got there.
    _range = PlayedRange{from, until, !_videoClock};
    if (!_videoClock) {
        _playbackClock = _scheduler->start(playbackTick, true, [this] { playbackTickElapsed(); });
    }
}

void EditorController::stepFrame(int direction)
{
    if (direction == 0) {
        return;
    }
    // Stepping by a frame pauses playback first.
    if (_state.isPlaying) {
        togglePlay();
    }
    Q_EMIT frameStepRequested(direction);
}

const FrameTable* EditorController::knownFrameTable() const
{
    // Only a timing already in use: reading the cell here would start reading a video.
    if (!_state.videoPath || !_scope.exists(videoFrameTimingProvider)) {
        return nullptr;
    }
    const auto& timing = _scope.read(videoFrameTimingProvider);
    const FrameTable* table = timing ? timing->table() : nullptr;
    // The table must be non-empty and belong to the current video path, otherwise frame-based
    // timing is not used.
    if (!table || table->empty() || timing->videoPath() != *_state.videoPath) {
        return nullptr;
    }
    return table;
}

std::optional<Duration> EditorController::playheadFrameBoundary() const
{
    const FrameTable* table = knownFrameTable();
    if (!table) {
        return std::nullopt;
    }
    // The playhead is snapped to the boundary of the frame it falls in.
    return table->boundaryTime(table->frameAt(_state.playhead));
}

void EditorController::stopPlaybackClock()
{
    _playbackClock.reset();
}

void EditorController::togglePlay()
{
    EditorState::Changes c;
    if (_state.isPlaying) {
        stopPlaybackClock();
        _range.reset();
        c.isPlaying = false;
        setState(_state.copyWith(c));
        return;
    }
    c.isPlaying = true;
    setState(_state.copyWith(c));
    if (!_videoClock) {
        _playbackClock = _scheduler->start(playbackTick, true, [this] { playbackTickElapsed(); });
    }
}

void EditorController::playbackTickElapsed()
{
    const Duration next = _state.playhead + playbackTick;
    EditorState::Changes c;
    // A tick that would reach the stretch's end stops exactly on it; past playbackLimit, playback
    // stops and the playhead goes back to 0.
    if (_range && next >= _range->until) {
        // The clock stops on the stretch's end, not a tick past it.
        auto self = std::move(_playbackClock);
        c.isPlaying = false;
        c.playhead = _range->until;
        _range.reset();
    } else if (next > playbackLimit) {
        // Moving the clock out stops its ticks, while the timer stays alive until this callback
        // returns.
        auto self = std::move(_playbackClock);
        c.isPlaying = false;
        c.playhead = Duration(0);
    } else {
        c.playhead = next;
    }
    setState(_state.copyWith(c));
}

const EditorState& EditorController::setZoom(double pxPerSecond)
{
    EditorState::Changes c;
    // NaN keeps the current zoom; any other value is clamped to 0.01–400 px per second, e.g. 1000
    // becomes 400.
    c.timelinePxPerSecond = std::isnan(pxPerSecond) ? _state.timelinePxPerSecond : std::clamp(pxPerSecond, 0.01, 400.0);
    setState(_state.copyWith(c));
    return _state;
}

const EditorState& EditorController::setStatus(const QString& text)
{
    // A plain text has no translation function, so retranslateStatus leaves it unchanged.
    _statusText = nullptr;
    EditorState::Changes c;
    c.statusMessage = text;
    setState(_state.copyWith(c));
    return _state;
}

const EditorState& EditorController::setStatus(StatusText text)
{
    // An empty function clears the status instead of showing an empty message.
    if (!text) {
        clearStatus();
        return _state;
    }
    EditorState::Changes c;
    c.statusMessage = text(_l10n());
    _statusText = std::move(text);
    setState(_state.copyWith(c));
    return _state;
}

void EditorController::clearStatus()
{
    _statusText = nullptr;
    EditorState::Changes c;
    c.clearStatus = true;
    setState(_state.copyWith(c));
}

void EditorController::retranslateStatus()
{
    // Only a status made from a translation function that is still shown is rewritten for the new
    // language.
    if (!_statusText || !_state.statusMessage) {
        return;
    }
    EditorState::Changes c;
    c.statusMessage = _statusText(_l10n());
    setState(_state.copyWith(c));
}

} // namespace lirenna
