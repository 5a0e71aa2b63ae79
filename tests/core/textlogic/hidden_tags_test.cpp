/*
 * Tests HiddenTags, which splits raw subtitle text into the visible plain text and the brace
 * blocks, each anchored at a plain offset. Fixed cases pin how text is split, how offsets map
 * between raw and plain text, and where blocks end up after the plain text is edited. A randomized
 * run then checks, over thousands of texts, that of(x) gives back x and that positions stay
 * ordered and in range. It also checks that an edit keeps every block and never puts one inside a
 * surrogate pair.
 */
#include "ass/hidden_tags.h"

#include "text_printers.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace lirenna;

namespace {

// Builds an expected block list from (plain offset, block text) pairs.
QList<HiddenTagBlock> blocks(std::initializer_list<std::pair<qsizetype, const char16_t*>> list)
{
    QList<HiddenTagBlock> out;
    for (const auto& [at, text] : list) {
        out.append({at, QString::fromUtf16(text)});
    }
    return out;
}

// Checks the invariants: positions within the visible text, never decreasing.
void expectValid(const HiddenTags& t)
{
    // Positions start from 0 and may repeat, as when two blocks sit at the same offset.
    qsizetype last = 0;
    for (const auto& b : t.blocks()) {
        EXPECT_GE(b.at, last);
        EXPECT_LE(b.at, t.plain().size());
        last = b.at;
    }
}

} // namespace

TEST(HiddenTags, SplitsRawText)
{
    struct Case {
        const char16_t* raw;
        const char16_t* plain;
        QList<HiddenTagBlock> blocks;
    };
    // A lone { or } stays visible. A block runs from its first { to the first }, so "{a{b}c}"
    // leaves "c}" visible. An empty {} is still a block, and \N stays plain text.
    const Case cases[] = {
        {u"{\\b1}Hello{\\i1} world", u"Hello world", blocks({{0, u"{\\b1}"}, {5, u"{\\i1}"}})},
        {u"{\\b1}{\\i1}x", u"x", blocks({{0, u"{\\b1}"}, {0, u"{\\i1}"}})},
        {u"a{b", u"a{b", {}},
        {u"a}b", u"a}b", {}},
        {u"x{}y", u"xy", blocks({{1, u"{}"}})},
        {u"{a{b}c}", u"c}", blocks({{0, u"{a{b}"}})},
        {u"\\N{\\b1}", u"\\N", blocks({{2, u"{\\b1}"}})},
        {u"", u"", {}},
    };
    for (const auto& c : cases) {
        const QString raw = QString::fromUtf16(c.raw);
        const auto t = HiddenTags::of(raw);
        EXPECT_EQ(t.plain(), QString::fromUtf16(c.plain)) << raw.toStdString();
        EXPECT_EQ(t.blocks(), c.blocks) << raw.toStdString();
        // The raw text is kept exactly, so splitting never loses characters.
        EXPECT_EQ(t.raw(), raw);
    }
}

TEST(HiddenTags, MapsOffsets)
{
    const auto t = HiddenTags::of(QStringLiteral("ab{\\i1}c"));
    // In "ab{\i1}c" the block covers raw 2 to 6, so raw offsets inside it and at its end map to
    // plain 2, and raw 8 maps to 3. Negative offsets clamp to 0. Past the end, the 5 block
    // characters are subtracted, so 50 gives 45.
    const std::pair<qsizetype, qsizetype> toPlain[] = {{0, 0}, {2, 2}, {3, 2},  {6, 2},
                                                       {7, 2}, {8, 3}, {-4, 0}, {50, 45}};
    for (const auto& [raw, plain] : toPlain) {
        EXPECT_EQ(t.plainOffset(raw), plain) << raw;
    }
    // Plain 2 is where the block stands: by default the raw offset lands after it (7), and with
    // false it lands before it (2).
    EXPECT_EQ(t.rawOffset(2), 7);
    EXPECT_EQ(t.rawOffset(2, false), 2);
    EXPECT_EQ(t.rawOffset(1), 1);
    EXPECT_EQ(t.rawOffset(3), 8);

    const auto two = HiddenTags::of(QStringLiteral("{\\b1}{\\i1}x{\\u1}"));
    // The raw length is 16, with x at 10. Both leading blocks sit at plain 0 and the trailing
    // block at plain 1, so each after/before pair differs by the blocks' widths.
    EXPECT_EQ(two.plainOffset(15), 1);
    EXPECT_EQ(two.plainOffset(0), 0);
    EXPECT_EQ(two.rawOffset(0), 10);
    EXPECT_EQ(two.rawOffset(0, false), 0);
    EXPECT_EQ(two.rawOffset(1), 16);
    EXPECT_EQ(two.rawOffset(1, false), 11);
}

TEST(HiddenTags, FollowsEdits)
{
    struct Case {
        const char16_t* raw;
        const char16_t* newPlain;
        qsizetype cursor;
        const char16_t* expected;
    };
    // With the cursor at 1, the new "a" goes before the block; at 3, it goes after. Here -1 ends
    // the same as 3, and 99 lies past the end.
    const Case cases[] = {
        // Typing where a block stands puts the text behind it.
        {u"a{\\b1}b", u"aXb", 2, u"a{\\b1}Xb"},
        {u"ab{\\i1}c", u"ac", 1, u"a{\\i1}c"},
        {u"ab{\\i1}cd", u"ad", 1, u"a{\\i1}d"},
        {u"{\\b1}ab{\\i1}cd{\\u1}", u"", 0, u"{\\b1}{\\i1}{\\u1}"},
        // The cursor places an insertion among repeated letters.
        {u"a{\\x}a", u"aaa", 1, u"aa{\\x}a"},
        {u"a{\\x}a", u"aaa", 3, u"a{\\x}aa"},
        {u"a{\\x}a", u"aaa", -1, u"a{\\x}aa"},
        {u"ab{\\x}", u"abc", 99, u"ab{\\x}c"},
        // Surrogate pairs are never cut: 😀😁 with a block between, the first deleted.
        {u"\U0001F600{\\b1}\U0001F601", u"\U0001F601", -1, u"{\\b1}\U0001F601"},
        {u"\U0001F600{\\b1}\U0001F601", u"\U0001F601", 0, u"{\\b1}\U0001F601"},
        // Replacing one emoji by another that shares its high half.
        {u"x\U0001F600{\\b1}", u"x\U0001F601", 3, u"x\U0001F601{\\b1}"},
        {u"{\\b1}\U0001F600", u"\U0001F601\U0001F600", 2, u"{\\b1}\U0001F601\U0001F600"},
    };
    for (const auto& c : cases) {
        const auto before = HiddenTags::of(QString::fromUtf16(c.raw));
        const auto after = before.edit(QString::fromUtf16(c.newPlain), c.cursor);
        SCOPED_TRACE(QString::fromUtf16(c.raw).toStdString());
        EXPECT_EQ(after.raw(), QString::fromUtf16(c.expected));
        EXPECT_EQ(after.plain(), QString::fromUtf16(c.newPlain));
        expectValid(after);
    }
}

// Over random texts and edits: of(x).raw == x, invariants hold, no block is lost,
// and no block lands inside a surrogate pair.
TEST(HiddenTags, PropertiesOverGeneratedEdits)
{
    // A fixed seed makes any failing case repeat.
    QRandomGenerator rng(7);
    // Braces and backslashes form blocks; the two emoji are surrogate pairs and é is a single
    // unit.
    const QString alphabet = QStringLiteral("ab{}\\ ") + QString::fromUtf8("😀😁é");
    auto randomText = [&](int maxLen) {
        QString s;
        const int len = static_cast<int>(rng.bounded(maxLen));
        for (int i = 0; i < len; ++i) {
            const int k = static_cast<int>(rng.bounded(alphabet.size()));
            // Picking either half of a pair takes the whole pair, so the raw text never holds a
            // lone surrogate.
            if (alphabet[k].isHighSurrogate()) {
                s += alphabet.mid(k, 2);
            } else if (alphabet[k].isLowSurrogate()) {
                s += alphabet.mid(k - 1, 2);
            } else {
                s += alphabet[k];
            }
        }
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        const QString raw = randomText(14);
        const auto t = HiddenTags::of(raw);
        ASSERT_EQ(t.raw(), raw);
        expectValid(t);
        QString edited;
        for (QChar c : randomText(10)) {
            // Braces are dropped from the inserted text, so the edit can't form new blocks and the
            // block count can be compared exactly.
            if (c != u'{' && c != u'}') {
                edited += c;
            }
        }
        // Edit: replace a random stretch of whole code points.
        QString plain = t.plain();
        // from lies in [0, size] and to lies in [from, size], so both empty and whole-text
        // stretches occur.
        qsizetype from = rng.bounded(plain.size() + 1);
        qsizetype to = from + rng.bounded(plain.size() - from + 1);
        // Widens the stretch to whole code points: a start on a low half steps back to its high
        // half, and an end on a low half steps past it. In a plain "😀", a start of 1 becomes 0.
        if (from > 0 && from < plain.size() && plain[from].isLowSurrogate()) {
            --from;
        }
        if (to > 0 && to < plain.size() && plain[to].isLowSurrogate()) {
            ++to;
        }
        const QString next = plain.left(from) + edited + plain.mid(to);
        // One edit in three passes -1; the rest put the cursor just after the inserted text.
        const qsizetype cursor = rng.bounded(3) == 0 ? -1 : from + edited.size();
        const auto after = t.edit(next, cursor);
        SCOPED_TRACE(raw.toStdString() + " -> " + next.toStdString());
        ASSERT_EQ(after.plain(), next);
        expectValid(after);
        // Every block survives in the same order with its text unchanged; only positions may move.
        ASSERT_EQ(after.blocks().size(), t.blocks().size());
        for (qsizetype i = 0; i < t.blocks().size(); ++i) {
            EXPECT_EQ(after.blocks()[i].block, t.blocks()[i].block);
        }
        for (const auto& b : after.blocks()) {
            if (b.at > 0 && b.at < next.size()) {
                EXPECT_FALSE(next[b.at - 1].isHighSurrogate() && next[b.at].isLowSurrogate());
            }
        }
    }
}
