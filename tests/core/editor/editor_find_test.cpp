/*
 * Checks find-and-replace through the editor fixture: replaceAll over every line or a given list
 * of ids, replaceMatch on one numbered match, and showLine. pattern() sets only the pattern, and
 * "jon" finding "Jon" shows the remaining options match case-insensitively.
 */
#include "editor_fixture.h"

#include "find/find_results.h"
#include "find/text_search.h"

namespace lirenna::test {
namespace {

SearchOptions pattern(const QString& text)
{
    SearchOptions o;
    o.pattern = text;
    return o;
}

using EditorFindTest = EditorTest;

TEST_F(EditorFindTest, ReplaceAllIsOneStepAndKeepsTags)
{
    // The three matches include one between bold tags and two around a \N; the tags and the break
    // stay, and one undo restores all three.
    loadLines({{0, 1000, "{\\b1}Jon{\\b0} said"}, {2000, 3000, "no match"}, {4000, 5000, "Jon\\NJon"}});
    const qsizetype before = history().state().past.size();
    EXPECT_EQ(editor().replaceAll(TextSearch(pattern("jon")), "John"), 3);
    EXPECT_EQ(texts(), (QStringList{"{\\b1}John{\\b0} said", "no match", "John\\NJohn"}));
    EXPECT_EQ(history().state().present.label, "replace:all");
    EXPECT_EQ(history().state().past.size(), before + 1);
    EXPECT_EQ(state().statusMessage, "Replacements made: 3");

    editor().undo();
    EXPECT_EQ(texts(), (QStringList{"{\\b1}Jon{\\b0} said", "no match", "Jon\\NJon"}));
}

TEST_F(EditorFindTest, ReplaceAllKeepsToTheGivenLinesAndSaysWhenNothingMatched)
{
    const QStringList ids = loadLines({{0, 1000, "a"}, {2000, 3000, "a"}});
    EXPECT_EQ(editor().replaceAll(TextSearch(pattern("a")), "b", QStringList{ids[1]}), 1);
    EXPECT_EQ(texts(), (QStringList{"a", "b"}));

    // With no match the document pointer stays the same, yet the status message still reports 0.
    const auto* document = state().document.get();
    EXPECT_EQ(editor().replaceAll(TextSearch(pattern("zzz")), "b"), 0);
    EXPECT_EQ(state().document.get(), document);
    EXPECT_EQ(state().statusMessage, "Replacements made: 0");
}

TEST_F(EditorFindTest, ReplaceMatchChangesOneMatchAndShowLineMovesThePlayhead)
{
    const QStringList ids = loadLines({{0, 1000, "x x"}, {2000, 3000, "x"}});
    const TextSearch search(pattern("x"));
    EXPECT_TRUE(editor().replaceMatch(search, {ids[0], 1}, "y"));
    EXPECT_EQ(texts(), (QStringList{"x y", "x"}));
    EXPECT_FALSE(editor().replaceMatch(search, {ids[0], 1}, "y"));

    // showLine selects the line alone and moves the playhead to its start.
    editor().showLine(ids[1]);
    EXPECT_EQ(state().selectedIds, QStringList{ids[1]});
    EXPECT_EQ(state().playhead, Duration(std::chrono::milliseconds(2000)));
}

} // namespace
} // namespace lirenna::test
