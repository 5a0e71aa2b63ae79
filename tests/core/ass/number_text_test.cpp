#include "text/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lirenna;

TEST(NumberText, ShortestRealForms)
{
    const std::pair<double, const char*> cases[] = {
        {48.0, "48.0"}, {100.0, "100.0"}, {0.0, "0.0"}, {2.0, "2.0"}, {52.5, "52.5"}, {0.1, "0.1"},
        {-3.25, "-3.25"}, {1e21, "1e+21"}, {1.5e22, "1.5e+22"}, {1e-7, "1e-7"}, {1e-6, "0.000001"},
        {123456789012345680000.0, "123456789012345680000.0"}, {0.30000000000000004, "0.30000000000000004"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(formatShortestReal(value), QString::fromLatin1(text)) << value;
    }
}

TEST(NumberText, ParsesDecimalNumbersOnly)
{
    EXPECT_EQ(parseDecimalInt(u" 42 "), 42);
    EXPECT_EQ(parseDecimalInt(u"-7"), -7);
    EXPECT_EQ(parseDecimalInt(u"+7"), 7);
    for (const char16_t* bad : {u"", u"1.5", u"abc", u"1 2", u"99999999999999999999", u"+-1"}) {
        EXPECT_FALSE(parseDecimalInt(bad).has_value()) << QString::fromUtf16(bad).toStdString();
    }
    EXPECT_EQ(parseDecimalReal(u"1.5"), 1.5);
    EXPECT_EQ(parseDecimalReal(u".5"), 0.5);
    EXPECT_EQ(parseDecimalReal(u"-2e3"), -2000.0);
    for (const char16_t* bad : {u"", u"wide", u"nan", u"inf", u"Infinity", u"1e999", u"1,5"}) {
        EXPECT_FALSE(parseDecimalReal(bad).has_value()) << QString::fromUtf16(bad).toStdString();
    }
}

TEST(NumberText, RoundHalfAwaySaturates)
{
    EXPECT_EQ(roundHalfAway(2.5), 3);
    EXPECT_EQ(roundHalfAway(-2.5), -3);
    EXPECT_EQ(roundHalfAway(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(roundHalfAway(std::nan("")), 0);
}
