#include "ass/subtitle_import.h"

#include "test_support.h"

#include "text_printers.h"

#include <gtest/gtest.h>

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list) {
        out.append(static_cast<char>(b));
    }
    return out;
}

} // namespace

TEST(SubtitleImport, DecodesBytes)
{
    struct Case {
        QByteArray input;
        bool turkish;
        QString expected;
    };
    const Case cases[] = {
        // UTF-8 with a mark and one broken byte: one replacement character.
        {bytes({0xEF, 0xBB, 0xBF, 'a', 0xE9, 'b'}), false, QStringLiteral("a\uFFFDb")},
        // A sequence cut off at the very end is replaced as well, not dropped (the
        // decoder gives one replacement per byte of it).
        {bytes({0xEF, 0xBB, 0xBF, 'A', 0xE2, 0x82}), false, QStringLiteral("A\uFFFD\uFFFD")},
        {bytes({0xEF, 0xBB, 0xBF, 'A', 0xF0}), false, QStringLiteral("A\uFFFD")},
        // The same without the mark is read in the legacy code page.
        {bytes({'a', 0xE9, 'b'}), false, QStringLiteral("a\u00E9b")},
        {bytes({0x80, 0xE9}), false, QStringLiteral("\u20AC\u00E9")},
        {bytes({0xFD, 0xDD, 0x80}), true, QStringLiteral("\u0131\u0130\u20AC")},
        {bytes({0xFD, 0xDD}), false, QStringLiteral("\u00FD\u00DD")},
        {bytes({0xD0, 0xDE, 0xF0, 0xFE, 0x81, 0x9F, 0xFF}), true,
         QStringLiteral("\u011E\u015E\u011F\u015F\u0081\u0178\u00FF")},
        // Only the first mark is taken off.
        {bytes({0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF, 'x'}), false, QStringLiteral("\uFEFFx")},
        {bytes({0xEF, 0xBB, 0xBF}), false, QString()},
        {bytes({0xEF, 0xBB}), false, QStringLiteral("\u00EF\u00BB")},
        // UTF-16 with marks; an odd trailing byte is dropped; surrogates combine.
        {bytes({0xFF, 0xFE, 'H', 0, 'i', 0, '!'}), false, QStringLiteral("Hi")},
        {bytes({0xFE, 0xFF, 0, 'H', 0xD8, 0x3D, 0xDE, 0x00}), false, QString::fromUtf8("H😀")},
        {bytes({0xFF, 0xFE}), false, QString()},
        {bytes({0xFF}), false, QStringLiteral("\u00FF")},
        {QByteArray("plain text"), false, QStringLiteral("plain text")},
        {QByteArray("caf\xC3\xA9"), false, QStringLiteral("caf\u00E9")},
        // Encoded surrogates and overlong forms are not UTF-8.
        {bytes({0xED, 0xA0, 0x80}), false, QStringLiteral("\u00ED\u00A0\u20AC")},
        {bytes({0xC0, 0xAF}), false, QStringLiteral("\u00C0\u00AF")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeSubtitleText(c.input, c.turkish), c.expected) << c.input.toHex().toStdString();
    }
    // Every byte maps to exactly one character in the code page.
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(static_cast<char>(b));
    }
    EXPECT_EQ(windowsCodePage(all, false).size(), 256);
    EXPECT_EQ(windowsCodePage(all, false).left(128), QString::fromLatin1(all.left(128)));
}

TEST(SubtitleImport, ReadsSrtTimes)
{
    const std::pair<const char16_t*, std::optional<std::int64_t>> cases[] = {
        {u"00:00:01,500", 1500},
        {u"00:00:01.500", 1500},
        {u" 01:02:03,004 X1:10", 3723004},
        {u"0:0:1.25", 1250},
        {u"00:01,000", std::nullopt},
        {u"1:2:3:4", std::nullopt},
        {u"a:00:01,000", std::nullopt},
        {u"1.5:00:01,000", std::nullopt},
        {u"00:00:nan", std::nullopt},
        {u"00:00:inf", std::nullopt},
        {u"99999999999999999:00:00,000", std::nullopt},
        // Anything the microsecond count holds (up to about 9.2e15 ms) is read exactly.
        {u"3000000:00:00,000", 10800000000000},
        {u"2562047788:00:00,000", 9223372036800000},
        {u"2562047789:00:00,000", std::nullopt},
        {u"-2562047788:00:00,000", -9223372036800000},
        {u"0000000000000000000000000000000000000000000000000000000000000001:00:01,5", 3601500},
        {u"", std::nullopt},
    };
    for (const auto& [text, ms] : cases) {
        const auto got = parseSrtTime(text);
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        ASSERT_EQ(got.has_value(), ms.has_value());
        if (ms) {
            EXPECT_EQ(*got, std::chrono::milliseconds(*ms));
        }
    }
}

TEST(SubtitleImport, ConvertsSrt)
{
    const QString srt = QString::fromUtf8(test::readData(QStringLiteral("textlogic/sample.srt")));
    int skipped = -1;
    const auto doc = srtToAss(srt, QStringLiteral("de"), &skipped);
    EXPECT_EQ(doc->scriptInfo->language, QStringLiteral("de"));
    ASSERT_TRUE(doc->styles.contains(QStringLiteral("Default")));
    QStringList texts;
    for (const auto& e : doc->events) {
        texts << e->text;
        EXPECT_EQ(e->style, QStringLiteral("Default"));
        EXPECT_EQ(e->id.size(), 36);
    }
    // Sorted by start; the block with the timing on its third line, the one with
    // minutes and seconds only and the one with three times are skipped.
    EXPECT_EQ(texts,
              (QStringList{
                  QStringLiteral("No number"),
                  QStringLiteral("Hello\\NWorld"),
                  QStringLiteral("{\\i1}Styled{\\i0} {\\b1}bold{\\b0}"),
                  QStringLiteral("After a blank line of one space"),
                  QStringLiteral("Positioned"),
              }));
    ASSERT_EQ(doc->events.size(), 5);
    EXPECT_EQ(doc->events[0]->start, 500ms);
    EXPECT_EQ(doc->events[1]->start, 1000ms);
    EXPECT_EQ(doc->events[1]->end, 2000ms);
    EXPECT_EQ(doc->events[4]->start, 10000ms);
    EXPECT_EQ(doc->events[4]->end, 12000ms);
    EXPECT_EQ(skipped, 3); // the three skipped blocks; blank ones are no blocks

    // Nothing readable: no events, still the Default style. CR-only line ends work.
    EXPECT_TRUE(srtToAss(QStringLiteral("garbage\n\n\n"), QString(), &skipped)->events.isEmpty());
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(srtToAss(QStringLiteral(
                           "1\r00:00:01,000 --> 00:00:02,000\rA\r\r\r \r\r2\r00:00:03,000 --> 00:00:04,000\rB\r\r"),
                       QString(), &skipped)
                  ->events.size(),
              2);
    EXPECT_EQ(skipped, 0);
}
