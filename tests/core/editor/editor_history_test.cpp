// Undo and redo through the controller: debounced edits, gestures, and random
// command sequences that must undo back to where they began.
#include "editor_fixture.h"

#include <QRandomGenerator>

using namespace lirenna;
using namespace lirenna::test;

namespace {

// Wraps a count of milliseconds as a Duration, so calls read ms(100).
Duration ms(qint64 v)
{
    return std::chrono::milliseconds(v);
}

} // namespace

// The video is not part of the history: undoing or redoing an edit made before
// another video was chosen keeps the video now open.
TEST_F(EditorTest, UndoAndRedoKeepTheChosenVideo)
{
    const QStringList ids = loadLines({{0, 1000, "a"}});
    editor().setVideoPath(QStringLiteral("/v/first.mp4"));
    for (const char* text : {"b", "c"}) {
        AssEvent::Changes c;
        c.text = QString::fromLatin1(text);
        editor().updateEvent(ids[0], state().document->events[0]->copyWith(c));
        // 300 ms after each edit lets its debounce end, so "b" and "c" are separate steps and the
        // undo below goes back only to "b".
        session->clock->advance(300ms);
    }
    // The video changes after the last edit; neither undo nor redo may bring back first.mp4.
    editor().setVideoPath(QStringLiteral("/v/second.mp4"));
    editor().undo();
    EXPECT_EQ(texts(), QStringList{"b"});
    EXPECT_EQ(state().videoPath, QStringLiteral("/v/second.mp4"));
    editor().redo();
    EXPECT_EQ(texts(), QStringList{"c"});
    EXPECT_EQ(state().videoPath, QStringLiteral("/v/second.mp4"));
}

TEST_F(EditorTest, DebouncedTextEditsBecomeOneStepAndUndoTakesThePendingOne)
{
    const QStringList ids = loadLines({{0, 1000, "a"}});
    // Counted after loadLines, so only the steps recorded below are compared.
    const auto past = history().state().past.size();
    // Edits 100 ms apart fall within one debounce window and merge; after the further 300 ms the
    // window is over and exactly one step is recorded, labelled "edit:" plus the line's id.
    for (const char* text : {"ab", "abc", "abcd"}) {
        AssEvent::Changes c;
        c.text = QString::fromLatin1(text);
        editor().updateEvent(ids[0], state().document->events[0]->copyWith(c));
        session->clock->advance(100ms);
    }
    session->clock->advance(300ms);
    EXPECT_EQ(history().state().past.size(), past + 1);
    EXPECT_EQ(history().state().present.label, "edit:" + ids[0]);

    AssEvent::Changes c;
    c.text = "typed just now";
    // The next edit starts a new debounce that has not ended yet.
    editor().updateEvent(ids[0], state().document->events[0]->copyWith(c));
    editor().undo(); // no waiting: the pending edit is what gets undone
    EXPECT_EQ(texts(), QStringList{"abcd"});
    editor().redo();
    EXPECT_EQ(texts(), QStringList{"typed just now"});
}

TEST_F(EditorTest, UndoKeepsOnlySelectedIdsThatStillExistAndEmptyHistoryDoesNothing)
{
    const QStringList ids = loadLines({{0, 1000, "a"}});
    // addSubtitle leaves only the new line selected; adding ids[0] makes the selection both lines,
    // and undoing the add must drop the line that no longer exists while keeping ids[0].
    editor().addSubtitle();
    const QString added = state().selectedIds.first();
    editor().addToSelection(ids[0]);
    editor().undo();
    EXPECT_EQ(state().selectedIds, QStringList{ids[0]});
    // Empties the history first; one more undo must leave the whole EditorState equal to before.
    while (history().canUndo()) {
        editor().undo();
    }
    const EditorState before = state();
    editor().undo();
    EXPECT_EQ(state(), before);
    Q_UNUSED(added);
}

TEST_F(EditorTest, AGestureIsOneUndoStep)
{
    const QStringList ids = loadLines({{1000, 2000, "drag me"}});
    const auto past = history().state().past.size();
    // Shifts inside a gesture record nothing until endGesture; five shifts of 100 ms move
    // 1000–2000 to 1500–2500 as one step.
    editor().beginGesture();
    for (int i = 0; i < 5; ++i) {
        editor().shiftEvent(ids[0], ms(100));
    }
    EXPECT_EQ(history().state().past.size(), past);
    editor().endGesture("timeline");
    EXPECT_EQ(history().state().past.size(), past + 1);
    EXPECT_EQ(history().state().present.label, "timeline");
    EXPECT_EQ(timesMs().first(), (std::pair<qint64, qint64>{1500, 2500}));
    editor().undo();
    EXPECT_EQ(timesMs().first(), (std::pair<qint64, qint64>{1000, 2000}));
    editor().endGesture("timeline"); // no gesture open: nothing
    // The stray endGesture recorded no step, so the redo left by the undo is still there.
    EXPECT_TRUE(history().canRedo());
}

TEST_F(EditorTest, AGestureThatNeverEndsIsClosedSoRecordingGoesOn)
{
    const QStringList ids = loadLines({{1000, 2000, "x"}});
    const auto past = history().state().past.size();
    editor().beginGesture();
    editor().shiftEvent(ids[0], ms(500));
    // After 29 s the gesture is still open; one more second closes it by itself as one step, so
    // the limit lies between 29 and 30 s of clock time.
    session->clock->advance(29s);
    EXPECT_TRUE(history().isTransactionOpen());
    session->clock->advance(1s);
    EXPECT_FALSE(history().isTransactionOpen());
    EXPECT_EQ(history().state().past.size(), past + 1);
    // Recording goes on normally once the gesture was closed.
    editor().addSubtitle();
    EXPECT_EQ(history().state().past.size(), past + 2);

    // A new gesture closes one left open; an unchanged one leaves no step.
    editor().beginGesture();
    // The second begin closes the first, which changed nothing and so adds no step; only the shift
    // and end that follow add one, giving past + 3.
    editor().beginGesture();
    editor().shiftEvent(ids[0], ms(500));
    editor().endGesture("timeline");
    EXPECT_EQ(history().state().past.size(), past + 3);
}

namespace {

// One random command with random arguments; ids are drawn from the document.
void randomCommand(EditorController& editor, ManualScheduler& clock, QRandomGenerator& rng)
{
    // A reference into the current document's list, read once before the command runs; someId and
    // case 6 use it before any edit.
    const auto& events = editor.state().document->events;
    // Returns "missing" for an empty document and on one draw in ten, so commands also meet an id
    // the document does not hold.
    auto someId = [&]() -> QString {
        if (events.isEmpty() || rng.bounded(10) == 0) {
            return QStringLiteral("missing");
        }
        return events[rng.bounded(static_cast<int>(events.size()))]->id;
    };
    // Twenty cases, 0 to 19, drawn evenly; undo and redo are among them, so sequences mix edits
    // with history moves.
    switch (rng.bounded(20)) {
    case 0:
        editor.addSubtitle();
        break;
    case 1:
        editor.select(someId(), rng.bounded(2) == 0);
        break;
    case 2:
        editor.deleteSelected();
        break;
    case 3:
        editor.duplicateSelected();
        break;
    case 4:
        // Playhead anywhere in 0 to 11999 ms, so the split point may fall inside, before or after
        // the selected lines.
        editor.setPlayhead(ms(rng.bounded(12000)));
        editor.splitSelectedAtPlayhead();
        break;
    case 5:
        editor.shiftSelected(ms(rng.bounded(-4000, 4000)));
        break;
    case 6: {
        const QString id = someId();
        AssEvent::Changes c;
        c.text = QStringLiteral("typed %1").arg(rng.bounded(1000));
        // Only an id found in the document is edited; "missing" leads to no call.
        for (const auto& e : events) {
            if (e->id == id) {
                editor.updateEvent(id, e->copyWith(c));
                break;
            }
        }
        break;
    }
    case 7:
        editor.setSelectedEdgeToPlayhead(rng.bounded(2) ? SubtitleEdge::start : SubtitleEdge::end);
        break;
    case 8:
        // Both indices are 0 to 7, whatever the number of lines, so positions past the end are
        // tried as well.
        editor.reorderEvents(rng.bounded(8), rng.bounded(8));
        break;
    case 9:
        editor.setStyleOfSelected(rng.bounded(2) ? "Default" : "Sign");
        break;
    case 10:
        editor.setLinePropertyOfSelected(LineProperty::fontSize, double(rng.bounded(10, 90)));
        break;
    case 11:
        editor.setTransitionOfSelected(rng.bounded(100, 2000), TransitionPreset(rng.bounded(14)),
                                       rng.bounded(100, 2000), TransitionPreset(rng.bounded(10)));
        break;
    case 12: {
        AssStyle::Changes c;
        c.outline = rng.bounded(8);
        editor.updateStyle("Default", editor.state().document->styles.value("Default")->copyWith(c));
        break;
    }
    // A gesture of one to five shifts of −500 to 499 ms, possibly on "missing"; it is always
    // ended, so no gesture is left open.
    case 13: {
        editor.beginGesture();
        const int steps = rng.bounded(1, 6);
        const QString id = someId();
        for (int i = 0; i < steps; ++i) {
            editor.shiftEvent(id, ms(rng.bounded(-500, 500)));
        }
        editor.endGesture("timeline");
        break;
    }
    case 14:
        editor.selectAll();
        break;
    case 15:
        // 50 to 399 ms: sometimes ends a pending text debounce, sometimes not.
        clock.advance(std::chrono::milliseconds(rng.bounded(50, 400)));
        break;
    case 16:
        editor.setVideoPath(QStringLiteral("/v/%1.mp4").arg(rng.bounded(3)));
        break;
    case 17:
        editor.clearAll();
        break;
    case 18:
        editor.undo();
        break;
    case 19:
        editor.redo();
        break;
    }
}

} // namespace

TEST_F(EditorTest, RandomCommandSequencesUndoToTheStartAndRedoToTheEnd)
{
    // A fixed seed makes every run draw the same sequences.
    QRandomGenerator rng(20261215);
    for (int round = 0; round < 60; ++round) {
        QList<std::tuple<int, int, QString>> lines;
        // Zero to six lines, each starting in 0 to 8999 ms and lasting 100 to 2999 ms.
        const int count = rng.bounded(0, 7);
        for (int i = 0; i < count; ++i) {
            const int start = rng.bounded(0, 9000);
            lines.append({start, start + rng.bounded(100, 3000), QStringLiteral("line %1").arg(i)});
        }
        loadLines(lines);
        // Records the loaded document and the current video as the starting point of the history,
        // so undoing everything must return to start.
        history().pushInitial(*state().document, {}, state().videoPath);
        const AssDocumentPtr start = state().document;

        // Fewer recorded steps than the history keeps.
        const int commands = rng.bounded(1, 40);
        for (int i = 0; i < commands; ++i) {
            randomCommand(editor(), *session->clock, rng);
        }
        // A text edit becomes undoable once its debounce is over; a redo list left by
        // trailing undos is part of where the sequence got to.
        session->clock->advance(300ms);
        while (history().canRedo()) {
            editor().redo();
        }
        const AssDocumentPtr end = state().document;
        ASSERT_FALSE(history().isTransactionOpen());

        int undos = 0;
        while (history().canUndo()) {
            editor().undo();
            // At most 39 commands were run, so 60 undos can only be reached if undo stops making
            // progress.
            ASSERT_LT(++undos, 60);
        }
        // Compares content rather than pointers.
        ASSERT_TRUE(state().document->sameContent(*start)) << "round " << round;
        while (history().canRedo()) {
            editor().redo();
        }
        ASSERT_TRUE(state().document->sameContent(*end)) << "round " << round;
    }
}

// A status message is about what came before: the next edit clears it. A message the
// controller made says itself again when the language changes; one given as text stays.
TEST_F(EditorTest, StatusMessagesClearOnTheNextEditAndFollowTheLanguage)
{
    // Setting the localizations provider in the scope is how the language changes while the
    // controller runs.
    const auto speak = [this](const char* tag) {
        session->scope.set<std::shared_ptr<const AppLocalizations>>(
            appLocalizationsProvider, lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(tag))));
    };
    const auto german = lookupAppLocalizations(AppLocale::fromTag(QStringLiteral("de")));
    const QStringList ids = loadLines({{0, 1000, "a"}, {2000, 3000, "b"}});
    editor().select(ids[0]);
    editor().deleteSelected();
    editor().undo();
    EXPECT_EQ(state().statusMessage, QStringLiteral("Undone"));
    speak("de");
    EXPECT_EQ(state().statusMessage, german->undone());
    // The German text must differ from the English one, or the checks above and below would prove
    // nothing.
    ASSERT_NE(german->undone(), QStringLiteral("Undone"));
    speak("en");
    EXPECT_EQ(state().statusMessage, QStringLiteral("Undone"));

    // Each kind of edit ends the message.
    const std::pair<const char*, std::function<void(const QString&)>> edits[] =
        {
            {"add", [this](const QString&) { editor().addSubtitle(); }},
            {"shift", [this](const QString&) { editor().shiftSelected(ms(500)); }},
            {"text",
             [this](const QString& id) {
        AssEvent::Changes c;
        c.text = QStringLiteral("typed");
        editor().updateEvent(id, editor().eventById(id)->copyWith(c));
             }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        // Each kind starts over: a fresh document, then a shift and its undo to put "Undone" in
        // the status.
        const QStringList lines = loadLines({{0, 1000, "a"}});
        editor().select(lines[0]);
        editor().shiftSelected(ms(100));
        editor().undo();
        ASSERT_EQ(state().statusMessage, QStringLiteral("Undone"));
        edit(lines[0]);
        EXPECT_EQ(state().statusMessage, std::nullopt);
    }

    // Text given to setStatus stays as it is when the language changes; a later undo replaces it
    // with the controller's own message, now in German.
    editor().setStatus(QStringLiteral("given as text"));
    speak("de");
    EXPECT_EQ(state().statusMessage, QStringLiteral("given as text"));
    editor().undo();
    EXPECT_EQ(state().statusMessage, german->undone());
}
