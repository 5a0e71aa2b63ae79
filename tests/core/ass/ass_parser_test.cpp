/*
 * Checks reading and writing ASS subtitle text. It covers the generator's fixed layout for an
 * empty document, event order and newline escaping, and wrap style written as a truncated whole
 * number. On the parser side it covers Dialogue field splitting, ASCII-only case-insensitive
 * keywords, style defaults for missing or bad fields, and repeated script info keys. It also runs
 * a round trip of a sample file, and input with NULs, lone surrogates, a very long line and many
 * events. Most cases parse, inspect the document, then generate and parse again.
 */
#include "ass/ass_generator.h"
#include "ass/ass_parser.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

// This is the exact text generate writes for AssDocument::empty(): fixed key order, one Default
// style, and an Events header with no events.
const char* const kEmptyDocument =
    "[Script Info]\n"
    "Title: Lirenna\n"
    "ScriptType: v4.00+\n"
    "PlayResX: 1920\n"
    "PlayResY: 1080\n"
    "WrapStyle: 0\n"
    "ScaledBorderAndShadow: yes\n"
    "YCbCr Matrix: TV.709\n"
    "\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
    "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, "
    "MarginV, Encoding\n"
    "Style: "
    "Default,Arial,48.0,&H00FFFFFF,&H00FFFFFF,&H00000000,&H7F000000,0,0,0,0,100.0,100.0,0.0,0.0,1,2.0,2.0,2,20,20,20,"
    "1\n"
    "\n"
    "[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

std::shared_ptr<AssDocument> parseEvents(const QString& lines)
{
    // The [Events] header makes the given lines read as events; every other section takes its
    // defaults.
    return AssParser::parse(QStringLiteral("[Events]\n") + lines);
}

} // namespace

TEST(AssGenerator, EmptyDocumentHasTheFixedLayout)
{
    EXPECT_EQ(AssGenerator::generate(*AssDocument::empty()), QString::fromLatin1(kEmptyDocument));
    // And reading it back gives the same text again.
    EXPECT_EQ(AssGenerator::generate(*AssParser::parse(QString::fromLatin1(kEmptyDocument))),
              QString::fromLatin1(kEmptyDocument));
}

TEST(AssGenerator, WritesEventsInListOrderWithEscapedNewlines)
{
    auto doc = AssDocument::empty();
    // "b" is appended before "a" though it starts later, and the generator keeps list order.
    doc->events.append(AssEvent::make(QStringLiteral("b"), 5s, 6s, QStringLiteral("Second")));
    doc->events.append(AssEvent::make(QStringLiteral("a"), 1000ms, 3500ms, QStringLiteral("Hello\nWorld")));
    doc->scriptInfo->language = QStringLiteral("ja");
    // -2.7 is written as -2: truncated toward zero.
    doc->scriptInfo->wrapStyle = -2.7;
    const QString text = AssGenerator::generate(*doc);
    EXPECT_TRUE(text.contains(u"ScriptType: v4.00+\nLanguage: ja\nPlayResX: 1920\n"));
    // Language is written between ScriptType and PlayResX.
    EXPECT_TRUE(text.contains(u"WrapStyle: -2\n"));
    EXPECT_TRUE(text.endsWith(u"Dialogue: 0,0:00:05.00,0:00:06.00,Default,,0,0,0,,Second\n"
                              u"Dialogue: 0,0:00:01.00,0:00:03.50,Default,,0,0,0,,Hello\\NWorld\n"));
    // After reading, events are in start order.
    auto back = AssParser::parse(text);
    ASSERT_EQ(back->events.size(), 2);
    // Parsing sorts by start, so the 1 s event comes first, and \N reads back as a real newline.
    EXPECT_EQ(back->events[0]->text, QStringLiteral("Hello\nWorld"));
}

TEST(AssGenerator, WritesAnyWrapStyleTheReaderTakesAsAWholeNumber)
{
    // The wrap style is a double written as its truncated value in full digits. The double nearest
    // 1e23 is exactly 99999999999999991611392, -0.5 writes as 0 with no minus, and 2.9 writes as
    // 2.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"9.21e18", u"9210000000000000000"},
        {u"-9223372036854775808", u"-9223372036854775808"},
        {u"1e23", u"99999999999999991611392"}, // the double's exact value, truncated
        {u"-0.5", u"0"},
        {u"2.9", u"2"},
    };
    for (const auto& [read, written] : cases) {
        auto doc = AssParser::parse(QStringLiteral("[Script Info]\nWrapStyle: ") + QString::fromUtf16(read));
        const QString text = AssGenerator::generate(*doc);
        EXPECT_TRUE(text.contains(QStringLiteral("\nWrapStyle: %1\n").arg(QString::fromUtf16(written))))
            << QString::fromUtf16(read).toStdString();
        // And what is written reads back as the same whole number.
        EXPECT_EQ(AssParser::parse(text)->scriptInfo->wrapStyle, std::trunc(doc->scriptInfo->wrapStyle));
    }
}

TEST(AssParser, DialogueFields)
{
    struct Case {
        const char16_t* line;
        const char16_t* style;
        const char16_t* text;
        std::int64_t endMs;
    };
    // The text is everything after the ninth comma, so commas in it stay. An empty style reads as
    // Default, and a leading space stays. A line with only two fields gets end 0 and empty text.
    // Lowercase "dialogue" is accepted and trailing spaces are dropped. \N becomes a newline,
    // while \n stays literal.
    const Case cases[] = {
        {u"Dialogue: 0,0:00:01.00,0:00:02.00,,,0,0,0,,a, b, c", u"Default", u"a, b, c", 2000},
        {u"Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,, Hello", u"Default", u" Hello", 2000},
        {u"Dialogue: 0,0:00:01.00", u"Default", u"", 0},
        {u"dialogue: 0,0:00:01.00,0:00:02.00,Sign,,0,0,0,,x\\Ny\\nz  ", u"Sign", u"x\ny\\nz", 2000},
        // Numbers read by their value, however many leading zeros they have.
        {u"Dialogue: 0000000000000000000000000000000000000000000000000000000000000000,0:00:01.00,"
         u"0000000000000000000000000000000000000000000000000000000000000000:00:02.00,,,0,0,0,,z",
         u"Default", u"z", 2000},
    };
    for (const auto& c : cases) {
        auto doc = parseEvents(QString::fromUtf16(c.line));
        ASSERT_EQ(doc->events.size(), 1) << QString::fromUtf16(c.line).toStdString();
        const auto& e = *doc->events[0];
        EXPECT_EQ(e.style, QString::fromUtf16(c.style));
        EXPECT_EQ(e.text, QString::fromUtf16(c.text));
        EXPECT_EQ(e.end, std::chrono::milliseconds(c.endMs));
        EXPECT_EQ(e.start, 1000ms);
    }
    // A line without a colon, and a Comment line, both give no event.
    EXPECT_TRUE(parseEvents(QStringLiteral("Dialogue without colon")).get()->events.isEmpty());
    EXPECT_TRUE(parseEvents(QStringLiteral("Comment: 0,0:00:01.00,0:00:02.00,,,0,0,0,,x")).get()->events.isEmpty());
}

TEST(AssParser, SectionsAndKeysIgnoreCaseAndSpacing)
{
    auto doc = AssParser::parse(
        QStringLiteral("[SCRIPT INFO]\r\nPLAYRESX: 1280\r\nplayresy: wide\r\nWrapStyle: NaN\r"
                       "WrapStyle: inf\r[ Events ]\rDialogue: 0,0:00:01.00,0:00:02.00,,,0,0,0,,old mac\r"));
    EXPECT_EQ(doc->scriptInfo->playResX, 1280);
    EXPECT_EQ(doc->scriptInfo->playResY, 1080);
    // Keywords match in ASCII case only: "\u017F" (long s) and "\u0130" (capital I with
    // dot) are not "s" and "i", though Unicode case folding would make them so.
    struct Case {
        const char16_t* text;
        QStringList styles;
        qsizetype events;
        std::int64_t playResX;
    };
    const QStringList onlyDefault{QStringLiteral("Default")};
    const Case cases[] = {
        {u"[V4+ Styles]\n\u017Ftyle: Sign\nSTYLE: Loud", {QStringLiteral("Default"), QStringLiteral("Loud")}, 0, 1920},
        {u"[V4+ \u017Ftyles]\nStyle: Sign", onlyDefault, 0, 1920},
        {u"[Events]\nD\u0130ALOGUE: 0,0:00:01.00,0:00:02.00,,,0,0,0,,x", onlyDefault, 0, 1920},
        {u"[\u0130vents]\nDialogue: 0,0:00:01.00,0:00:02.00,,,0,0,0,,x", onlyDefault, 0, 1920},
        {u"[Script Info]\nPlayRe\u017FX: 1280", onlyDefault, 0, 1920},
        {u"[Script Info]\nPlayResX: 00000000000000000000000000000000000000000000000000000000000000001280", onlyDefault,
         0, 1280},
    };
    for (const auto& c : cases) {
        auto parsed = AssParser::parse(QString::fromUtf16(c.text));
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(parsed->styles.keys(), c.styles);
        EXPECT_EQ(parsed->events.size(), c.events);
        EXPECT_EQ(parsed->scriptInfo->playResX, c.playResX);
    }
    // After NaN and then inf, the wrap style is still 0.
    EXPECT_EQ(doc->scriptInfo->wrapStyle, 0.0); // non-finite values are refused
    ASSERT_EQ(doc->events.size(), 1);
    EXPECT_EQ(doc->events[0]->text, QStringLiteral("old mac"));
}

TEST(AssParser, StylesFillGapsWithDefaults)
{
    // The Format line's content does not change field order. "Sign" has only a name and gets
    // defaults. In "Bad", "big" falls back to 48, "&HZZ" and the empty fields give white, and
    // "yes" gives bold 0.
    auto doc = AssParser::parse(QStringLiteral("[V4+ Styles]\nFormat: whatever\nStyle: Sign\n"
                                               "Style: Bad,Arial,big,&HZZ,,,,yes\n"));
    EXPECT_EQ(doc->styles.keys(),
              (QStringList{QStringLiteral("Default"), QStringLiteral("Sign"), QStringLiteral("Bad")}));
    AssStyle expected;
    expected.name = QStringLiteral("Sign");
    expected.backColour = Color(0x7F000000); // "&H80000000" reads one step more transparent
    EXPECT_EQ(*doc->styles.value(QStringLiteral("Sign")), expected);
    const auto bad = doc->styles.value(QStringLiteral("Bad"));
    EXPECT_EQ(bad->fontSize, 48.0);
    EXPECT_EQ(bad->primaryColour, Color(0xFFFFFFFF));
    EXPECT_EQ(bad->outlineColour, Color(0xFFFFFFFF)); // an empty color text is opaque white
    EXPECT_EQ(bad->bold, 0);
    // A number reads by its value, however many digits it has.
    const QString zeros(63, u'0');
    auto longDigits = AssParser::parse(QStringLiteral("[V4+ Styles]\nStyle: Long,Arial,") + zeros
                                       + QStringLiteral("36.5,,,,,") + zeros + u'1');
    EXPECT_EQ(longDigits->styles.value(QStringLiteral("Long"))->bold, 1);
    EXPECT_EQ(longDigits->styles.value(QStringLiteral("Long"))->fontSize, 36.5);
}

TEST(AssParser, OnlyScriptInfoGivesDefaults)
{
    // A repeated Title keeps the last value. Unknown keys are kept in extra even when they differ
    // only in case, so Foo and foo make 2.
    auto doc = AssParser::parse(QStringLiteral("[Script Info]\nTitle: x\nTitle: y\nFoo: 1\nfoo: 2\n"));
    EXPECT_EQ(doc->scriptInfo->title, QStringLiteral("y"));
    EXPECT_EQ(doc->scriptInfo->extra.size(), 2);
    // With no style section, a Default style is still present.
    EXPECT_EQ(doc->styles.keys(), QStringList{QStringLiteral("Default")});
    EXPECT_TRUE(doc->events.isEmpty());
}

TEST(AssParser, RealWorldScriptRoundTrip)
{
    const QString source = QString::fromUtf8(test::readData(QStringLiteral("ass/real_world.ass")));
    auto doc = AssParser::parse(source);
    const AssScriptInfo& info = *doc->scriptInfo;
    EXPECT_EQ(info.title, QStringLiteral("Episode 3 - \"The Harbour\""));
    EXPECT_EQ(info.originalScript, QStringLiteral("Fansub crew"));
    EXPECT_EQ(info.playResX, 1280);
    EXPECT_EQ(info.language, QStringLiteral("en"));
    EXPECT_EQ(info.extra,
              (QList<QPair<QString, QString>>{{QStringLiteral("Collisions"), QStringLiteral("Normal")},
                                              {QStringLiteral("Timer"), QStringLiteral("100.0000")}}));
    EXPECT_EQ(doc->styles.keys(),
              (QStringList{QStringLiteral("Default"), QStringLiteral("Sign"), QStringLiteral("Note")}));
    ASSERT_EQ(doc->events.size(), 4);
    EXPECT_EQ(doc->events[0]->style, QStringLiteral("Sign")); // sorted by start
    // The event text keeps its leading space and its override blocks as written.
    EXPECT_EQ(doc->events[2]->text, QStringLiteral(" {\\i1}Keep your voice down{\\i0}"));
    EXPECT_EQ(doc->events[2]->effect, QStringLiteral("Banner;30;0"));

    const QString written = AssGenerator::generate(*doc);
    // Numbers are written with at least one decimal, e.g. 52.5, 100.0 and 0.1.
    EXPECT_TRUE(written.contains(u"Style: "
                                 u"Default,Arimo,52.5,&H00FFFFFF,&H000000FF,&H00141414,&H96000000,1,0,0,0,100.0,95.5,0."
                                 u"1,0.0,1,2.5,1.0,2,40,40,36,1\n"));
    // These strings from the sample must not reach the output.
    EXPECT_FALSE(written.contains(u"Original Script"));
    EXPECT_FALSE(written.contains(u"Aegis"));
    EXPECT_FALSE(written.contains(u"custom.ttf"));

    // Everything but the ids survives a second round.
    auto again = AssParser::parse(written);
    EXPECT_EQ(*again->scriptInfo, [&] {
        AssScriptInfo expected = info;
        // After the second parse, originalScript holds "Lirenna" instead of the sample's value,
        // and every other script info field matches.
        expected.originalScript = QStringLiteral("Lirenna");
        return expected;
    }());
    ASSERT_EQ(again->styles.size(), doc->styles.size());
    for (qsizetype i = 0; i < doc->styles.size(); ++i) {
        EXPECT_EQ(*again->styles.entries()[i].second, *doc->styles.entries()[i].second);
    }
    ASSERT_EQ(again->events.size(), doc->events.size());
    for (qsizetype i = 0; i < doc->events.size(); ++i) {
        AssEvent a = *again->events[i];
        // Each parse assigns new ids, so the ids differ. Copying the old id across lets the other
        // fields be compared.
        EXPECT_NE(a.id, doc->events[i]->id);
        a.id = doc->events[i]->id;
        EXPECT_EQ(a, *doc->events[i]);
    }
    // Generating from the reparsed document repeats the text exactly, so one round reaches a fixed
    // point.
    EXPECT_EQ(AssGenerator::generate(*again), written);
}

TEST(AssParser, HostileInputStillGivesADocument)
{
    QString nul = QStringLiteral("[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,,,0,0,0,,a");
    nul.append(QChar(0));
    nul.append(QChar(0xD800)); // lone surrogate
    nul.append(QStringLiteral("b\n\xFF\xFE garbage"));
    auto doc = AssParser::parse(nul);
    ASSERT_EQ(doc->events.size(), 1);
    // The text is "a", NUL, U+D800 and "b", 4 characters. The garbage line has no key and adds no
    // event.
    EXPECT_EQ(doc->events[0]->text.size(), 4);

    // One 10 MB line, and a hundred thousand events.
    auto longLine = AssParser::parse(QStringLiteral("[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,,,0,0,0,,")
                                     + QString(10'000'000, u'x'));
    EXPECT_EQ(longLine->events[0]->text.size(), 10'000'000);
    QString many = QStringLiteral("[Events]\n");
    for (int i = 0; i < 100000; ++i) {
        // Start seconds count down from 59 to 0 and repeat, so the input is out of order and the
        // parser must sort all 100000 events.
        many += QStringLiteral("Dialogue: 0,0:00:%1.00,0:00:59.00,,,0,0,0,,line\n")
                    .arg(59 - i % 60, 2, 10, QLatin1Char('0'));
    }
    auto big = AssParser::parse(many);
    EXPECT_EQ(big->events.size(), 100000);
    EXPECT_TRUE(std::is_sorted(big->events.begin(), big->events.end(),
                               [](const AssEventPtr& a, const AssEventPtr& b) { return a->start < b->start; }));
}
