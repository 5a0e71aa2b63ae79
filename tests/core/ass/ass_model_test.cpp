/*
 * Checks the ASS value types. Colour text is read and written with alpha inverted. Time text is
 * read to durations and written in centiseconds. Events and styles are copied with some fields
 * changed. Border style numbers are kept as read. Document copies share some parts and not others.
 * The style map keeps insertion order, and event ids are generated. Each table pairs an input with
 * the exact expected result, and the text is streamed with any failure so it names its case.
 */
#include "ass/ass_document.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace lirenna;
using namespace std::chrono_literals;

TEST(AssColor, ReadsTheNotationsInUse)
{
    // "&H7F102030" traced: alpha 7F inverts to 0x80, and BB=10, GG=20, RR=30 reorder to 30 20 10,
    // giving 0x80302010. Six digits or fewer read as a colour with full alpha, so "&HFF" is red
    // 0xFFFF0000. Nine digits, a non-hex digit or empty text give opaque white.
    const std::pair<const char16_t*, std::uint32_t> cases[] = {
        {u"&H00FFFFFF", 0xFFFFFFFF},
        {u"&H00FFFFFF&", 0xFFFFFFFF},
        {u"00FFFFFF", 0xFFFFFFFF},
        {u"&hffffff", 0xFFFFFFFF},
        {u" &H00ffffff ", 0xFFFFFFFF},
        {u"&HG0FFFFFF", 0xFFFFFFFF},
        {u"", 0xFFFFFFFF},
        {u"&H0000FF", 0xFFFF0000},
        {u"&HFF", 0xFFFF0000},
        {u"&HFF000000", 0x00000000},
        {u"&H80000000", 0x7F000000},
        {u"&H1234567", 0xFF674523},
        {u"&H123456789", 0xFFFFFFFF},
        {u"&H00BBGGRR", 0xFFFFFFFF},
        {u"&H7F102030", 0x80302010},
        // Of seven characters the first is not read, so it need not be a digit.
        {u"&Hx123456", 0xFF563412},
        {u"&Hx12345G", 0xFFFFFFFF},
    };
    for (const auto& [text, argb] : cases) {
        EXPECT_EQ(AssColor::fromAss(text).argb, argb) << QString::fromUtf16(text).toStdString();
    }
}

TEST(AssColor, WritesAlphaInverted)
{
    EXPECT_EQ(AssColor::toAss(Color(0xFFFFFFFF)), QStringLiteral("&H00FFFFFF"));
    EXPECT_EQ(AssColor::toAss(Color(0x80000000)), QStringLiteral("&H7F000000"));
    // The written alpha is 255 minus the held alpha, and the channels go out as BGR. So 0x00112233
    // writes FF, then 33 22 11.
    EXPECT_EQ(AssColor::toAss(Color(0x00112233)), QStringLiteral("&HFF332211"));
    // Every color survives writing and reading.
    for (std::uint32_t argb : {0x80000000u, 0x00000000u, 0x12345678u, 0xFFFEDCBAu}) {
        // 0x80000000 writes alpha 7F and reads back as 0x80, so inversion loses nothing.
        EXPECT_EQ(AssColor::fromAss(AssColor::toAss(Color(argb))).argb, argb);
    }
}

TEST(AssTime, Reads)
{
    // Values are in ms. "1:2:3.4" is 3600000 + 120000 + 3400 = 3723400. A lone "90" is seconds,
    // and "1:30" is minutes and seconds. Four fields or a non-number give 0. 2562047788 hours is
    // 9.2233720368e18 µs, just under the int64 maximum, so one hour more gives 0. In
    // "5000000000:-300000000000:1", 1.8e13 s - 1.8e13 s + 1 s gives 1000, though 5e9 hours alone
    // would not fit.
    const std::pair<const char16_t*, std::int64_t> cases[] = {
        {u"", 0},
        {u"abc", 0},
        {u"1:2:3:4", 0},
        {u"0:00:xx", 0},
        {u"90", 90000},
        {u"1:30", 90000},
        {u"1:2:3.4", 3723400},
        {u"0:00:01.234", 1234},
        {u"0:-1:00.00", -60000},
        {u"0:00:01.005", 1005},
        {u"0:00:00.0005", 1},
        {u" 1:02:03.45 ", 3723450},
        {u"0:00:nan", 0},
        {u"99999999999999:00:00", 0},
        // A leading minus negates the whole time, so negative times round-trip.
        {u"-0:00:01.50", -1500},
        {u"-1:30:00.00", -5400000},
        {u"-0:-1:00.00", 60000},
        // Any total that the microsecond count holds is read exactly; only beyond it is zero.
        {u"2147483648:0:0", 7730941132800000},
        {u"-2147483648:0:0", -7730941132800000},
        {u"2562047788:0:0", 9223372036800000},
        {u"2562047789:0:0", 0},
        {u"0:0:9000000000000", 9000000000000000},
        {u"0:0:9300000000000", 0},
        {u"5000000000:-300000000000:1", 1000}, // exact even where a partial sum would not fit
        {u"0000000000000000000000000000000000000000000000000000000000000001:0:0", 3600000},
    };
    for (const auto& [text, ms] : cases) {
        EXPECT_EQ(parseAssTime(text), std::chrono::milliseconds(ms)) << QString::fromUtf16(text).toStdString();
    }
    // The same reading tells a text that is no time from a real zero.
    for (const char16_t* text : {u"soon", u"", u"0:00:nan", u"1:2:3:4", u"2562047789:0:0"}) {
        // readAssTime gives nullopt where parseAssTime gives 0, so a real "0:00:00.00" can be told
        // from bad text.
        EXPECT_EQ(readAssTime(text), std::nullopt) << QString::fromUtf16(text).toStdString();
    }
    EXPECT_EQ(readAssTime(u"0:00:00.00"), std::optional<Duration>(Duration::zero()));
    EXPECT_EQ(readAssTime(u"-0:00:01.50"), std::optional<Duration>(std::chrono::milliseconds(-1500)));
}

TEST(AssTime, WritesTruncatedToCentiseconds)
{
    // Digits below a centisecond are dropped toward zero: 3723459 ms becomes 1:02:03.45, and -1019
    // becomes -0:00:01.01.
    const std::pair<std::int64_t, const char*> cases[] = {
        {3723459, "1:02:03.45"},
        {-1500, "-0:00:01.50"},
        {36000000, "10:00:00.00"},
        {1239, "0:00:01.23"},
        {0, "0:00:00.00"},
        {-1019, "-0:00:01.01"},
        // Above -10 ms nothing is left to carry the sign: no "-0:00:00.00".
        {-9, "0:00:00.00"},
        {-1, "0:00:00.00"},
    };
    for (const auto& [ms, text] : cases) {
        EXPECT_EQ(formatAssTime(std::chrono::milliseconds(ms)), QString::fromLatin1(text)) << ms;
    }
    // Below a millisecond is dropped, toward zero.
    EXPECT_EQ(formatAssTime(Duration(-999)), QStringLiteral("0:00:00.00"));
    // Truncation loses 9 ms, so 1239 reads back as 1230. Values already on a centisecond come back
    // exactly.
    EXPECT_EQ(parseAssTime(formatAssTime(1239ms)), 1230ms);
    for (std::int64_t ms : {-5400000LL, -1500LL, -60000LL, 0LL, 86399990LL}) {
        EXPECT_EQ(parseAssTime(formatAssTime(std::chrono::milliseconds(ms))), std::chrono::milliseconds(ms)) << ms;
    }
}

TEST(AssEvent, CopyKeepsIdentityFieldsAndDuration)
{
    auto e = std::make_shared<AssEvent>(AssEvent{QStringLiteral("a"),
                                                 3,
                                                 2000ms,
                                                 1000ms,
                                                 QStringLiteral("S"),
                                                 QStringLiteral("Actor"),
                                                 0,
                                                 0,
                                                 0,
                                                 {},
                                                 QStringLiteral("x")});
    // The duration is end minus start, 1000 - 2000 = -1000 ms, kept negative.
    EXPECT_EQ(e->duration(), -1000ms);
    // Only end and text are set. c keeps the other fields of e, and e itself keeps its text.
    auto c = e->copyWith({.end = 5000ms, .text = QStringLiteral("y")});
    EXPECT_EQ(c->id, QStringLiteral("a"));
    EXPECT_EQ(c->layer, 3);
    EXPECT_EQ(c->name, QStringLiteral("Actor"));
    EXPECT_EQ(c->start, 2000ms);
    EXPECT_EQ(c->end, 5000ms);
    EXPECT_EQ(c->text, QStringLiteral("y"));
    EXPECT_EQ(e->text, QStringLiteral("x"));
}

TEST(AssEvent, PlainTextDropsBlocksAndBreaksLines)
{
    auto e =
        AssEvent::make(QStringLiteral("a"), 0ms, 1s, QStringLiteral("{\\b1}Hello\\Nbig{\\i1}\\nworld\\h!{unclosed"));
    // Override blocks are removed, and both \N and \n become newlines. \h and an unclosed brace
    // stay as literal text.
    EXPECT_EQ(e->plainText(), QStringLiteral("Hello\nbig\nworld\\h!{unclosed"));
}

TEST(AssStyle, CopyKeepsNameSecondaryAndEncoding)
{
    AssStyle base;
    base.name = QStringLiteral("Sign");
    base.secondaryColour = Color(0xFF123456);
    base.encoding = 128;
    // A bold of -1 is accepted as given.
    auto c = base.copyWith({.fontName = QStringLiteral("Tinos"), .bold = -1, .marginV = 40});
    EXPECT_EQ(c->name, QStringLiteral("Sign"));
    EXPECT_EQ(c->secondaryColour, Color(0xFF123456));
    EXPECT_EQ(c->encoding, 128);
    EXPECT_EQ(c->fontName, QStringLiteral("Tinos"));
    EXPECT_EQ(c->bold, -1);
    EXPECT_EQ(c->marginV, 40);
}

// The border style is written as the number it was read as, also one no renderer knows.
TEST(AssStyle, BorderStyleKeepsItsNumber)
{
    // Counting "Style: S" as field 0, field 15 is the border style. Numbers 4 and 0 have no enum
    // value but must be written back unchanged.
    const std::pair<const char*, std::optional<BorderStyle>> cases[] = {
        {"1", BorderStyle::outline},
        {"3", BorderStyle::opaqueBox},
        {"4", std::nullopt},
        {"0", std::nullopt},
    };
    for (const auto& [field, known] : cases) {
        const QString line = QStringLiteral("Style: S,Arial,40,&H00FFFFFF,&H00FFFFFF,&H00000000,&H80000000,0,0,0,0,"
                                            "100,100,0,0,%1,2,2,2,20,20,20,1")
                                 .arg(QLatin1String(field));
        const AssStylePtr style = AssStyle::fromAssLine(line);
        if (known) {
            EXPECT_EQ(style->borderStyle, *known) << field;
        }
        EXPECT_EQ(style->toAssLine().split(u',').at(15), QLatin1String(field));
    }
    // A default-constructed style uses the outline border.
    EXPECT_EQ(AssStyle().borderStyle, BorderStyle::outline);
}

TEST(AssDocument, CopiesShareValuesButNotContainers)
{
    auto doc = AssDocument::empty();
    doc->events.append(AssEvent::make(newEventId(), 0ms, 1s, QStringLiteral("a")));
    // copyWith keeps the same scriptInfo pointer but gives new event and style containers, so
    // appending to the copy leaves doc at one of each.
    auto copy = doc->copyWith();
    EXPECT_EQ(copy->scriptInfo, doc->scriptInfo);
    copy->events.append(AssEvent::make(newEventId(), 1s, 2s, QStringLiteral("b")));
    copy->styles.insert(QStringLiteral("New"), std::make_shared<AssStyle>());
    EXPECT_EQ(doc->events.size(), 1);
    EXPECT_EQ(doc->styles.size(), 1);

    // Passing a list replaces the events. The styles map is still the copy's own, so removing
    // Default there leaves doc alone.
    auto withEvents = doc->copyWith(QList<AssEventPtr>{});
    EXPECT_EQ(withEvents->scriptInfo, doc->scriptInfo);
    withEvents->styles.remove(QStringLiteral("Default"));
    EXPECT_TRUE(doc->styles.contains(QStringLiteral("Default")));

    auto clone = deepClone(*doc);
    // deepClone makes a new scriptInfo equal in value, while the event pointers are the same.
    EXPECT_NE(clone->scriptInfo, doc->scriptInfo);
    EXPECT_EQ(*clone->scriptInfo, *doc->scriptInfo);
    EXPECT_EQ(clone->events.first(), doc->events.first()); // the event value itself is shared
    clone->scriptInfo->extra.append({QStringLiteral("k"), QStringLiteral("v")});
    EXPECT_TRUE(doc->scriptInfo->extra.isEmpty());
}

TEST(AssStyleMap, ReplacingKeepsPlace)
{
    AssStyleMap map;
    map.insert(QStringLiteral("A"), std::make_shared<AssStyle>());
    map.insert(QStringLiteral("B"), std::make_shared<AssStyle>());
    auto replacement = std::make_shared<AssStyle>();
    // Inserting an existing key replaces its value where it stands; A stays ahead of B.
    map.insert(QStringLiteral("A"), replacement);
    EXPECT_EQ(map.keys(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(map.value(QStringLiteral("A")), replacement);
    EXPECT_EQ(map.value(QStringLiteral("missing")), nullptr);
}

TEST(EventIds, AreVersionFourUuids)
{
    // Version 4 ids are lowercase, have a 4 opening the third group, and have 8, 9, a or b opening
    // the fourth.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString id = newEventId();
        ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // All 1000 ids are distinct.
    EXPECT_EQ(seen.size(), 1000);
}
