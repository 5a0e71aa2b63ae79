/*
 * Creates one QAction per editor command from a fixed table, gives each its keys, icon and typing
 * rule, attaches them to the host window and wires their triggers to the editor controller and
 * other scope providers. Other widgets, such as the app bar and its menu, use these same actions,
 * so text, tooltips, checks and enabled state set here show wherever an action appears.
 * retranslate sets every text and tooltip and then rebuilds the reading menu. History, selection,
 * frame timing and reading changes refresh enabled state and menu contents. An application-wide
 * event filter and the EditorAction subclass together leave the keys of commands marked
 * blockedWhileTyping to a focused text field.
 */
#include "features/main_window/editor_actions.h"

#include "common/icons.h"
#include "editor/editor_controller.h"
#include "editor/video_frame_timing_provider.h"
#include "features/main_window/editor_screen_parts.h"
#include "features/subtitle_list/subtitle_list_panel.h"
#include "frames/video_frame_timing.h"
#include "history/history_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "reading/reading_controller.h"
#include "storage/preferences.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

#include <optional>

namespace lirenna {

namespace {

using Command = EditorActions::Command;

// The keys of a command: the platform's primary standard key where there is one, and the
// program's own keys, which every platform keeps. Only the primary one: the further bindings
// of a standard key (Ctrl+D for Delete, F14 for Undo under X11) would give commands keys
// nobody asked for.
QList<QKeySequence> keysOf(QKeySequence::StandardKey standard, const QList<QKeySequence>& own)
{
    // Example: where the standard Undo key is Ctrl+Z, it is added first and the own Ctrl+Z is then
    // skipped as a duplicate, so the action gets one key, not two.
    QList<QKeySequence> keys;
    // UnknownKey means the command has no standard key; only its own keys remain.
    if (standard != QKeySequence::UnknownKey) {
        keys.append(QKeySequence(standard));
    }
    for (const QKeySequence& key : own) {
        if (!keys.contains(key)) {
            keys.append(key);
        }
    }
    return keys;
}

// One row of the command table: the objectName, an optional icon, a standard key, the program's
// own keys, and whether those keys give way to a text field that has the focus.
struct CommandSpec {
    const char* name; // the action's objectName
    std::optional<IconKind> icon;
    QKeySequence::StandardKey standard;
    QList<QKeySequence> keys;
    bool blockedWhileTyping;
};

// In the order of EditorActions::Command.
const std::array<CommandSpec, EditorActions::commandCount>& commandSpecs()
{
    // A function-local static, built on first use and shared by the constructor and typingTakes;
    // it is indexed by the Command value, so an entry placed out of order hands one command
    // another's name, icon and keys.
    static const std::array<CommandSpec, EditorActions::commandCount> specs{{
        {"undo", IconKind::undo, QKeySequence::Undo, {QKeySequence(Qt::CTRL | Qt::Key_Z)}, true},
        {"redo",
         IconKind::redo,
         QKeySequence::Redo,
         {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
         true},
        {"add", IconKind::add, QKeySequence::New, {QKeySequence(Qt::CTRL | Qt::Key_N)}, false},
        {"export-video", IconKind::movie, QKeySequence::UnknownKey, {}, false},
        {"pick-video", IconKind::video, QKeySequence::Open, {QKeySequence(Qt::CTRL | Qt::Key_O)}, false},
        {"import", IconKind::upload, QKeySequence::UnknownKey, {}, false},
        {"export", IconKind::save, QKeySequence::Save, {QKeySequence(Qt::CTRL | Qt::Key_S)}, false},
        {"saveAs", std::nullopt, QKeySequence::SaveAs, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, false},
        {"export-srt", std::nullopt, QKeySequence::UnknownKey, {}, false},
        {"export-webvtt", std::nullopt, QKeySequence::UnknownKey, {}, false},
        {"language", std::nullopt, QKeySequence::UnknownKey, {}, false},
        {"clear", std::nullopt, QKeySequence::UnknownKey, {}, false},
        {"about", std::nullopt, QKeySequence::UnknownKey, {}, false},
        {"play", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_Space)}, true},
        {"delete",
         std::nullopt,
         QKeySequence::Delete,
         {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)},
         true},
        {"select-all", std::nullopt, QKeySequence::SelectAll, {QKeySequence(Qt::CTRL | Qt::Key_A)}, true},
        {"previous-frame", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_Comma)}, true},
        {"next-frame", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_Period)}, true},
        {"follow-selection", std::nullopt, QKeySequence::UnknownKey, {}, false},
        {"show-frames", std::nullopt, QKeySequence::UnknownKey, {}, false},
        // The timing keys are plain keys, number keys and letters, for one hand while
        // the other holds the mouse; all of them leave typing alone.
        {"play-line", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_3)}, true},
        {"play-before-start", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_1)}, true},
        {"play-after-end", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_5)}, true},
        {"play-line-start", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_2)}, true},
        {"play-line-end", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_4)}, true},
        {"play-to-line-end", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_6)}, true},
        {"previous-line", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::CTRL | Qt::Key_Up)}, true},
        {"next-line", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::CTRL | Qt::Key_Down)}, true},
        {"line-at-playhead", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::CTRL | Qt::Key_G)}, true},
        {"set-start", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_A)}, true},
        {"set-end", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_S)}, true},
        {"set-end-and-next", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_D)}, true},
        {"nudge-start-earlier", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_Q)}, true},
        {"nudge-start-later", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_W)}, true},
        {"nudge-end-earlier", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_E)}, true},
        {"nudge-end-later", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_R)}, true},
        {"nudge-line-earlier", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_Z)}, true},
        {"nudge-line-later", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_X)}, true},
        {"nudge-start-earlier-100",
         std::nullopt,
         QKeySequence::UnknownKey,
         {QKeySequence(Qt::SHIFT | Qt::Key_Q)},
         true},
        {"nudge-start-later-100", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::SHIFT | Qt::Key_W)}, true},
        {"nudge-end-earlier-100", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::SHIFT | Qt::Key_E)}, true},
        {"nudge-end-later-100", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::SHIFT | Qt::Key_R)}, true},
        {"nudge-line-earlier-100", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::SHIFT | Qt::Key_Z)}, true},
        {"nudge-line-later-100", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::SHIFT | Qt::Key_X)}, true},
        {"keyboard-shortcuts",
         std::nullopt,
         QKeySequence::UnknownKey,
         {QKeySequence(Qt::CTRL | Qt::Key_Slash), QKeySequence(Qt::Key_F1)},
         false},
        {"next-reading-problem", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_F8)}, false},
        {"previous-reading-problem",
         std::nullopt,
         QKeySequence::UnknownKey,
         {QKeySequence(Qt::SHIFT | Qt::Key_F8)},
         false},
        {"extend-to-reading-speed", std::nullopt, QKeySequence::UnknownKey, {}, false},
        {"enforce-minimum-gap", std::nullopt, QKeySequence::UnknownKey, {}, false},
        {"edit-reading-rules", std::nullopt, QKeySequence::UnknownKey, {}, false},
        {"shift-times", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)}, true},
        {"change-frame-rate",
         std::nullopt,
         QKeySequence::UnknownKey,
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
         true},
        {"style-manager", std::nullopt, QKeySequence::UnknownKey, {}, false},
        {"sync-to-audio", std::nullopt, QKeySequence::UnknownKey, {}, false},
        {"find", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::CTRL | Qt::Key_F)}, false},
        {"replace", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::CTRL | Qt::Key_H)}, false},
        {"find-next", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_F3)}, false},
        {"find-previous", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::SHIFT | Qt::Key_F3)}, false},
        {"check-spelling", std::nullopt, QKeySequence::UnknownKey, {QKeySequence(Qt::Key_F7)}, false},
    }};
    // Returned by reference; the table lives until the program exits.
    return specs;
}

// A command's action. While a text field has the focus, the keys of a command
// that waits for typing do nothing here (the field gets them, see eventFilter).
class EditorAction : public QAction {
public:
    EditorAction(bool blockedWhileTyping, QObject* parent) : QAction(parent), _blocked(blockedWhileTyping) { }

protected:
    bool event(QEvent* event) override
    {
        // Returning true marks the shortcut event as handled, so a blocked command is not
        // triggered while focusIsInEditableText() holds; any other event goes to QAction as usual.
        if (event->type() == QEvent::Shortcut && _blocked && focusIsInEditableText()) {
            return true;
        }
        return QAction::event(event);
    }

private:
    bool _blocked;
};

} // namespace

EditorActions::EditorActions(Scope& scope, QWidget* host) : QObject(host), _scope(scope), _host(host)
{
    setObjectName(QStringLiteral("editor-actions"));
    const auto& specs = commandSpecs();
    // The index doubles as the Command value, which is how action(command) and typingTakes later
    // find the right action and spec.
    for (size_t i = 0; i < specs.size(); ++i) {
        const CommandSpec& spec = specs[i];
        auto* action = new EditorAction(spec.blockedWhileTyping, this);
        action->setObjectName(QString::fromLatin1(spec.name));
        if (spec.icon) {
            action->setIcon(makeIcon(*spec.icon));
        }
        // The menu shows text only, as the rest of the program's menus do.
        action->setIconVisibleInMenu(false);
        action->setShortcuts(keysOf(spec.standard, spec.keys));
        // WindowShortcut makes the keys work from any widget in the window that holds the host,
        // not only from a focused button.
        action->setShortcutContext(Qt::WindowShortcut);
        // Holding a key repeats its command, which matters for stepping frames and nudging times
        // in small steps.
        action->setAutoRepeat(true);
        _actions[i] = action;
    }
    // Keys reach an action only through a widget of the active window.
    host->addActions(QList<QAction*>(_actions.begin(), _actions.end()));

    // The controller is read from the scope on every call rather than held, so each trigger
    // reaches whatever controller the scope provides at that moment.
    const auto controller = [this] { return _scope.read(editorControllerProvider); };
    // With this object as the context, every trigger connection ends when EditorActions is
    // destroyed.
    auto on = [this](Command command, auto run) { connect(action(command), &QAction::triggered, this, run); };
    on(Command::undo, [controller] { controller()->undo(); });
    on(Command::redo, [controller] { controller()->redo(); });
    on(Command::addSubtitle, [controller] { controller()->addSubtitle(); });
    on(Command::pickVideo, [controller] { controller()->pickVideo(); });
    on(Command::importAss, [controller] { controller()->importAss(); });
    on(Command::exportAss, [controller] { controller()->exportAss(); });
    on(Command::saveAs, [controller] { controller()->saveAssAs(); });
    on(Command::exportSrt, [controller] { controller()->exportSubtitles(SubtitleFormat::srt); });
    on(Command::exportWebVtt, [controller] { controller()->exportSubtitles(SubtitleFormat::webVtt); });
    on(Command::togglePlay, [controller] { controller()->togglePlay(); });
    on(Command::selectAll, [controller] { controller()->selectAll(); });
    // The ±1 arguments give the direction: −1 goes one frame, or one reading problem, back and +1
    // goes forward.
    on(Command::previousFrame, [controller] { controller()->stepFrame(-1); });
    on(Command::nextFrame, [controller] { controller()->stepFrame(1); });
    on(Command::nextReadingProblem, [controller] { controller()->selectReadingProblem(1); });
    on(Command::previousReadingProblem, [controller] { controller()->selectReadingProblem(-1); });
    on(Command::extendToReadingSpeed, [controller] { controller()->extendSelectedToReadingSpeed(); });
    on(Command::enforceMinimumGap, [controller] { controller()->enforceMinimumGapOfSelected(); });
    // The fixes act on the selection.
    const auto editor = controller();
    // Both selection fixes are enabled only while at least one line is selected.
    auto refreshFixes = [this, controller] {
        const bool any = !controller()->state().selectedIds.isEmpty();
        action(Command::extendToReadingSpeed)->setEnabled(any);
        action(Command::enforceMinimumGap)->setEnabled(any);
    };
    // Only changes that include the selection flag recompute the two fixes; other editor changes
    // leave them as they are.
    connect(editor.get(), &EditorController::changed, this, [refreshFixes](EditorChanges what) {
        if (what.testFlag(EditorChange::selection)) {
            refreshFixes();
        }
    });
    // Run once now so the fixes start in the right state before any change arrives.
    refreshFixes();

    // The reading menu's contents are built by refreshReadingMenu, first through retranslate at
    // the end of this constructor and again on each ReadingController change.
    _readingMenu = new QMenu(host);
    _readingMenu->setObjectName(QStringLiteral("reading-menu"));
    _readingMenu->menuAction()->setObjectName(QStringLiteral("reading"));
    connect(_scope.read(readingProvider).get(), &ReadingController::changed, this, &EditorActions::refreshReadingMenu);
    // Deleting with nothing selected says nothing.
    on(Command::deleteSelected, [controller] {
        const auto c = controller();
        if (!c->state().selectedIds.isEmpty()) {
            c->deleteSelected();
        }
    });

    // The listen length is read from the preferences on each trigger, so a changed setting takes
    // effect on the next key press.
    const auto listenTo = [&on, controller](Command command, ListenSpan span) {
        on(command, [controller, span] { controller()->listen(span, std::chrono::milliseconds(listenLengthMs())); });
    };
    listenTo(Command::playLine, ListenSpan::line);
    listenTo(Command::playBeforeStart, ListenSpan::beforeStart);
    listenTo(Command::playAfterEnd, ListenSpan::afterEnd);
    listenTo(Command::playLineStart, ListenSpan::firstPart);
    listenTo(Command::playLineEnd, ListenSpan::lastPart);
    listenTo(Command::playToLineEnd, ListenSpan::toEnd);
    on(Command::previousLine, [controller] { controller()->selectNeighbourLine(-1); });
    on(Command::nextLine, [controller] { controller()->selectNeighbourLine(1); });
    on(Command::lineAtPlayhead, [controller] { controller()->selectLineAtPlayhead(); });
    on(Command::setStart, [controller] { controller()->setSelectedEdgeToPlayhead(SubtitleEdge::start); });
    on(Command::setEnd, [controller] { controller()->setSelectedEdgeToPlayhead(SubtitleEdge::end); });
    on(Command::setEndAndNext, [controller] { controller()->setEndAndSelectNext(); });
    // direction −1 moves earlier and +1 later; coarse is true for the -100 commands, whose keys
    // are the same letters with Shift.
    const auto nudge = [&on, controller](Command command, LinePart part, int direction, bool coarse) {
        on(command, [controller, part, direction, coarse] { controller()->nudgeSelected(part, direction, coarse); });
    };
    nudge(Command::nudgeStartEarlier, LinePart::start, -1, false);
    nudge(Command::nudgeStartLater, LinePart::start, 1, false);
    nudge(Command::nudgeEndEarlier, LinePart::end, -1, false);
    nudge(Command::nudgeEndLater, LinePart::end, 1, false);
    nudge(Command::nudgeLineEarlier, LinePart::whole, -1, false);
    nudge(Command::nudgeLineLater, LinePart::whole, 1, false);
    nudge(Command::nudgeStartEarlier100, LinePart::start, -1, true);
    nudge(Command::nudgeStartLater100, LinePart::start, 1, true);
    nudge(Command::nudgeEndEarlier100, LinePart::end, -1, true);
    nudge(Command::nudgeEndLater100, LinePart::end, 1, true);
    nudge(Command::nudgeLineEarlier100, LinePart::whole, -1, true);
    nudge(Command::nudgeLineLater100, LinePart::whole, 1, true);

    QAction* follow = action(Command::playheadFollowsSelection);
    const QString followKey = QString::fromLatin1(SubtitleListPanel::playheadFollowsSelectionKey);
    follow->setCheckable(true);
    // The choice persists across runs; with nothing stored, the playhead follows the selection.
    follow->setChecked(Preferences::getBool(followKey).value_or(true));
    connect(follow, &QAction::toggled, this, [followKey](bool on) { Preferences::setBool(followKey, on); });

    // Frame numbers need the video's frame times; the setting stays as chosen meanwhile.
    QAction* frames = action(Command::showFrames);
    frames->setCheckable(true);
    // With nothing stored, frame numbers start hidden; each toggle is stored and announced through
    // shownFramesChanged.
    frames->setChecked(Preferences::getBool(QString::fromLatin1(showFramesKey)).value_or(false));
    connect(frames, &QAction::toggled, this, [this](bool on) {
        Preferences::setBool(QString::fromLatin1(showFramesKey), on);
        Q_EMIT shownFramesChanged();
    });
    // Kept as a member because shownFrames and refreshShowFrames read the frame table long after
    // construction.
    _timing = _scope.read(videoFrameTimingProvider);
    connect(_timing.get(), &VideoFrameTiming::tableChanged, this, [this] {
        // A new or removed frame table changes both whether the option can be used and what
        // shownFrames returns, so the action is refreshed and the change announced.
        refreshShowFrames();
        Q_EMIT shownFramesChanged();
    });

    const auto history = _scope.read(historyControllerProvider);
    connect(history.get(), &HistoryController::changed, this, &EditorActions::refreshHistory);
    // Installed on the whole application so the filter sees ShortcutOverride events for every
    // widget before any shortcut fires; the destructor removes it.
    qApp->installEventFilter(this);
    // retranslate also calls refreshShowFrames and refreshReadingMenu, so every action has text,
    // tooltip and state before the window first shows.
    retranslate();
    refreshHistory();
}

const FrameTable* EditorActions::shownFrames() const
{
    const FrameTable* table = _timing->table();
    // Null unless the option is checked and a frame table with at least one entry exists; a
    // checked option without a video's table yields null too.
    return action(Command::showFrames)->isChecked() && table && !table->empty() ? table : nullptr;
}

void EditorActions::refreshShowFrames()
{
    const auto l10n = _scope.read(appLocalizationsProvider);
    const FrameTable* table = _timing->table();
    const bool known = table && !table->empty();
    QAction* frames = action(Command::showFrames);
    // The option can be checked only once the frame times are known; until then its tooltip says a
    // video is needed instead of repeating the text.
    frames->setEnabled(known);
    frames->setText(l10n->message(QStringLiteral("showFrames")));
    frames->setToolTip(known ? frames->text() : l10n->message(QStringLiteral("showFramesNeedsVideo")));
}

EditorActions::~EditorActions()
{
    // Matches the installEventFilter call in the constructor.
    qApp->removeEventFilter(this);
}

void EditorActions::refreshReadingMenu()
{
    const auto l10n = _scope.read(appLocalizationsProvider);
    const auto reading = _scope.read(readingProvider);
    const ReadingSettings& settings = reading->settings();
    // clear() deletes the profile choices created last time, which the menu owns because addAction
    // with a text made it their parent, but leaves the shared command actions, which belong to
    // EditorActions.
    _readingMenu->clear();
    _readingMenu->addActions({action(Command::nextReadingProblem), action(Command::previousReadingProblem),
                              action(Command::extendToReadingSpeed), action(Command::enforceMinimumGap)});
    _readingMenu->addSeparator();
    _readingMenu->addAction(action(Command::editReadingRules));
    // The group makes the profile choices exclusive, so checking one unchecks the others.
    auto* group = new QActionGroup(_readingMenu);
    for (const ReadingProfile& profile : settings.profiles) {
        QAction* choice = _readingMenu->addAction(readingProfileName(*l10n, profile.id));
        choice->setObjectName(QStringLiteral("reading-profile-") + profile.id);
        choice->setCheckable(true);
        // Only the active profile's choice starts checked.
        choice->setChecked(profile.id == settings.profile().id);
        group->addAction(choice);
        // The id is captured by value, since the profile list is rebuilt on the next refresh.
        connect(choice, &QAction::triggered, this,
                [this, id = profile.id] { _scope.read(readingProvider)->setProfile(id); });
    }
    // The submenu's title names the active profile through the readingRulesProfile message with
    // its profile placeholder.
    _readingMenu->setTitle(
        l10n->message(QStringLiteral("readingRulesProfile"),
                      {{QStringLiteral("profile"), readingProfileName(*l10n, settings.profile().id)}}));
}

void EditorActions::refreshHistory()
{
    const auto history = _scope.read(historyControllerProvider);
    // Undo and redo are enabled only while the history has a step in that direction.
    action(Command::undo)->setEnabled(history->canUndo());
    action(Command::redo)->setEnabled(history->canRedo());
}

void EditorActions::retranslate()
{
    const auto l10n = _scope.read(appLocalizationsProvider);
    // Sets an action's text and tooltip together; where no separate tooltip exists, the text
    // serves as both.
    auto name = [this](Command command, const QString& text, const QString& tip) {
        action(command)->setText(text);
        action(command)->setToolTip(tip);
    };
    name(Command::undo, l10n->undo(), l10n->undoTooltip());
    name(Command::redo, l10n->redo(), l10n->redoTooltip());
    name(Command::addSubtitle, l10n->addSubtitle(), l10n->addSubtitleTooltip());
    name(Command::exportVideo, l10n->exportVideo(), l10n->exportVideo());
    name(Command::pickVideo, l10n->pickVideo(), l10n->pickVideoTooltip());
    name(Command::importAss, l10n->importSubtitles(), l10n->importSubtitles());
    name(Command::exportAss, l10n->exportAss(), l10n->exportAssTooltip());
    name(Command::saveAs, l10n->saveAs(), l10n->saveAs());
    name(Command::exportSrt, l10n->exportSrt(), l10n->exportSrt());
    name(Command::exportWebVtt, l10n->exportWebVtt(), l10n->exportWebVtt());
    const QString styles = l10n->message(QStringLiteral("manageStyles"));
    name(Command::styleManager, styles, styles);
    name(Command::language, l10n->language(), l10n->language());
    name(Command::clearAll, l10n->clearAll(), l10n->clearAll());
    name(Command::aboutAndLicenses, l10n->aboutAndLicenses(), l10n->aboutAndLicenses());
    name(Command::togglePlay, l10n->play(), l10n->play());
    name(Command::deleteSelected, l10n->delete_(), l10n->delete_());
    name(Command::selectAll, l10n->selectAll(), l10n->selectAll());
    name(Command::previousFrame, l10n->previousFrame(), l10n->previousFrame());
    name(Command::nextFrame, l10n->nextFrame(), l10n->nextFrame());
    const QString follow = l10n->message(QStringLiteral("playheadFollowsSelection"));
    name(Command::playheadFollowsSelection, follow, follow);
    refreshShowFrames();

    // Fills the ms placeholder of the listen messages with the current listen length, which is 500
    // when no valid preference is stored.
    const QHash<QString, QVariant> length{{QStringLiteral("ms"), QString::number(listenLengthMs())}};
    const auto message = [&l10n, &length](const char* key) { return l10n->message(QString::fromLatin1(key), length); };
    const QString frameStep = message("nudgeStepNote");
    // The timing commands' tooltips name their keys.
    const auto timing = [this, &name](Command command, const QString& text, const QString& note = QString()) {
        // Example: with text T, note N and key A the tooltip becomes "T — N (A)"; with no note and
        // no key it is just T.
        QString tip = note.isEmpty() ? text : text + QStringLiteral(" — ") + note;
        // shortcut() returns only the first key, so a command with two keys, such as
        // keyboard-shortcuts with Ctrl+/ and F1, names just the first.
        const QKeySequence keys = action(command)->shortcut();
        if (!keys.isEmpty()) {
            // NativeText writes the keys in the platform's own notation.
            tip += QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QStringLiteral(")");
        }
        name(command, text, tip);
    };
    timing(Command::playLine, message("playLine"));
    timing(Command::playBeforeStart, message("playBeforeStart"));
    timing(Command::playAfterEnd, message("playAfterEnd"));
    timing(Command::playLineStart, message("playLineStart"));
    timing(Command::playLineEnd, message("playLineEnd"));
    timing(Command::playToLineEnd, message("playToLineEnd"));
    timing(Command::previousLine, message("previousLine"));
    timing(Command::nextLine, message("nextLine"));
    timing(Command::lineAtPlayhead, message("lineAtPlayhead"));
    timing(Command::setStart, l10n->setStartToPlayhead());
    timing(Command::setEnd, l10n->setEndToPlayhead());
    timing(Command::setEndAndNext, message("setEndAndNext"));
    timing(Command::nudgeStartEarlier, message("nudgeStartEarlier"), frameStep);
    timing(Command::nudgeStartLater, message("nudgeStartLater"), frameStep);
    timing(Command::nudgeEndEarlier, message("nudgeEndEarlier"), frameStep);
    timing(Command::nudgeEndLater, message("nudgeEndLater"), frameStep);
    timing(Command::nudgeLineEarlier, message("nudgeLineEarlier"), frameStep);
    timing(Command::nudgeLineLater, message("nudgeLineLater"), frameStep);
    timing(Command::nudgeStartEarlier100, message("nudgeStartEarlier100"));
    timing(Command::nudgeStartLater100, message("nudgeStartLater100"));
    timing(Command::nudgeEndEarlier100, message("nudgeEndEarlier100"));
    timing(Command::nudgeEndLater100, message("nudgeEndLater100"));
    timing(Command::nudgeLineEarlier100, message("nudgeLineEarlier100"));
    timing(Command::nudgeLineLater100, message("nudgeLineLater100"));
    timing(Command::keyboardShortcuts, message("keyboardShortcuts"));
    // For commands named without keys or notes: the message text becomes both the text and the
    // tooltip.
    auto named = [&](Command command, const char* key) {
        const QString text = l10n->message(QString::fromLatin1(key));
        name(command, text, text);
    };
    named(Command::nextReadingProblem, "nextReadingProblem");
    named(Command::previousReadingProblem, "previousReadingProblem");
    named(Command::extendToReadingSpeed, "extendToReadingSpeed");
    named(Command::enforceMinimumGap, "enforceMinimumGap");
    named(Command::editReadingRules, "editReadingRules");
    timing(Command::shiftTimes, message("shiftTimes"));
    timing(Command::changeFrameRate, message("changeFrameRate"));
    named(Command::syncToAudio, "syncToAudio");
    timing(Command::find, message("findAction"));
    timing(Command::replace, message("replaceAction"));
    timing(Command::findNext, message("findNext"));
    timing(Command::findPrevious, message("findPrevious"));
    timing(Command::checkSpelling, message("checkSpelling"));
    // The reading menu's profile names and title are translated too, so it is rebuilt last.
    refreshReadingMenu();
}

QList<EditorActions::Command> EditorActions::timingCommands()
{
    QList<Command> commands;
    // Takes every Command whose value lies from playLine up to but not including
    // keyboardShortcuts, so it depends on the enum keeping the timing commands together in that
    // span.
    for (int i = static_cast<int>(Command::playLine); i < static_cast<int>(Command::keyboardShortcuts); ++i) {
        commands.append(static_cast<Command>(i));
    }
    return commands;
}

QList<QAction*> EditorActions::actionsWithKeys() const
{
    QList<QAction*> list;
    for (QAction* a : _actions) {
        // Only actions with at least one key are listed, in command order.
        if (!a->shortcuts().isEmpty()) {
            list.append(a);
        }
    }
    return list;
}

// A stored "750" gives 750 ms; a missing value, text that is not a number, "0" or a negative
// number all give 500.
int EditorActions::listenLengthMs()
{
    const std::optional<QString> stored = Preferences::getString(QString::fromLatin1(listenLengthKey));
    bool ok = false;
    const int ms = stored ? stored->toInt(&ok) : 0;
    return ok && ms > 0 ? ms : 500;
}

bool EditorActions::typingTakes(const QKeySequence& keys) const
{
    const auto& specs = commandSpecs();
    for (size_t i = 0; i < _actions.size(); ++i) {
        // The whole key list of each action is searched, not only its first key, so Backspace
        // counts as Delete's key as much as Delete does.
        if (specs[i].blockedWhileTyping && _actions[i]->shortcuts().contains(keys)) {
            return true;
        }
    }
    return false;
}

// Runs for every object in the application; the window check limits it to widgets in this editor's
// window.
bool EditorActions::eventFilter(QObject* watched, QEvent* event)
{
    // A field being typed in keeps the keys that edit text: the action steps aside
    // and the key reaches the field as an ordinary key press.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == _host->window() && focusIsInEditableText()
        && typingTakes(QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination()))) {
        // Accepting a ShortcutOverride tells Qt the focused widget wants the key, so no shortcut
        // fires and the key arrives as a plain key press; EditorAction::event stops a blocked
        // command as well if a shortcut event still reaches it.
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lirenna
