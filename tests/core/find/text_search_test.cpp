// Finding and replacing in a line's ASS text: the visible text only (override blocks
// skipped, "\N" as a newline) unless in tags, case, whole words, regular expressions.
#include "find/find_results.h"
#include "find/text_search.h"

#include <gtest/gtest.h>

#include <ostream>

#include "qt_printers.h"

namespace lirenna {
namespace {

// Only the pattern is set. The caseSensitive case shows the defaults match case-insensitively in
// the visible text alone.
SearchOptions plain(const QString& pattern)
{
    SearchOptions o;
    o.pattern = pattern;
    return o;
}

// Works on a copy, so setters combine by nesting calls, such as with(with(plain(p), regex),
// wholeWord).
SearchOptions with(SearchOptions o, void (*set)(SearchOptions&))
{
    set(o);
    return o;
}

struct ReplaceCase {
    const char* name;
    SearchOptions options;
    QString text;
    QString replacement;
    QString expected;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReplaceTable : public ::testing::TestWithParam<ReplaceCase> { };

TEST_P(ReplaceTable, ReplacesEveryMatchAndKeepsBlocksWhole)
{
    const ReplaceCase& c = GetParam();
    const TextSearch search(c.options);
    ASSERT_TRUE(search.isValid()) << search.errorMessage().toStdString();
    EXPECT_EQ(search.replaced(c.text, c.replacement), c.expected);
}

// Captureless lambdas, so they convert to the function pointer that with takes.
const auto inTags = [](SearchOptions& o) { o.inTags = true; };
const auto caseSensitive = [](SearchOptions& o) { o.caseSensitive = true; };
const auto wholeWord = [](SearchOptions& o) { o.wholeWord = true; };
const auto regex = [](SearchOptions& o) { o.regularExpression = true; };

// "\N" and "\n" each count as one newline in visible text, while the "N" of "\N" is never text. A
// lone "{" is plain text. Whole words treat "_" as a word letter but "." as a break, and read
// "cat{\b0}s" as "cats". In replacements "$2 $1" insert groups and "$$" gives "$". In the last
// case only the text's "\h" is removed, never the block's "\i1".
INSTANTIATE_TEST_SUITE_P(
    Texts, ReplaceTable,
    ::testing::Values(
        ReplaceCase{"plain", plain("cat"), "a cat, a Cat", "dog", "a dog, a dog"},
        ReplaceCase{"caseSensitive", with(plain("cat"), caseSensitive), "a cat, a Cat", "dog", "a dog, a Cat"},
        // The "b" of "\b1" and the "i" of "\i1" are not text.
        ReplaceCase{"tagsUntouched", plain("b"), "{\\b1}bob{\\b0}", "p", "{\\b1}pop{\\b0}"},
        ReplaceCase{"tagsAskedFor", with(plain("b1"), inTags), "{\\b1}b1", "b0", "{\\b0}b0"},
        // A match across a block keeps the block after the new text.
        ReplaceCase{"acrossBlock", plain("hello"), "hel{\\i1}lo world", "bye", "bye{\\i1} world"},
        ReplaceCase{"newlineIsOneCharacter", plain("a\nb"), "a\\Nb a\\nb", "ab", "ab ab"},
        ReplaceCase{"newlineNotText", with(plain("N"), caseSensitive), "one\\Ntwo No", "X", "one\\Ntwo Xo"},
        ReplaceCase{"unclosedBraceIsText", plain("{x"), "a {x", "y", "a y"},
        ReplaceCase{"wholeWord", with(plain("cat"), wholeWord), "cat cats scat cat_ cat.", "dog",
                    "dog cats scat cat_ dog."},
        ReplaceCase{"wholeWordAcrossBlock", with(plain("cat"), wholeWord), "{\\b1}cat{\\b0}s cat", "dog",
                    "{\\b1}cat{\\b0}s dog"},
        ReplaceCase{"arabic", plain(QString::fromUtf8("كتاب")), QString::fromUtf8("{\\fs20}كتاب جديد\\Nكتابي"),
                    QString::fromUtf8("قلم"), QString::fromUtf8("{\\fs20}قلم جديد\\Nقلمي")},
        ReplaceCase{"arabicWholeWord", with(plain(QString::fromUtf8("كتاب")), wholeWord),
                    QString::fromUtf8("كتاب كتابي"), QString::fromUtf8("قلم"), QString::fromUtf8("قلم كتابي")},
        // Plain text keeps a letter with its marks: "e" is not inside a decomposed "é".
        ReplaceCase{"combiningMarkKept", plain("e"), QString::fromUtf8("e\u0301te"), "a",
                    QString::fromUtf8("e\u0301ta")},
        ReplaceCase{"decomposedWordFound", with(plain(QString::fromUtf8("e\u0301t")), wholeWord),
                    QString::fromUtf8("e\u0301te\u0301 e\u0301t"), "x", QString::fromUtf8("e\u0301te\u0301 x")},
        // A regular expression may take the marks alone (Arabic vowel signs out).
        ReplaceCase{"regexMarksOut", with(plain("\\p{Mn}"), regex), QString::fromUtf8("كَتَبَ"), "",
                    QString::fromUtf8("كتب")},
        ReplaceCase{"regexCaptures", with(plain("(\\w+) (\\w+)"), regex), "{\\an8}Hello World", "$2 $1 $$",
                    "{\\an8}World Hello $"},
        ReplaceCase{"regexNeverInsideBlock", with(plain("\\\\\\w"), regex), "{\\i1}a\\hb", "", "{\\i1}ab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextSearch, ShownRangesFollowTheListsPlainText)
{
    const QString text = QStringLiteral("{\\b1}one{\\b0}\\Ntwo one");
    const TextSearch search(plain("one"));
    const QList<TextMatch> matches = search.matchesIn(text);
    ASSERT_EQ(matches.size(), 2);
    // Raw offsets index the ASS text: "one" starts at 5, right after "{\b1}". Shown offsets index
    // the visible "one\ntwo one", where the second "one" starts at 8.
    EXPECT_EQ(matches[0].raw, (TextRange{5, 3}));
    EXPECT_EQ(matches[0].shown, (TextRange{0, 3}));
    EXPECT_EQ(matches[1].shown, (TextRange{8, 3})); // "one\ntwo one"
    // In tags, a match inside a block shows nowhere.
    const TextSearch tags(with(plain("b1"), inTags));
    ASSERT_EQ(tags.matchesIn(text).size(), 1);
    // An in-tags match inside a block has nowhere to show, so its shown range is empty.
    EXPECT_EQ(tags.matchesIn(text)[0].shown.length, 0);
}

TEST(TextSearch, ReplacesOnlyTheChosenMatch)
{
    const TextSearch search(plain("a"));
    // The index is zero-based over all matches in the line, so 1 replaces only the second "a".
    // Index 5 matches nothing and leaves the text as it was.
    EXPECT_EQ(search.replaced("a{\\b1}a a", "x", 1), "a{\\b1}x a");
    EXPECT_EQ(search.replaced("a a", "x", 5), "a a");
}

TEST(TextSearch, ABadRegularExpressionSaysWhyAndFindsNothing)
{
    const TextSearch search(with(plain("(ab"), regex));
    EXPECT_FALSE(search.isValid());
    EXPECT_FALSE(search.errorMessage().isEmpty());
    // The offset is 3, the pattern's full length, where the unclosed group runs out.
    EXPECT_EQ(search.errorOffset(), 3);
    EXPECT_TRUE(search.matchesIn("(ab").isEmpty());
    EXPECT_EQ(search.replaced("(ab", "x"), "(ab");
    // The same text as plain text is fine.
    EXPECT_TRUE(TextSearch(plain("(ab")).isValid());
    // An empty pattern is invalid even as plain text.
    EXPECT_FALSE(TextSearch(plain("")).isValid());
}

// Line ids are the index as text, and line i runs from i to i plus 1 seconds.
AssEventList lines(const QStringList& texts)
{
    AssEventList events;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        events.append(
            AssEvent::make(QString::number(i), std::chrono::seconds(i), std::chrono::seconds(i + 1), texts.at(i)));
    }
    return events;
}

TEST(FindResults, StepsThroughMatchesAndGoesRound)
{
    const AssEventList events = lines({"x x", "none", "x", "{x}"});
    const FindResults results(events, TextSearch(plain("x")));
    // The "x" inside "{x}" is in a block, so it does not count: 3 matches. The ordinal is 1-based
    // across all lines, and a line with no match gives 0.
    EXPECT_EQ(results.total(), 3);
    EXPECT_EQ(results.ordinal({"2", 0}), 3);
    EXPECT_EQ(results.ordinal({"1", 0}), 0);

    // Without a position the step starts at the first match. Stepping runs through matches in line
    // order and wraps at both ends.
    auto at = results.step(std::nullopt, 1);
    EXPECT_EQ(at, (FindPosition{"0", 0}));
    at = results.step(at, 1);
    EXPECT_EQ(at, (FindPosition{"0", 1}));
    at = results.step(at, 1);
    EXPECT_EQ(at, (FindPosition{"2", 0}));
    EXPECT_EQ(results.step(at, 1), (FindPosition{"0", 0}));
    EXPECT_EQ(results.step(FindPosition{"0", 0}, -1), (FindPosition{"2", 0}));
    EXPECT_EQ(results.step(FindPosition{"2", 0}, -1), (FindPosition{"0", 1}));
    // Without a position: from the anchor line on (or back).
    EXPECT_EQ(results.step(std::nullopt, 1, 1), (FindPosition{"2", 0}));
    EXPECT_EQ(results.step(std::nullopt, -1, 1), (FindPosition{"0", 1}));
    EXPECT_EQ(results.step(std::nullopt, 1, 3), (FindPosition{"0", 0}));
}

TEST(FindResults, ScopeKeepsToTheGivenLines)
{
    const AssEventList events = lines({"x", "x", "x"});
    // The scope set limits both the result lines and the shown ranges to line "1".
    const FindResults results(events, TextSearch(plain("x")), QSet<QString>{"1"});
    ASSERT_EQ(results.lines().size(), 1);
    EXPECT_EQ(results.lines()[0].id, "1");
    EXPECT_EQ(results.shownRanges().value("1"), (QList<TextRange>{{0, 1}}));
    // With no match anywhere, step gives no position.
    EXPECT_TRUE(FindResults(events, TextSearch(plain("y"))).step(std::nullopt, 1) == std::nullopt);
}

} // namespace
} // namespace lirenna
