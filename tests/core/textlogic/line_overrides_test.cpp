/*
 * Tests how per-line overrides are read from and written into a line's leading tag block. It
 * covers how block contents split into tags, how tag values are read, and how a property value
 * becomes tags. It also checks that setting a property writes only what differs from the style,
 * and how a line's effective style is worked out. The preset table is checked too, along with how
 * presets apply to a style or a line. The helpers setOn and effectiveOf wrap text in a fresh
 * 2-second event, so each case is one call.
 */
#include "ass/line_overrides.h"
#include "ass/style_presets.h"
#include "ass/transition_engine.h"

#include "text_printers.h"

#include <gtest/gtest.h>

using namespace lirenna;
using namespace std::chrono_literals;
using LP = LineProperty;

namespace {

// Sets one property on a fresh event from 0 to 2000 ms with an empty script info, and returns only
// the resulting text.
QString setOn(const QString& text, LP property, const LineValue& value, const AssStyle& style = AssStyle{})
{
    const auto e = AssEvent::make(QStringLiteral("id"), 0ms, 2000ms, text);
    return LineOverrides::set(*e, property, value, style, AssScriptInfo{})->text;
}

// The style that a line's tags produce over the given style.
AssStylePtr effectiveOf(const QString& text, const AssStyle& style = AssStyle{})
{
    return LineOverrides::effective(*AssEvent::make(QStringLiteral("id"), 0ms, 2000ms, text), style);
}

} // namespace

// split takes the inside of a block, without braces, and returns its pieces in order.
TEST(LineOverrides, SplitsBlocksIntoTags)
{
    struct Case {
        const char16_t* inner;
        QStringList pieces;
    };
    // A transform keeps its nested parentheses and the tags inside it. Text with no backslash,
    // such as note, is a piece of its own. A doubled backslash gives two lone ones, and empty
    // input gives no pieces.
    const Case cases[] = {
        {u"\\b1\\i1", {QStringLiteral("\\b1"), QStringLiteral("\\i1")}},
        {u"note\\b1", {QStringLiteral("note"), QStringLiteral("\\b1")}},
        {u"\\t(0,500,\\bord4\\clip(1,2,3,4))\\bord1",
         {QStringLiteral("\\t(0,500,\\bord4\\clip(1,2,3,4))"), QStringLiteral("\\bord1")}},
        {u"\\pos(1,2)\\b1", {QStringLiteral("\\pos(1,2)"), QStringLiteral("\\b1")}},
        {u"\\t(0,5,\\b1\\i1", {QStringLiteral("\\t(0,5,\\b1\\i1")}}, // an unclosed transform swallows the rest
        {u"\\fn(x)\\b1", {QStringLiteral("\\fn(x)"), QStringLiteral("\\b1")}},
        {u"", {}},
        {u"\\\\", {QStringLiteral("\\"), QStringLiteral("\\")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LineOverrides::split(QString::fromUtf16(c.inner)), c.pieces)
            << QString::fromUtf16(c.inner).toStdString();
    }
}

TEST(LineOverrides, ReadsTheLeadingBlockOnly)
{
    // \c is read as 1c. With two \an tags, the first one counts, not the later one.
    const TagValues read = LineOverrides::readTags(QStringLiteral("{\\b1\\c&H0000FF&\\an8\\an2}Hi"));
    EXPECT_EQ(read, (TagValues{{"b", "1"}, {"1c", "&H0000FF&"}, {"an", "8"}}));
    // A block that is not at the start, or is never closed, gives nothing.
    EXPECT_TRUE(LineOverrides::readTags(QStringLiteral("Hi {\\b1}")).isEmpty());
    EXPECT_TRUE(LineOverrides::readTags(QStringLiteral("{\\b1")).isEmpty());
    // Whole-tag matches: \bord2 is no "b", \shad1 no "s", \fsp2 no "fs"; later values win.
    EXPECT_EQ(
        LineOverrides::readTags(QStringLiteral("{\\bord2\\shad1\\fsp2\\fs30\\fr15\\fs+4\\1c\\blur3\\fnArial Bold}x")),
        (TagValues{{"bord", "2"},
                   {"shad", "1"},
                   {"fsp", "2"},
                   {"fs", "+4"},
                   {"frz", "15"},
                   {"1c", ""},
                   {"fn", "Arial Bold"}}));
    // A tag that ends in a newline is not a whole match.
    EXPECT_FALSE(LineOverrides::readTags(QStringLiteral("{\\b1\n}x")).contains(QStringLiteral("b")));
}

TEST(LineOverrides, TagValues)
{
    // Color's top byte is opacity. For 0x80123456, the RGB bytes 12 34 56 are written reversed as
    // &H563412&, and the alpha is inverted as 0xFF − 0x80 = 0x7F. Full opacity 0xFF gives &H00&.
    EXPECT_EQ(LineOverrides::tagsOf(LP::primaryColour, Color(0xFFFFFFFF)),
              (TagValues{{"1c", "&HFFFFFF&"}, {"1a", "&H00&"}}));
    EXPECT_EQ(LineOverrides::tagsOf(LP::backColour, Color(0x80123456)),
              (TagValues{{"4c", "&H563412&"}, {"4a", "&H7F&"}}));
    // Numbers print without trailing zeros: 3.0 as 3 and 2.5 as 2.5.
    EXPECT_EQ(LineOverrides::tagsOf(LP::outline, 3.0), (TagValues{{"bord", "3"}}));
    EXPECT_EQ(LineOverrides::tagsOf(LP::outline, 2.5), (TagValues{{"bord", "2.5"}}));
    EXPECT_EQ(LineOverrides::tagsOf(LP::shadow, 0.245), (TagValues{{"shad", "0.25"}}));
    EXPECT_EQ(LineOverrides::tagsOf(LP::angle, -12.0), (TagValues{{"frz", "-12"}}));
    EXPECT_EQ(LineOverrides::tagsOf(LP::fontSize, 40), (TagValues{{"fs", "40"}}));
    EXPECT_EQ(LineOverrides::tagsOf(LP::fontName, QStringLiteral("Noto Sans JP")), (TagValues{{"fn", "Noto Sans JP"}}));
    EXPECT_EQ(LineOverrides::tagsOf(LP::alignment, 8), (TagValues{{"an", "8"}}));
    EXPECT_EQ(LineOverrides::tagsOf(LP::strikeOut, true), (TagValues{{"s", "1"}}));
    // marginV gives no tag; margins are kept in the event's fields instead, as the setAll case
    // below shows.
    EXPECT_TRUE(LineOverrides::tagsOf(LP::marginV, 30).isEmpty());
}

TEST(LineOverrides, SetWritesOnlyDifferences)
{
    AssStyle style; // not bold, white, outline 2
    struct Case {
        const char16_t* text;
        LP property;
        LineValue value;
        const char16_t* expected;
    };
    // An outline of 2.004 against the style's 2 counts as equal and drops the tag. Only the \bord
    // outside the transform is replaced. A new tag joins an existing block after its note. When
    // the block is unclosed, a new block goes in front of it.
    const Case cases[] = {
        {u"Hello", LP::bold, true, u"{\\b1}Hello"},
        {u"{\\b1}Hello", LP::bold, false, u"Hello"},
        {u"{\\c&H0000FF&\\i1}Hi", LP::primaryColour, Color(0xFFFFFFFF), u"{\\i1}Hi"},
        {u"{\\c&H0000FF&\\i1}Hi", LP::primaryColour, Color(0xFF102030), u"{\\1c&H302010&\\i1}Hi"},
        // Same RGB as the style, other alpha: only the alpha tag.
        {u"Hi", LP::primaryColour, Color(0x80FFFFFF), u"{\\1a&H7F&}Hi"},
        {u"{\\bord5}x", LP::outline, 2.004, u"x"},
        {u"{\\t(0,500,\\bord4)\\bord1}x", LP::outline, 3.0, u"{\\t(0,500,\\bord4)\\bord3}x"},
        {u"{note}Hi", LP::bold, true, u"{note\\b1}Hi"},
        // Duplicates of a kind disappear; the new tag takes the first one's place.
        {u"{\\fs20\\b1\\fs30}x", LP::fontSize, 60.0, u"{\\fs60\\b1}x"},
        {u"{\\fr10}x", LP::angle, 5.0, u"{\\frz5}x"},
        {u"{}x", LP::bold, false, u"{}x"},
        {u"{\\b1", LP::italic, true, u"{\\i1}{\\b1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(setOn(QString::fromUtf16(c.text), c.property, c.value, style), QString::fromUtf16(c.expected));
    }
}

TEST(LineOverrides, SetToTheStylesOwnValueLeavesNoTag)
{
    AssStyle style;
    style.fontName = QStringLiteral("Arimo");
    style.bold = -1;
    style.angle = 12.5;
    style.primaryColour = Color(0xCC336699);
    // Walks every property from the first up to marginV, setting each to the style's own value.
    // The style has a non-default font, bold, angle and colour, so the equality is tested away
    // from the defaults too.
    for (int p = 0; p <= static_cast<int>(LP::marginV); ++p) {
        const auto property = static_cast<LP>(p);
        const auto own = LineOverrides::valueOf(style, property);
        const auto e = AssEvent::make(QStringLiteral("id"), 0ms, 2000ms, QStringLiteral("{\\pos(1,2)}Hi"));
        const auto changed = LineOverrides::set(*e, property, own, style, AssScriptInfo{});
        EXPECT_EQ(changed->text, e->text) << p;
        // Setting a margin to the style's own value leaves the event's margin fields at 0.
        EXPECT_EQ(changed->marginL + changed->marginR + changed->marginV, 0) << p;
        // Nothing was written, so the line's effective style is the style itself.
        EXPECT_EQ(*LineOverrides::effective(*changed, style), style) << p;
    }
}

TEST(LineOverrides, SetKeepsTheTransition)
{
    const auto e = AssEvent::make(
        QStringLiteral("id"), 0ms, 2000ms,
        QStringLiteral("{lirenna:tr in=pop:400}{\\fad(400,0)\\fscx120\\fscy120\\t(0,400,\\fscx100\\fscy100)}Hi"));
    // Sets scaleX 50 on a line that has a transition marker and its generated block.
    const auto changed = LineOverrides::set(*e, LP::scaleX, 50.0, AssStyle{}, AssScriptInfo{});
    // The override lands in the body; the generated tags are made again from the style.
    EXPECT_EQ(changed->text,
              QStringLiteral(
                  "{lirenna:tr in=pop:400}{\\fad(400,0)\\fscx120\\fscy120\\t(0,400,\\fscx100\\fscy100)}{\\fscx50}Hi"));
    // The effective style reads the override placed after the generated block.
    EXPECT_EQ(LineOverrides::effective(*changed, AssStyle{})->scaleX, 50.0);

    // Margins go to the event's fields and leave the text alone: marginL becomes 33, while marginV
    // 20 leaves the field at 0.
    const auto margin = LineOverrides::setAll(*e, {{LP::marginV, 20}, {LP::marginL, 33}}, AssStyle{}, AssScriptInfo{});
    EXPECT_EQ(margin->marginV, 0);
    EXPECT_EQ(margin->marginL, 33);
    EXPECT_EQ(margin->text, e->text);
}

TEST(LineOverrides, EffectiveStyle)
{
    // \b also reads weights: 700 is bold (-1) and 400 is not; \b1 is bold.
    EXPECT_EQ(effectiveOf(QStringLiteral("{\\b700}x"))->bold, -1);
    EXPECT_EQ(effectiveOf(QStringLiteral("{\\b400}x"))->bold, 0);
    EXPECT_EQ(effectiveOf(QStringLiteral("{\\b1}x"))->bold, -1);
    // \an0 gives 2, and of \an7\an3 the first one counts.
    EXPECT_EQ(effectiveOf(QStringLiteral("{\\an0}x"))->alignment, 2);
    EXPECT_EQ(effectiveOf(QStringLiteral("{\\an7\\an3}x"))->alignment, 7);
    // \1a &H80& is inverted to opacity 0x7F over white. \3a &H1FF& leaves the outline colour at
    // 0x00000000.
    EXPECT_EQ(effectiveOf(QStringLiteral("{\\1a&H80&}x"))->primaryColour, Color(0x7FFFFFFF));
    EXPECT_EQ(effectiveOf(QStringLiteral("{\\3a&H1FF&}x"))->outlineColour, Color(0x00000000));
    // \c&H0000FF& is in BGR order, so it reads as opaque red 0xFFFF0000. An empty \c or \1a leaves
    // the white unchanged.
    EXPECT_EQ(effectiveOf(QStringLiteral("{\\c&H0000FF&}x"))->primaryColour, Color(0xFFFF0000));
    EXPECT_EQ(effectiveOf(QStringLiteral("{\\c\\1a}x"))->primaryColour, Color(0xFFFFFFFF));
    // \fs+5 gives 5, not 48 + 5. An empty or malformed size falls back to 48, and an empty \fn
    // falls back to Arial.
    EXPECT_EQ(effectiveOf(QStringLiteral("{\\fs+5}x"))->fontSize, 5.0);
    EXPECT_EQ(effectiveOf(QStringLiteral("{\\fs}x"))->fontSize, 48.0);
    EXPECT_EQ(effectiveOf(QStringLiteral("{\\fs1.2.3}x"))->fontSize, 48.0);
    EXPECT_EQ(effectiveOf(QStringLiteral("{\\fn}x"))->fontName, QStringLiteral("Arial"));
    // Any non-zero \i counts as italic.
    EXPECT_EQ(effectiveOf(QStringLiteral("{\\i5\\u0\\s1}x"))->italic, -1);
    // An integer too large to read leaves bold at 0.
    EXPECT_EQ(effectiveOf(QStringLiteral("{\\b99999999999999999999999}x"))->bold, 0);
    // A value reads by its value, however many leading zeros it has.
    const QString zeros(63, u'0');
    EXPECT_EQ(effectiveOf(QStringLiteral("{\\i") + zeros + QStringLiteral("1}x"))->italic, -1);
    EXPECT_EQ(effectiveOf(QStringLiteral("{\\fs") + zeros + QStringLiteral("36.5}x"))->fontSize, 36.5);
    EXPECT_EQ(effectiveOf(QStringLiteral("{\\1a&H") + zeros + QStringLiteral("80&}x"))->primaryColour,
              Color(0x7FFFFFFF));
    // Read behind the transition marker and generated block.
    EXPECT_EQ(effectiveOf(QStringLiteral("{lirenna:tr in=fade:300}{\\fad(300,0)}{\\shad4}x"))->shadow, 4.0);
    auto e = AssEvent::make(QStringLiteral("id"), 0ms, 1000ms, QStringLiteral("x"));
    AssEvent::Changes margin;
    margin.marginR = 7;
    // A margin set on the event carries into the effective style.
    auto withMargin = e->copyWith(margin);
    EXPECT_EQ(LineOverrides::effective(*withMargin, AssStyle{})->marginR, 7);
}

TEST(StylePreset, TableAndApplication)
{
    const auto& all = StylePreset::all();
    // Ten presets, in a fixed order.
    ASSERT_EQ(all.size(), 10);
    QStringList ids;
    for (const auto& p : all) {
        ids << p.id;
    }
    EXPECT_EQ(ids,
              (QStringList{"classic", "yellow", "darkBox", "lightBox", "neon", "boldRed", "softShadow", "cinema",
                           "comic", "pop"}));

    const StylePreset* dark = StylePreset::byId(QStringLiteral("darkBox"));
    ASSERT_NE(dark, nullptr);
    AssStyle base;
    base.bold = -1;
    // darkBox on a bold base gives an opaque box and clears bold to 0. Applying classic on top
    // switches back to an outline.
    const auto boxed = dark->applyTo(base);
    EXPECT_EQ(boxed->borderStyle, BorderStyle::opaqueBox);
    EXPECT_EQ(boxed->primaryColour, Color(0xFFFFFFFF));
    EXPECT_EQ(boxed->outlineColour, Color(0xB3000000));
    EXPECT_EQ(boxed->outline, 8.0);
    EXPECT_EQ(boxed->bold, 0);
    EXPECT_EQ(StylePreset::byId(QStringLiteral("classic"))->applyTo(*boxed)->borderStyle, BorderStyle::outline);

    const StylePreset* pop = StylePreset::byId(QStringLiteral("pop"));
    const LineValues v = pop->values();
    // pop carries seven values, with primaryColour first and fontName last; neon carries six.
    ASSERT_EQ(v.size(), 7);
    EXPECT_EQ(v.entries()[0].first, LP::primaryColour);
    EXPECT_EQ(v.entries()[6], (LineValues::Entry{LP::fontName, QStringLiteral("Luckiest Guy")}));
    EXPECT_EQ(StylePreset::byId(QStringLiteral("neon"))->values().size(), 6);
    EXPECT_EQ(StylePreset::byId(QStringLiteral("neon"))->applyTo(base)->backColour, Color(0x8000E5FF));
    // An unknown id gives nullptr.
    EXPECT_EQ(StylePreset::byId(QStringLiteral("nope")), nullptr);

    // Applied to a line, a preset writes only what differs from the line's style.
    const auto line = AssEvent::make(QStringLiteral("id"), 0ms, 1000ms, QStringLiteral("Hi"));
    // yellow on the default style yields four tags: colour &H00E0FF& in BGR order, outline 3,
    // shadow 0 and bold.
    const auto yellow = LineOverrides::setAll(*line, StylePreset::byId(QStringLiteral("yellow"))->values(), AssStyle{},
                                              AssScriptInfo{});
    EXPECT_EQ(yellow->text, QStringLiteral("{\\1c&H00E0FF&\\bord3\\shad0\\b1}Hi"));
}
