/*
 * Checks the number text helpers. formatShortestReal must write the shortest form of a double. The
 * parsers must accept only plain decimal text within their type's range, reading long runs of
 * digits by value.
 */
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lirenna;

TEST(NumberText, ShortestRealForms)
{
    // Whole values keep a trailing .0. From 1e21 upward and below 1e-6 the exponent form is used.
    const std::pair<double, const char*> cases[] = {
        {48.0, "48.0"},
        {100.0, "100.0"},
        {0.0, "0.0"},
        {2.0, "2.0"},
        {52.5, "52.5"},
        {0.1, "0.1"},
        {-3.25, "-3.25"},
        {1e21, "1e+21"},
        {1.5e22, "1.5e+22"},
        {1e-7, "1e-7"},
        {1e-6, "0.000001"},
        {123456789012345680000.0, "123456789012345680000.0"},
        {0.30000000000000004, "0.30000000000000004"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(formatShortestReal(value), QString::fromLatin1(text)) << value;
    }
}

TEST(NumberText, ParsesDecimalNumbersOnly)
{
    // Spaces around the number and one leading sign are accepted, but spaces inside, as in "1 2"
    // below, are not.
    EXPECT_EQ(parseDecimalInt(u" 42 "), 42);
    EXPECT_EQ(parseDecimalInt(u"-7"), -7);
    EXPECT_EQ(parseDecimalInt(u"+7"), 7);
    // A number of any length reads by its value.
    const QString zeros(63, u'0');
    EXPECT_EQ(parseDecimalInt(zeros + u'1'), 1);
    EXPECT_EQ(parseDecimalInt(QStringLiteral("-") + QString(1000, u'0') + QStringLiteral("42")), -42);
    // Both ends of the 64-bit range parse, while one past either end, listed with the bad inputs
    // below, is rejected and not wrapped.
    EXPECT_EQ(parseDecimalInt(u"9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(parseDecimalInt(u"-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parseDecimalReal(zeros + QStringLiteral("1.5")), 1.5);
    // The digits and the exponent balance out: 0.(1000 zeros)1 is 1e-1001, and multiplied by
    // 1e1001 it gives 1.0.
    EXPECT_EQ(parseDecimalReal(QStringLiteral("0.") + QString(1000, u'0') + QStringLiteral("1e1001")), 1.0);
    EXPECT_EQ(parseDecimalReal(QStringLiteral("1") + QString(600, u'0') + QStringLiteral("e-600")), 1.0);
    // Too small for a double is zero, keeping the sign; subnormals keep their value.
    EXPECT_EQ(parseDecimalReal(u"1e-400"), 0.0);
    EXPECT_TRUE(std::signbit(*parseDecimalReal(QStringLiteral("-0.") + QString(400, u'0') + u'1')));
    EXPECT_EQ(parseDecimalReal(u"5e-324"), std::numeric_limits<double>::denorm_min());
    for (const char16_t* bad : {u"", u"1.5", u"abc", u"1 2", u"99999999999999999999", u"+-1", u"9223372036854775808",
                                u"-9223372036854775809", u"-", u"+", u"1-"}) {
        EXPECT_FALSE(parseDecimalInt(bad).has_value()) << QString::fromUtf16(bad).toStdString();
    }
    EXPECT_EQ(parseDecimalReal(u"1.5"), 1.5);
    EXPECT_EQ(parseDecimalReal(u".5"), 0.5);
    EXPECT_EQ(parseDecimalReal(u"-2e3"), -2000.0);
    // Overflow such as 1e999 and words like nan and inf are rejected, while underflow gives zero,
    // as the lines above show.
    for (const char16_t* bad :
         {u"", u"wide", u"nan", u"inf", u"Infinity", u"1e999", u"1,5", u"1e-400x", u"-1e99999999999999999999"}) {
        EXPECT_FALSE(parseDecimalReal(bad).has_value()) << QString::fromUtf16(bad).toStdString();
    }
}

TEST(NumberText, RoundHalfAwaySaturates)
{
    EXPECT_EQ(roundHalfAway(2.5), 3);
    EXPECT_EQ(roundHalfAway(-2.5), -3);
    // Values past the 64-bit range clamp to its end, and NaN gives 0.
    EXPECT_EQ(roundHalfAway(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(roundHalfAway(std::nan("")), 0);
}
