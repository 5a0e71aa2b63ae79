#pragma once

#include "features/edit_dialog/subtitle_edit_dialog.h"

#include <QKeySequence>
#include <QObject>

#include <array>
#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace lirenna {

class FrameTable;
class Scope;
class VideoFrameTiming;

// Every command the user gives the editor screen, once: its text and tooltip from
// the catalogue, its icon, its keys and whether it can run now. The app bar's
// buttons, its menu and the keyboard all trigger these actions.
class EditorActions : public QObject {
    Q_OBJECT
public:
    enum class Command {
        undo,
        redo,
        addSubtitle,
        exportVideo,
        pickVideo,
        importAss,
        exportAss,
        saveAs,
        exportSrt,
        exportWebVtt,
        language,
        clearAll,
        aboutAndLicenses,
        togglePlay,
        deleteSelected,
        selectAll,
        previousFrame,
        nextFrame,
        // A setting: whether choosing a line in the list moves the playhead to it.
        playheadFollowsSelection,
        // A setting: whether times show as the numbers of the video's frames.
        showFrames,
        // Timing from the keyboard: listening, moving, setting and nudging.
        playLine,
        playBeforeStart,
        playAfterEnd,
        playLineStart,
        playLineEnd,
        playToLineEnd,
        previousLine,
        nextLine,
        lineAtPlayhead,
        setStart,
        setEnd,
        setEndAndNext,
        nudgeStartEarlier,
        nudgeStartLater,
        nudgeEndEarlier,
        nudgeEndLater,
        nudgeLineEarlier,
        nudgeLineLater,
        nudgeStartEarlier100,
        nudgeStartLater100,
        nudgeEndEarlier100,
        nudgeEndLater100,
        nudgeLineEarlier100,
        nudgeLineLater100,
        keyboardShortcuts,
        // The reading rules: walk through the lines that break them, and the two fixes.
        nextReadingProblem,
        previousReadingProblem,
        extendToReadingSpeed,
        enforceMinimumGap,
        editReadingRules, // opens the screen's dialog
        // Times of many lines at once; both open the screen's dialog.
        shiftTimes,
        changeFrameRate,
        styleManager, // opens the style manager
        syncToAudio, // opens the sync dialog
        // Find and replace; the screen's find bar runs them.
        find,
        replace,
        findNext,
        findPrevious,
        checkSpelling, // opens the screen's dialog
    };
    static constexpr int commandCount = static_cast<int>(Command::checkSpelling) + 1;
    // The preference that holds how long the listening commands' stretches are, in ms.
    static constexpr const char* listenLengthKey = "listenLengthMs";
    // The preference that holds whether times show as frame numbers.
    static constexpr const char* showFramesKey = SubtitleEditDialog::showFramesKey;
    // The commands of the timing keys, in the order the shortcuts window lists them.
    static QList<Command> timingCommands();

    // Makes the actions and adds them to host, so that their keys work anywhere in
    // host's window. The commands that open the screen's dialogs (video export,
    // language, clearing, about) are connected by the screen; the others call the
    // editor controller.
    EditorActions(Scope& scope, QWidget* host);
    ~EditorActions() override;

    QAction* action(Command command) const { return _actions[static_cast<size_t>(command)]; }
    // Every command that has keys, in the table's order.
    QList<QAction*> actionsWithKeys() const;
    // The stretch the listening commands play (the listenLengthKey preference, 500 ms by default).
    static int listenLengthMs();
    // The menu of the reading rules: the four reading commands and a checkable entry
    // per profile ("reading-profile-<id>"), the one in force checked.
    QMenu* readingMenu() const { return _readingMenu; }

    // The frame table to number times by: the video's, while its frame times are
    // known and the show-frames setting is on; null otherwise.
    const FrameTable* shownFrames() const;

    void retranslate();

Q_SIGNALS:
    // shownFrames() may have changed: the setting was switched or the frame table changed.
    void shownFramesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshHistory();
    void refreshReadingMenu();
    void refreshShowFrames();
    // Whether keys belong to a command that leaves its keys to a text field with
    // the focus (Space, Delete, Ctrl+Z, ...: they also edit text).
    bool typingTakes(const QKeySequence& keys) const;

    Scope& _scope;
    QWidget* _host;
    std::array<QAction*, commandCount> _actions{};
    QMenu* _readingMenu = nullptr;
    std::shared_ptr<VideoFrameTiming> _timing;
};

} // namespace lirenna
