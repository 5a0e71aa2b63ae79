#pragma once

#include "ass/line_overrides.h"
#include "ass/subtitle_formats.h"
#include "ass/subtitle_import.h"
#include "ass/transition_preset.h"
#include "editor/editor_state.h"
#include "history/history_controller.h"
#include "state/scope.h"
#include "sync/audio_sync.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace lirenna {

class AppLocalizations;
class FrameTable;
class BackupService;
class ScheduledTimer;
struct EditorServices;
class FileDialogs;
struct ReadingFix;
class TextSearch;
struct FindPosition;

// A status message made from the catalogue of the current language, so that the status
// line can say it again in another language.
using StatusText = std::function<QString(const AppLocalizations&)>;

// What a document change passes to the commit pipeline besides the document.
struct EditorCommitOptions {
    QSet<QString> changedEvents; // lines whose transition tags are regenerated
    QSet<QString> changedStyles; // styles whose lines' transition tags are regenerated
    bool debounce = false;
    std::optional<QStringList> selectedIds;
    // What the status line says after the change; without one the change clears it
    // (a message is about what came before the edit), unless keepStatus.
    StatusText status;
    bool keepStatus = false;
};

// The single owner of what the user edits. Screens watch its state and call its
// commands; every command replaces the whole state and every document change goes
// through one pipeline (_commit): transitions, state, undo history, backup.
class EditorController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds playbackTick{100};
    static constexpr Duration playbackLimit{600'000'000}; // ten minutes
    static constexpr Duration minimumLength{200'000}; // shortest line an edge or split may leave
    // A gesture with no commit for this long is closed, so recording never stops for good.
    static constexpr std::chrono::seconds gestureTimeout{30};
    // Larger subtitle files are refused instead of read.
    static constexpr qint64 maxImportBytes = maxSubtitleFileBytes;

    explicit EditorController(Scope& scope, QObject* parent = nullptr);
    ~EditorController() override;

    const EditorState& state() const { return _state; }
    // The line with that id (the first one when ids repeat), or null; looked up in an
    // index that is built once for each document.
    AssEventPtr eventById(const QString& id) const;

    // First read of the cell: the welcome document now, the history reset and the
    // session restore right after the current task.
    void build();

    // --- files, video, playhead, status -----------------------------------------
    void loadDocument(AssDocumentPtr document);
    void importAss();
    // Reads, decodes and opens a subtitle file; throws std::runtime_error on failure.
    void importSubtitleFile(const QString& path);
    // Save: writes to the file last opened or saved, in that file's format, without
    // asking (except what the format cannot keep); otherwise asks like saveAssAs.
    // Returns whether a file was written.
    bool exportAss();
    // Save as: always asks where, proposing the current file or a name after the
    // imported file or the video.
    bool saveAssAs();
    // Export SRT / Export WebVTT (ASS: Save as): says what the format cannot keep,
    // then asks where. An export leaves where Save writes as it was.
    bool exportSubtitles(SubtitleFormat format);
    // Whether the document differs from the one last imported, saved or started with.
    bool hasUnsavedChanges() const { return _state.document != _savedDocument; }
    // Whether the session's backup keeps the work of this window: not while its saves
    // fail (see BackupService::failure), nor while another running copy of the program
    // holds the session (this window takes it over when that copy closes).
    enum class BackupNotice { none, failing, heldElsewhere };
    BackupNotice backupNotice() const;
    // Closing now would lose work: changes that neither the backup nor a file holds.
    bool hasWorkWithoutBackup() const { return backupNotice() != BackupNotice::none && hasUnsavedChanges(); }
    // How often a window without the session asks whether it is free.
    static constexpr std::chrono::milliseconds takeOverInterval{2000};
    // Where Save writes without asking; none until a file is imported or saved.
    const std::optional<QString>& savePath() const { return _savePath; }
    void openDroppedFiles(const QStringList& paths);
    void pickVideo();
    void setVideoPath(const QString& path);
    // A video that cannot be shown (it did not open, or has no picture) does not stay
    // current: when path is the editor's video, the editor has none, and status says why.
    void dropVideo(const QString& path, const QString& status);
    void setVideoDuration(std::optional<Duration> duration);
    void setVideoClock(bool active);
    void remuxVideoForPreview(const QString& path);
    void setPlayhead(Duration t);
    void togglePlay();
    // Asks the preview to show the next (direction > 0) or previous frame; pauses first while playing.
    void stepFrame(int direction);
    const EditorState& setZoom(double pxPerSecond);
    // A message as given: it stays as it is when the language changes.
    const EditorState& setStatus(const QString& text);
    // A message that follows a change of language.
    const EditorState& setStatus(StatusText text);
    void clearStatus();
    // Says the status message again in the current language, when it was given as a StatusText.
    void retranslateStatus();
    // Runs the repairs after opening on the current document and commits them as
    // one step ("repair"), with leading shown before the repair messages.
    void repairAfterOpen(StatusText leading = {});

    // --- selection ----------------------------------------------------------------
    void select(const QString& id, bool toggle = false);
    void addToSelection(const QString& id);
    // Replaces the selection with ids, in that order (duplicates dropped).
    void setSelection(const QStringList& ids);
    // Selects the lines with those ids, in that order; after the lines already selected when add.
    void selectLines(const QStringList& ids, bool add = false);
    const EditorState& clearSelection();
    const EditorState& selectAll();
    void setTimelineMultiSelect(bool enabled);
    void tapTimelineBlock(const QString& id);
    void longPressTimelineBlock(const QString& id);

    // --- events ---------------------------------------------------------------------
    void addSubtitle();
    void deleteSelected();
    void duplicateSelected();
    // at: where to cut (or the edge's new time) instead of the playhead: the boundary of the
    // frame shown there while the video's frames are known, else the playhead rounded to 10 ms.
    bool splitSelectedAtPlayhead(std::optional<Duration> at = std::nullopt);
    void shiftSelected(Duration delta);
    void shiftEvent(const QString& id, Duration delta);
    // The line, or the whole selection when the line is one of several selected, by delta.
    void shiftLineOrGroup(const QString& id, Duration delta);
    // Places the dragged line, or the selection it belongs to, where it stood when the
    // gesture began (beginGesture) moved by shift. The lines keep their distances and
    // none starts before 0; while the video's frames are known, a shift in frames puts
    // their edges on frame boundaries.
    void moveGroupTo(const QString& id, const LineShift& shift);
    // The step back or forward of the selection: while the video's frames are known,
    // the whole number of frames nearest delta (at least one), so the lines stay on
    // frame boundaries; otherwise shiftSelected.
    void stepSelected(Duration delta);
    // Sets a line's start and end, as a drag of one of its edges does.
    void retimeEvent(const QString& id, Duration start, Duration end);
    // Moves the single selected line's start or end to the playhead (or to at). While the
    // video's frames are known, the frame shown there stays inside the line: a start is
    // written at that frame's boundary, an end at the next one's; otherwise the time is
    // rounded to 10 ms.
    bool setSelectedEdgeToPlayhead(SubtitleEdge edge, std::optional<Duration> at = std::nullopt);
    void updateEvent(const QString& id, AssEventPtr event);
    void updateEvents(const QHash<QString, AssEventPtr>& events, const QString& label);
    void reorderEvents(int from, int to);
    void clearAll();

    // --- timing from the keyboard ---------------------------------------------------
    // The line after (direction > 0) or before the current one (the last selected) in
    // the list's order, or, with nothing selected, the first line from the playhead on
    // (the last before it). Selects it and asks the screens to show it; while paused
    // the playhead goes to its start. False when there is no such line.
    bool selectNeighbourLine(int direction);
    // Selects the line under the playhead (after the current one when several are);
    // false when none is.
    bool selectLineAtPlayhead();
    // Sets the selected line's end at the playhead (as setSelectedEdgeToPlayhead), then
    // goes to the next line; false when the end was not set.
    bool setEndAndSelectNext();
    // Moves the selected lines' start, end or both by one frame while the video's frames
    // are known, else by 10 ms; coarse: by 100 ms (the whole number of frames nearest
    // it). Starts stop at 0; an edge move that would leave a line shorter than
    // minimumLength changes nothing and says so.
    bool nudgeSelected(LinePart part, int direction, bool coarse);
    // Shift times: moves the start, the end or both of the lines in scope by offset,
    // one step of the history. A time that would fall before zero stops at zero, and an
    // edge that would pass the line's other edge stops 10 ms short of it; the status
    // line counts the lines stopped so. Returns how many lines changed.
    enum class ShiftScope { selected, selectedToEnd, all };
    int shiftTimes(Duration offset, ShiftScope scope, LinePart part);
    // Change frame rate: every line's times multiplied by ratio (23.976 / 25 for
    // subtitles timed at 23.976 fps on a 25 fps video), to the whole millisecond; one
    // step of the history.
    void scaleTimes(double ratio);
    // Sync: every line in scope (the selected ones, or all) gets mapping's times (ratio,
    // then offset), one step of the history. A line that would start before zero starts
    // at zero with its length kept, and the status line counts such lines. Returns how
    // many lines changed.
    int mapTimes(const TimeMapping& mapping, bool selectedOnly);
    // The video's mean frame duration once its frame times are known; none before.
    std::optional<Duration> meanFrameDuration() const;
    // Plays from `from` and pauses where the player (or, without a video, the
    // playback clock) first reports a time at or past `until`, once it has reported
    // one inside the stretch. A pause or a jump of the playhead while paused ends it.
    void playRange(Duration from, Duration until);
    // Plays a stretch of the current line (the last selected); `length` is the span
    // of the stretches before, after and inside its edges. False without a line or
    // when the stretch is empty.
    bool listen(ListenSpan span, Duration length);
    static constexpr Duration defaultListenLength{500'000};
    // --- reading rules ------------------------------------------------------------
    // Extend to reading speed and Enforce minimum gap (reading/reading_fixes.h) for the
    // selected lines under the rules in force, each one step of the history. Lines a
    // fix cannot bring within the rule stay selected and the status line counts them.
    void extendSelectedToReadingSpeed();
    void enforceMinimumGapOfSelected();
    // Selects the next (direction > 0) or previous line that breaks a reading rule,
    // counted from the last selected line, and moves the playhead to its start;
    // says so in the status line when there is none.
    void selectReadingProblem(int direction);

    // --- find and replace -----------------------------------------------------------
    // Replaces every match of search in the lines with those ids (every line without
    // ids) as one step of the history; the status line counts the replacements.
    // Returns how many were made.
    qsizetype replaceAll(const TextSearch& search, const QString& replacement,
                         const std::optional<QStringList>& ids = std::nullopt);
    // Replaces the one match at position; false when there is no such match.
    bool replaceMatch(const TextSearch& search, const FindPosition& position, const QString& replacement);
    // Selects the line alone and shows it; while paused the playhead goes to its start.
    void showLine(const QString& id);

    // --- styles, overrides, transitions -------------------------------------------
    void updateStyle(const QString& name, AssStylePtr style);
    // Stores style, with one property set to value (kept inside its range), under its name.
    void setStyleProperty(const AssStyle& style, LineProperty property, const LineValue& value);
    void setStyleOfSelected(const QString& name);
    // The style manager's commands (see StyleManagement): each is one undo step, and
    // returns false (or an empty name) when it changed nothing.
    bool renameStyle(const QString& from, const QString& to);
    // The copy's name.
    QString duplicateStyle(const QString& name);
    bool deleteStyle(const QString& name, const QString& linesTo);
    bool importStyles(const QList<AssStylePtr>& styles);
    // The values are kept inside their properties' ranges (property_ranges.h), for each
    // line those of its own style's border style.
    void setLinePropertyOfSelected(LineProperty property, const LineValue& value);
    void setLinePropertiesOfSelected(const LineValues& values, const QString& label);
    void setTransitionOfSelected(std::optional<int> inMs, std::optional<TransitionPreset> inPreset,
                                 std::optional<int> outMs, std::optional<TransitionPreset> outPreset);

    // --- history ------------------------------------------------------------------------
    void undo();
    void redo();
    void beginGesture();
    void endGesture(const QString& label);

    // --- helpers (pure) -------------------------------------------------------------
    // Whole milliseconds (toward zero), to the nearest 100 ms (halves away from zero).
    static Duration _snap(Duration delta);
    // To the nearest 10 ms (halves away from zero).
    static Duration _roundTo10ms(Duration t);
    // Where a split at the playhead cuts the event, or none within 200 ms of its ends.
    static std::optional<Duration> splitPoint(const AssEvent& event, Duration playhead);
    // The event's style, else "Default", else a fresh default style.
    static AssStylePtr _styleOf(const AssDocument& document, const AssEvent& event);
    // Regenerates the transition tags of the changed lines and of the lines using a changed style.
    static AssDocumentPtr _refreshTransitions(const AssDocumentPtr& document, const QSet<QString>& changedEvents,
                                              const QSet<QString>& changedStyles);
    // "primaryColour", "fontSize", ...: the property's name in history labels.
    static QString linePropertyName(LineProperty property);

    // The document language for the current UI language ("zh-Hant", "es", "en").
    QString _uiLanguage() const;

Q_SIGNALS:
    // After every state change that changed something, with the parts it touched.
    void changed(lirenna::EditorChanges what);
    // The preview steps its video by one frame in direction's sign.
    void frameStepRequested(int direction);
    // backupNotice() may have changed.
    void backupNoticeChanged();
    // The list and the timeline bring the line with that id into view.
    void lineRevealRequested(const QString& id);

private:
    using CommitOptions = EditorCommitOptions;

    void setState(EditorState state);
    void _commit(AssDocumentPtr document, const QString& label, CommitOptions options = {});
    // Commits lines whose times changed, put back in time order, as one step; says how
    // many were stopped at 0. Returns how many changed.
    int _commitRetimed(QList<AssEventPtr> lines, const QSet<QString>& changed, int stopped, const QString& label);
    HistoryEntry _entry(const QString& label) const;
    void _scheduleBackup();
    void _restore();
    void _tryTakeOver();
    void _applyEntry(const HistoryEntry& entry, const StatusText& message);
    // Commits fix as one step labelled label; unfixedMessage counts the lines it left.
    void applyReadingFix(const ReadingFix& fix, const QString& label, const char* unfixedMessage);
    void closeStaleGesture();
    void restartGestureWatchdog();
    void stopPlaybackClock();
    void playbackTickElapsed();
    AssDocumentPtr buildWelcomeDocument() const;
    const AppLocalizations& _l10n() const;
    // The file dialogs of the services; one that cancels every question when there are none.
    FileDialogs& fileDialogs() const;
    // The position of the line with that id in the current document, or -1.
    qsizetype indexOfEvent(const QString& id) const;
    // Moves the lines from where origins has them by shift (see moveGroupTo).
    void placeLines(const QHash<QString, AssEventPtr>& origins, LineShift shift, const QString& label);
    // Writes the document to path (asking for one first when absent) and marks it saved.
    // Writes the document as `format` to path, or where the user chooses; with
    // becomesSaveTarget the file is where Save writes from then on.
    bool _saveTo(std::optional<QString> path, SubtitleFormat format, bool becomesSaveTarget);
    // Says what `format` cannot keep of the document and asks whether to go on;
    // true when nothing is lost.
    bool _acceptLosses(SubtitleFormat format);
    // Before an import replaces unsaved changes: whether the user agrees.
    bool confirmImportOver(const QString& name);
    // The selected ids as a set, for lookups.
    QSet<QString> selectedSet() const;
    // The single selected event when exactly one existing line is selected.
    AssEventPtr singleSelected() const;
    // With the video's frame times known, the time to write for a line edge at the
    // playhead: the boundary of the frame shown there, so the renderer shows the
    // line from (or up to) exactly that frame. None without frame times.
    std::optional<Duration> playheadFrameBoundary() const;
    // The frame table of the editor's video when it is already read; null otherwise.
    const FrameTable* knownFrameTable() const;
    // Selects the line alone and shows it; while paused the playhead goes to its start.
    void goToLine(const AssEventPtr& event);

    Scope& _scope;
    std::shared_ptr<HistoryController> _history;
    std::shared_ptr<BackupService> _backup;
    std::shared_ptr<Scheduler> _scheduler;
    std::shared_ptr<EditorServices> _services;
    EditorState _state;
    std::unique_ptr<ScheduledTimer> _playbackClock;
    // The stretch playRange plays, until playback passes its end.
    struct PlayedRange {
        Duration from{0};
        Duration until{0};
        bool reached = false; // a reported time fell inside the stretch
    };
    std::optional<PlayedRange> _range;
    // Pauses when t ends the stretch being played.
    void checkRangeEnd(Duration t);
    std::unique_ptr<ScheduledTimer> _gestureWatchdog;
    std::unique_ptr<ScheduledTimer> _takeOverTimer;
    bool _videoClock = false;
    // Line positions by id for the current document; rebuilt on the first look-up after a change.
    mutable QHash<QString, qsizetype> _eventIndex;
    mutable bool _eventIndexValid = false;
    // The lines a drag moves, as they were when it began.
    QHash<QString, AssEventPtr> _moveOrigins;
    // The document as last imported or saved (or started with); compared by identity,
    // since every change makes a new document.
    AssDocumentPtr _savedDocument;
    std::optional<QString> _savePath;
    // The subtitle file last imported, for the name Save proposes.
    std::optional<QString> _importedPath;
    // What the status line says, for the current language; empty for a message given as text.
    StatusText _statusText;
};

extern const Provider<std::shared_ptr<EditorController>> editorControllerProvider;

} // namespace lirenna
