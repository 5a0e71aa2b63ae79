/*
 * Tests the reading-speed measure. countReading strips override blocks, counts user-perceived
 * characters and the longest visual line under CountOptions, and divides by the duration to get
 * characters per second. withinCps and displayedCps then judge and show that speed.
 */
#include "reading/reading_count.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lirenna {
namespace {

using namespace std::chrono_literals;

struct CountCase {
    const char* name;
    QString text;
    CountOptions options;
    int characters;
    int longestLine;
};

// Each helper starts from the default options, which count spaces and punctuation but not line
// breaks, and turns one of them around.
CountOptions noSpaces()
{
    CountOptions o;
    o.spaces = false;
    return o;
}

CountOptions noPunctuation()
{
    CountOptions o;
    o.punctuation = false;
    return o;
}

CountOptions withBreaks()
{
    CountOptions o;
    o.lineBreaks = true;
    return o;
}

TEST(ReadingCount, CountsVisibleGraphemeClusters)
{
    // "Hello\\Nthere you" counts 5 plus 9 characters, with the longer line at 9. With breaks
    // counted, "ab\\Ncde\\Nf" gives 6 characters plus 2 breaks, so 8. Combining marks, skin-tone
    // and ZWJ emoji, and flags each count as one cluster.
    const CountCase cases[] = {
        {"plain", QStringLiteral("Hello there"), {}, 11, 11},
        {"override blocks removed", QStringLiteral("{\\i1}Hello{\\i0} {\\c&H00FF00&}there"), {}, 11, 11},
        {"unclosed brace is text", QStringLiteral("a{b"), {}, 3, 3},
        {"\\N splits visual lines", QStringLiteral("Hello\\Nthere you"), {}, 14, 9},
        {"\\n splits too", QStringLiteral("ab\\ncde"), {}, 5, 3},
        {"line breaks counted by setting", QStringLiteral("ab\\Ncde\\Nf"), withBreaks(), 8, 3},
        {"\\h is a space", QStringLiteral("a\\hb"), {}, 3, 3},
        {"spaces off, \\h too", QStringLiteral("a b\\hc"), noSpaces(), 3, 3},
        {"punctuation off", QStringLiteral("Yes, no... \"maybe\"!"), noPunctuation(), 12, 12},
        {"precomposed e acute", QStringLiteral("caf\u00E9"), {}, 4, 4},
        {"e + combining accent once", QStringLiteral("cafe\u0301"), {}, 4, 4},
        {"emoji with skin tone once", QStringLiteral("hi \U0001F44B\U0001F3FD"), {}, 4, 4},
        {"family emoji (ZWJ) once", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), {}, 1, 1},
        {"flag once", QStringLiteral("\U0001F1EF\U0001F1F5"), {}, 1, 1},
        {"Arabic letters", QStringLiteral("مرحبا بك"), {}, 8, 8},
        {"Arabic with harakat", QStringLiteral("مَرْحَبًا"), {}, 5, 5},
        {"CJK ideographs", QStringLiteral("你好，世界"), {}, 5, 5},
        {"CJK punctuation off", QStringLiteral("你好，世界。"), noPunctuation(), 4, 4},
        {"Devanagari conjunct clusters", QStringLiteral("नमस्ते"), {}, 3, 3},
        {"only tags", QStringLiteral("{\\pos(10,10)}"), {}, 0, 0},
        {"empty", QString(), {}, 0, 0},
    };
    for (const CountCase& c : cases) {
        const ReadingCount r = countReading(c.text, 1s, c.options);
        EXPECT_EQ(r.characters, c.characters) << c.name;
        EXPECT_EQ(r.longestLine, c.longestLine) << c.name;
    }
}

TEST(ReadingCount, SpeedOverTheDurationWithoutDividingByZero)
{
    const QString text = QStringLiteral("12345678901234567"); // 17
    // 17 characters over 1 s give 17.0 and over 2 s give 8.5. A zero or negative duration yields
    // no speed instead of dividing, and empty text reads 0.
    EXPECT_DOUBLE_EQ(*countReading(text, 1s, {}).cps, 17.0);
    EXPECT_DOUBLE_EQ(*countReading(text, 2s, {}).cps, 8.5);
    EXPECT_FALSE(countReading(text, 0s, {}).cps.has_value());
    EXPECT_FALSE(countReading(text, -500ms, {}).cps.has_value());
    EXPECT_DOUBLE_EQ(*countReading(QString(), 1s, {}).cps, 0.0);
}

TEST(ReadingCount, LimitIsExactAndShownValueNeverHidesAnExcess)
{
    // Exactly at the limit is within; one microsecond less is over.
    EXPECT_TRUE(withinCps(17, 1s, 17.0));
    EXPECT_FALSE(withinCps(17, 999'999us, 17.0));
    // 25 characters over 1.470589 s is just under 17 per second and within the limit; over
    // 1.470588 s it is just above, so the comparison must be exact.
    EXPECT_TRUE(withinCps(25, 1470'589us, 17.0));
    EXPECT_FALSE(withinCps(25, 1470'588us, 17.0));
    // With no duration, only zero characters pass.
    EXPECT_TRUE(withinCps(0, 0s, 17.0));
    EXPECT_FALSE(withinCps(1, 0s, 17.0));
    EXPECT_FALSE(withinCps(1, -1s, 17.0));

    // displayedCps rounds up to tenths, so 17.01 shows as 17.1 and a speed over the limit never
    // displays at the limit. 25/1.47 is about 17.0068 and shows 17.1, while an excess of 1e-12
    // still shows 17.0.
    EXPECT_DOUBLE_EQ(displayedCps(17.0), 17.0);
    EXPECT_DOUBLE_EQ(displayedCps(17.0 + 1e-12), 17.0);
    EXPECT_DOUBLE_EQ(displayedCps(17.01), 17.1);
    EXPECT_DOUBLE_EQ(displayedCps(25.0 / 1.47), 17.1);
}

} // namespace
} // namespace lirenna
