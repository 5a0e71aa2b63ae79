// The editing commands: selection, lines, styles, overrides, transitions.
#include "editor_fixture.h"

#include "ass/transition_engine.h"

using namespace lirenna;
using namespace lirenna::test;

namespace {

// ms and us both yield a Duration, so tables can state inputs in milliseconds or in microseconds.
Duration ms(qint64 v)
{
    return std::chrono::milliseconds(v);
}

Duration us(qint64 v)
{
    return std::chrono::microseconds(v);
}

} // namespace

TEST(EditorHelpers, SnapAndRoundTables)
{
    // _snap goes to the nearest 100 ms, with halves rounded away from zero. For example 149 gives
    // 100, 150 gives 200, −50 gives −100, −49 gives 0, and 149,999 µs gives 100.
    const QList<std::pair<Duration, qint64>> snaps{
        {ms(149), 100},   {ms(150), 200}, {ms(-50), -100}, {ms(49), 0},        {ms(-49), 0},
        {ms(-150), -200}, {ms(40), 0},    {ms(60), 100},   {us(149'999), 100}, {us(-3'000'000), -3000},
    };
    for (const auto& [in, out] : snaps) {
        EXPECT_EQ(EditorController::_snap(in), ms(out)) << in.count();
    }
    // _roundTo10ms does the same at 10 ms. For example 1204 gives 1200, 1205 gives 1210, 1204.999
    // gives 1200, −5 gives −10 and −4.999 gives 0.
    const QList<std::pair<Duration, qint64>> rounds{
        {us(1'204'000), 1200}, {us(1'205'000), 1210}, {us(1'204'999), 1200}, {us(-5'000), -10}, {us(-4'999), 0},
    };
    for (const auto& [in, out] : rounds) {
        EXPECT_EQ(EditorController::_roundTo10ms(in), ms(out)) << in.count();
    }
}

// For a line from 1000 to 3000, the rounded playhead must lie at least 200 ms from each end, so
// between 1200 and 2800 inclusive. 1150 and 2810 are too close to an end, 1204 ms rounds to 1200
// and passes, and 500 and 4000 lie outside the line.
TEST(EditorHelpers, SplitPointKeeps200MsFromBothEnds)
{
    const AssEventPtr line = AssEvent::make("a", ms(1000), ms(3000), "x");
    const QList<std::pair<Duration, std::optional<qint64>>> cases{
        {ms(1150), std::nullopt}, {us(1'204'000), 1200},   {ms(1200), 1200},         {ms(2800), 2800},
        {ms(2810), std::nullopt}, {ms(500), std::nullopt}, {ms(4000), std::nullopt},
    };
    for (const auto& [playhead, expected] : cases) {
        const auto got = EditorController::splitPoint(*line, playhead);
        ASSERT_EQ(got.has_value(), expected.has_value()) << playhead.count();
        if (expected) {
            EXPECT_EQ(*got, ms(*expected));
        }
    }
}

// The line names a style that does not exist, so Default with font size 99 is used; with no
// Default either, a fresh AssStyle with font size 48 comes back.
TEST(EditorHelpers, StyleOfFallsBackToDefaultThenToAFreshStyle)
{
    auto document = AssDocument::empty();
    AssStyle::Changes big;
    big.fontSize = 99;
    document->styles.insert("Default", AssStyle().copyWith(big));
    const AssEventPtr missing = AssEvent::make("a", ms(0), ms(1), "x", "Nope");
    EXPECT_EQ(EditorController::_styleOf(*document, *missing)->fontSize, 99);
    document->styles.remove("Default");
    EXPECT_EQ(EditorController::_styleOf(*document, *missing)->fontSize, 48);
}

// With the playhead at 0 the new line runs from 0 to 2000 and sorts before the existing line at
// 5000.
TEST_F(EditorTest, AddSubtitleAtTheStartIsTwoSecondsLongAndSelectedAlone)
{
    loadLines({{5000, 6000, "later"}});
    editor().setPlayhead(ms(0));
    editor().addSubtitle();
    EXPECT_EQ(timesMs().first(), (std::pair<qint64, qint64>{0, 2000}));
    EXPECT_EQ(texts().first(), "New subtitle");
    EXPECT_EQ(state().selectedIds, QStringList{state().document->events.first()->id});
    EXPECT_EQ(history().state().present.label, "add");
}

// The selected block spans 1000 to 6000, so each copy moves by the block's 5000 ms length: a goes
// to 6000–7000 and b to 10000–11000. The unselected line keeps its place, and the selection passes
// to the two copies.
TEST_F(EditorTest, DuplicatePlacesCopiesRightAfterTheBlock)
{
    const QStringList ids = loadLines({{1000, 2000, "a"}, {3000, 4000, "unselected"}, {5000, 6000, "b"}});
    editor().select(ids[0]);
    editor().addToSelection(ids[2]);
    editor().duplicateSelected();
    EXPECT_EQ(
        timesMs(),
        (QList<std::pair<qint64, qint64>>{{1000, 2000}, {3000, 4000}, {5000, 6000}, {6000, 7000}, {10000, 11000}}));
    EXPECT_EQ(texts().mid(3), (QStringList{"a", "b"}));
    EXPECT_EQ(state().selectedIds.size(), 2);
    EXPECT_FALSE(state().selectedIds.contains(ids[0]));
}

TEST_F(EditorTest, SplitNeedsRoomOnBothSidesAndSelectsTheSecondPart)
{
    const QStringList ids = loadLines({{1000, 3000, "line"}, {5000, 6000, "next"}});
    editor().select(ids[0]);
    // 1150 is only 150 ms after the start, so the split is refused; 1204 ms then rounds to 1200.
    editor().setPlayhead(ms(1150));
    EXPECT_FALSE(editor().splitSelectedAtPlayhead());
    editor().setPlayhead(us(1'204'000));
    ASSERT_TRUE(editor().splitSelectedAtPlayhead());
    EXPECT_EQ(timesMs(), (QList<std::pair<qint64, qint64>>{{1000, 1200}, {1200, 3000}, {5000, 6000}}));
    // The original id stays on the first part; the second part is new and becomes the only
    // selection.
    EXPECT_EQ(state().document->events[0]->id, ids[0]);
    EXPECT_EQ(state().selectedIds, QStringList{state().document->events[1]->id});
    editor().addToSelection(ids[1]);
    EXPECT_FALSE(editor().splitSelectedAtPlayhead()); // two selected
}

// The fade entry stays on the first part, the slide exit goes to the second, and neither part's
// text changes.
TEST_F(EditorTest, SplitKeepsTheEntryOnTheFirstPartAndTheExitOnTheSecond)
{
    const QStringList ids = loadLines({{1000, 3000, "line"}});
    editor().select(ids[0]);
    editor().setTransitionOfSelected(300, TransitionPreset::fade, 200, TransitionPreset::slideLeft);
    editor().setPlayhead(ms(2000));
    ASSERT_TRUE(editor().splitSelectedAtPlayhead());
    const auto first = TransitionEngine::parse(texts()[0]);
    const auto second = TransitionEngine::parse(texts()[1]);
    ASSERT_TRUE(first.spec && second.spec);
    EXPECT_EQ(first.spec->inPreset, TransitionPreset::fade);
    EXPECT_EQ(first.spec->outPreset, TransitionPreset::none);
    EXPECT_EQ(second.spec->inPreset, TransitionPreset::none);
    EXPECT_EQ(second.spec->outPreset, TransitionPreset::slideLeft);
    EXPECT_EQ(first.body, "line");
    EXPECT_EQ(second.body, "line");
}

TEST_F(EditorTest, ShiftSnapsClampsEachLineAtZeroAndKeepsOrder)
{
    const QStringList ids = loadLines({{1000, 2000, "a"}, {5000, 7000, "b"}, {8000, 9000, "c"}});
    editor().selectAll();
    const int before = static_cast<int>(history().state().past.size());
    // 40 ms snaps to 0, so no history step is made.
    editor().shiftSelected(ms(40));
    EXPECT_EQ(history().state().past.size(), before);
    // Each line is clamped on its own and keeps its length. a would go from 1000–2000 to −2000 and
    // stops at 0–1000, while b and c move the full 3000.
    editor().shiftSelected(ms(-3000));
    EXPECT_EQ(timesMs(), (QList<std::pair<qint64, qint64>>{{0, 1000}, {2000, 4000}, {5000, 6000}}));
    // 60 ms snaps to 100.
    editor().shiftSelected(ms(60));
    EXPECT_EQ(timesMs().first(), (std::pair<qint64, qint64>{100, 1100}));
    // c sits at 5100 and would go to −300, so it is clamped to 0–1000 and sorts before a, which
    // starts at 100.
    editor().shiftEvent(ids[2], ms(-5400)); // c goes first
    EXPECT_EQ(state().document->events.first()->id, ids[2]);
    EXPECT_EQ(timesMs().first(), (std::pair<qint64, qint64>{0, 1000}));
}

TEST_F(EditorTest, EdgeToPlayheadRefusesLinesShorterThan200Ms)
{
    const QStringList ids = loadLines({{5000, 8000, "x"}});
    editor().select(ids[0]);
    // At 5100 the line would last 100 ms, so it is refused with a status message; at 5200 it lasts
    // exactly 200 ms and is accepted.
    editor().setPlayhead(ms(5100));
    EXPECT_FALSE(editor().setSelectedEdgeToPlayhead(SubtitleEdge::end));
    EXPECT_EQ(state().statusMessage,
              QStringLiteral("Not changed: the subtitle would be shorter than 200 ms or end before it starts"));
    EXPECT_EQ(timesMs().first(), (std::pair<qint64, qint64>{5000, 8000}));
    editor().setPlayhead(ms(5200));
    EXPECT_TRUE(editor().setSelectedEdgeToPlayhead(SubtitleEdge::end));
    EXPECT_EQ(timesMs().first(), (std::pair<qint64, qint64>{5000, 5200}));
    EXPECT_EQ(history().state().present.label, "edge:end");
    editor().setPlayhead(ms(9000));
    EXPECT_FALSE(editor().setSelectedEdgeToPlayhead(SubtitleEdge::start)); // would end before it starts
    // 4996 ms rounds to 5000, the start the line already has, and the call still succeeds and
    // records an edge:start step.
    editor().setPlayhead(us(4'996'000));
    EXPECT_TRUE(editor().setSelectedEdgeToPlayhead(SubtitleEdge::start));
    EXPECT_EQ(timesMs().first(), (std::pair<qint64, qint64>{5000, 5200}));
    EXPECT_EQ(history().state().present.label, "edge:start");
}

TEST_F(EditorTest, ReorderMovesBeforeTheLineThatWasAtTheTarget)
{
    struct Case {
        int from;
        int to;
        QStringList expected;
    };
    // The moved line lands before the line that was at the target index, and a target equal to the
    // count (4) means the end. An equal pair or an index outside the list leaves the order as it
    // was.
    const QList<Case> table{
        {0, 3, {"B", "C", "A", "D"}}, {3, 0, {"D", "A", "B", "C"}}, {1, 4, {"A", "C", "D", "B"}},
        {2, 2, {"A", "B", "C", "D"}}, {5, 0, {"A", "B", "C", "D"}}, {0, -1, {"A", "B", "C", "D"}},
    };
    for (const Case& c : table) {
        // Reloading for each case keeps the cases independent.
        loadLines({{0, 1000, "A"}, {1000, 2000, "B"}, {2000, 3000, "C"}, {3000, 4000, "D"}});
        editor().reorderEvents(c.from, c.to);
        EXPECT_EQ(texts(), c.expected) << c.from << "->" << c.to;
    }
}

TEST_F(EditorTest, SelectionRulesOfTimelineTapsAndMultiSelect)
{
    const QStringList ids = loadLines({{0, 1000, "A"}, {1000, 2000, "B"}, {2000, 3000, "C"}});
    // Without multi-select, a tap on the lone selected block clears it and a tap elsewhere selects
    // that block alone. A long press selects a block alone, or keeps it if it is already the
    // selection.
    editor().tapTimelineBlock(ids[0]);
    EXPECT_EQ(state().selectedIds, QStringList{ids[0]});
    editor().tapTimelineBlock(ids[0]); // the only selected block: deselect
    EXPECT_TRUE(state().selectedIds.isEmpty());
    editor().tapTimelineBlock(ids[0]);
    editor().tapTimelineBlock(ids[1]); // another block: that one alone
    EXPECT_EQ(state().selectedIds, QStringList{ids[1]});
    editor().longPressTimelineBlock(ids[2]); // multi-select off, not selected: select alone
    EXPECT_EQ(state().selectedIds, QStringList{ids[2]});
    editor().longPressTimelineBlock(ids[2]);
    EXPECT_EQ(state().selectedIds, QStringList{ids[2]});

    // With multi-select on, taps and long presses append to the selection, and a tap on a selected
    // block removes it. Turning multi-select off keeps only the last id in the list.
    editor().setTimelineMultiSelect(true);
    editor().tapTimelineBlock(ids[0]);
    editor().longPressTimelineBlock(ids[1]);
    EXPECT_EQ(state().selectedIds, (QStringList{ids[2], ids[0], ids[1]}));
    editor().tapTimelineBlock(ids[0]);
    EXPECT_EQ(state().selectedIds, (QStringList{ids[2], ids[1]}));
    editor().setTimelineMultiSelect(false);
    EXPECT_EQ(state().selectedIds, QStringList{ids[1]});
    // selectAll and clearSelection return the new state, and selectAll lists ids in document
    // order.
    EXPECT_EQ(editor().selectAll().selectedIds, ids);
    EXPECT_TRUE(editor().clearSelection().selectedIds.isEmpty());
}

TEST_F(EditorTest, DeleteAndClearAll)
{
    const QStringList ids = loadLines({{0, 1000, "A"}, {1000, 2000, "B"}, {2000, 3000, "C"}});
    // Deleting with nothing selected changes nothing; deleting selected lines also clears the
    // selection.
    editor().deleteSelected(); // nothing selected
    EXPECT_EQ(texts().size(), 3);
    editor().select(ids[0]);
    editor().addToSelection(ids[2]);
    editor().deleteSelected();
    EXPECT_EQ(texts(), QStringList{"B"});
    EXPECT_TRUE(state().selectedIds.isEmpty());
    editor().setVideoPath("/v/clip.mp4");
    // clearAll empties the lines but keeps a Default style, language en and the video path.
    editor().clearAll();
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_TRUE(state().document->styles.contains("Default"));
    EXPECT_EQ(state().document->scriptInfo->language, "en");
    EXPECT_EQ(state().videoPath, QStringLiteral("/v/clip.mp4"));
}

// Deleting a few lines of a long document keeps the other runs of lines shared with
// the document before (what history, backup and views compare); deleting many at once
// removes exactly the selected lines too.
TEST_F(EditorTest, DeleteKeepsTheUntouchedRunsShared)
{
    QList<std::tuple<int, int, QString>> lines;
    for (int i = 0; i < 1000; ++i) {
        lines.append({i * 1000, i * 1000 + 900, QString::number(i)});
    }
    const QStringList ids = loadLines(lines);
    const AssDocumentPtr before = state().document;
    editor().setSelection({ids[10], ids[500]});
    editor().deleteSelected();
    // Runs are compared by their data pointers, so a run reused from the earlier document has the
    // same address.
    QSet<const void*> runsBefore;
    before->events.forEachChunk([&](const QList<AssEventPtr>& run) { runsBefore.insert(run.constData()); });
    int shared = 0;
    int runs = 0;
    state().document->events.forEachChunk([&](const QList<AssEventPtr>& run) {
        ++runs;
        shared += runsBefore.contains(run.constData()) ? 1 : 0;
    });
    EXPECT_EQ(shared, runs - 2);
    QStringList want;
    for (int i = 0; i < 1000; ++i) {
        if (i != 10 && i != 500) {
            want << QString::number(i);
        }
    }
    EXPECT_EQ(texts(), want);

    QStringList many;
    // Positions 0, 3, …, 996 of the current document give 333 lines. want already matches the
    // document index for index, so blanking the same indices and then removing the blanks gives
    // the expected texts.
    for (int i = 0; i < 998; i += 3) {
        many << state().document->events.at(i)->id;
        want[i] = QString();
    }
    want.removeAll(QString());
    editor().setSelection(many);
    editor().deleteSelected();
    EXPECT_EQ(texts(), want);
}

TEST_F(EditorTest, AssigningANewStyleAddsItOnce)
{
    const QStringList ids = loadLines({{0, 1000, "A"}, {1000, 2000, "B"}, {2000, 3000, "C"}});
    editor().selectAll();
    // Karaoke is added once after Default with a default AssStyle's values, such as font Arial,
    // and every selected line moves to it.
    editor().setStyleOfSelected("Karaoke");
    EXPECT_EQ(state().document->styles.keys(), (QStringList{"Default", "Karaoke"}));
    EXPECT_EQ(state().document->styles.value("Karaoke")->fontName, "Arial");
    for (const auto& e : state().document->events) {
        EXPECT_EQ(e->style, "Karaoke");
    }
    EXPECT_EQ(history().state().present.label, "style:assign:Karaoke");
}

TEST_F(EditorTest, ChangingAStyleRegeneratesTransitionsOfItsLinesAndOfLinesWithAMissingStyle)
{
    // Transition tags depend on the line's style, so changing Default's vertical margin rewrites
    // the line on Default and the orphan on the missing style, but not the line on Other.
    const QStringList ids = loadLines({{0, 2000, "own"}, {3000, 5000, "orphan"}, {6000, 8000, "other"}});
    editor().selectAll();
    editor().setTransitionOfSelected(400, TransitionPreset::slideUp, std::nullopt, std::nullopt);
    // The orphan's style does not exist, so it falls back to Default; "other" uses its own style.
    auto document = state().document->copyWith();
    AssEvent::Changes orphan;
    orphan.style = "Missing";
    document->events[1] = document->events[1]->copyWith(orphan);
    AssStyleMap styles = document->styles;
    styles.insert("Other", std::make_shared<AssStyle>());
    AssEvent::Changes other;
    other.style = "Other";
    document->events[2] = document->events[2]->copyWith(other);
    // Keeps the edited events and swaps in the style map with Other added.
    document = document->copyWith(std::nullopt, styles);
    editor().loadDocument(document);
    const QStringList before = texts();

    AssStyle::Changes moved;
    moved.marginV = 300;
    editor().updateStyle("Default", state().document->styles.value("Default")->copyWith(moved));
    const QStringList after = texts();
    EXPECT_NE(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
    // Once the transition is stripped, the orphan's text is still just its body.
    EXPECT_EQ(TransitionEngine::strip(after[1]), "orphan");
    EXPECT_EQ(history().state().present.label, "style:Default");
}

TEST_F(EditorTest, LinePropertiesChangeOnlyLinesThatDifferAfterwards)
{
    const QStringList ids = loadLines({{0, 1000, "{\\b1}bold already"}, {1000, 2000, "plain"}});
    editor().selectAll();
    const int before = static_cast<int>(history().state().past.size());
    // The already bold line is left byte for byte; only the plain line gains a tag before its
    // text, in one step labelled line:bold.
    editor().setLinePropertyOfSelected(LineProperty::bold, true);
    EXPECT_EQ(texts()[0], "{\\b1}bold already");
    EXPECT_NE(texts()[1], "plain");
    EXPECT_TRUE(texts()[1].endsWith("plain"));
    EXPECT_EQ(history().state().present.label, "line:bold");
    EXPECT_EQ(history().state().past.size(), before + 1);
    editor().setLinePropertyOfSelected(LineProperty::bold, true); // nothing differs now: no step
    EXPECT_EQ(history().state().past.size(), before + 1);
}

TEST_F(EditorTest, UpdateEventResortsOnlyWhenTheStartChanges)
{
    const QStringList ids = loadLines({{0, 1000, "A"}, {1000, 2000, "B"}});
    AssEvent::Changes text;
    text.text = "A2";
    // A text-only change keeps the order; moving A's start to 1500, after B's 1000, sorts it
    // behind B.
    editor().updateEvent(ids[0], state().document->events[0]->copyWith(text));
    EXPECT_EQ(texts(), (QStringList{"A2", "B"}));
    AssEvent::Changes later;
    later.start = ms(1500);
    later.end = ms(2500);
    editor().updateEvent(ids[0], state().document->events[0]->copyWith(later));
    EXPECT_EQ(texts(), (QStringList{"B", "A2"}));
    const AssDocumentPtr unchanged = state().document;
    // An unknown id leaves the very same document pointer, so no new state is made.
    editor().updateEvent("no-such-id", AssEvent::make("x", ms(0), ms(1), "x"));
    EXPECT_EQ(state().document, unchanged);
}

TEST_F(EditorTest, StyleAndLineValuesStayInsideTheirRanges)
{
    // Values are clamped per property, and the outline limit depends on whether the line's style
    // draws an opaque box.
    auto document = AssDocument::empty();
    auto boxed = std::make_shared<AssStyle>(*document->styles.value(QStringLiteral("Default")));
    boxed->name = QStringLiteral("Box");
    boxed->borderStyle = BorderStyle::opaqueBox;
    const AssStylePtr box = boxed;
    document->styles.insert(QStringLiteral("Box"), box);
    const QString plain = newEventId();
    const QString inBox = newEventId();
    document->events.append(AssEvent::make(plain, ms(0), ms(1000), QStringLiteral("plain")));
    document->events.append(AssEvent::make(inBox, ms(1000), ms(2000), QStringLiteral("boxed"), QStringLiteral("Box")));
    editor().loadDocument(document);
    editor().selectAll();

    const auto effective = [&](const QString& id) {
        const AssEvent& e = *state().document->events[id == plain ? 0 : 1];
        return LineOverrides::effective(e, *EditorController::_styleOf(*state().document, e));
    };
    // The outline is the box padding on a line whose style draws a box.
    editor().setLinePropertyOfSelected(LineProperty::outline, 15.0);
    EXPECT_EQ(effective(plain)->outline, 10.0);
    EXPECT_EQ(effective(inBox)->outline, 15.0);
    // Each case gives the value set and the clamped value read back: font size 500 becomes 120 and
    // 4 becomes 12, angle −400 becomes −180, spacing 31.5 becomes 30 and alignment 12 becomes 9.
    const std::tuple<LineProperty, LineValue, double> lineCases[] = {
        {LineProperty::fontSize, 500.0, 120.0}, {LineProperty::fontSize, 4, 12.0},
        {LineProperty::angle, -400.0, -180.0},  {LineProperty::spacing, 31.5, 30.0},
        {LineProperty::alignment, 12, 9},
    };
    for (const auto& [property, value, expected] : lineCases) {
        editor().setLinePropertyOfSelected(property, value);
        const LineValue got = LineOverrides::valueOf(*effective(plain), property);
        // LineValue holds either an int or a double, and both are compared as double.
        const double n = std::holds_alternative<int>(got) ? std::get<int>(got) : std::get<double>(got);
        EXPECT_EQ(n, expected) << EditorController::linePropertyName(property).toStdString();
    }

    // Style properties have their own limits: a box style's outline 25 becomes 20, scaleX 5
    // becomes 10 and marginV −5 becomes 0.
    editor().setStyleProperty(*box, LineProperty::outline, 25.0);
    EXPECT_EQ(state().document->styles.value(QStringLiteral("Box"))->outline, 20.0);
    editor().setStyleProperty(*state().document->styles.value(QStringLiteral("Default")), LineProperty::scaleX, 5.0);
    EXPECT_EQ(state().document->styles.value(QStringLiteral("Default"))->scaleX, 10.0);
    editor().setStyleProperty(*state().document->styles.value(QStringLiteral("Default")), LineProperty::marginV, -5);
    EXPECT_EQ(state().document->styles.value(QStringLiteral("Default"))->marginV, 0);
    EXPECT_EQ(history().state().present.label, QStringLiteral("style:Default"));
}
