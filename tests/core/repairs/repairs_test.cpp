/*
 * Tests two repairs of scripts written by older versions, on documents parsed from text.
 * LegacyTransitionRepair moves a transition kept in the Effect field into a {lirenna:tr ...} block
 * at the front of the text. CustomFontAliasMigration replaces known Custom_ font names in style
 * fonts and in \fn tags. oldScript builds a one-style script through AssParser. The checks compare
 * the returned events and styles with the input, including whether untouched lines come back as
 * the very same objects.
 */
#include "ass/ass_parser.h"
#include "ass/custom_font_alias_migration.h"
#include "ass/legacy_transition_repair.h"
#include "ass/transition_engine.h"
#include "ass/transition_preset.h"

#include <gtest/gtest.h>

using namespace lirenna;

namespace {

// A script as older versions wrote it: one style, the given dialogue lines.
AssDocumentPtr oldScript(const QStringList& dialogue, const QString& styleFont = QStringLiteral("Arial"))
{
    // The style's font is the only variable field. Each given line supplies Effect and Text after
    // the fixed prefix, and the first comma splits them: ",plain" has an empty effect.
    QString text = QStringLiteral("[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n\n"
                                  "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
                                  "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, "
                                  "Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, "
                                  "Encoding\nStyle: Default,")
        + styleFont
        + QStringLiteral(",48,&H00FFFFFF,&H00FFFFFF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,2,2,20,20,20,1\n\n"
                         "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n");
    for (const QString& line : dialogue) {
        // Every line runs from 1 s to 4 s on Default. Only Effect and Text vary between lines.
        text += QStringLiteral("Dialogue: 0,0:00:01.00,0:00:04.00,Default,,0,0,0,") + line + QLatin1Char('\n');
    }
    return AssParser::parse(text);
}

// Fills both sides of a TransitionSpec; fields not set here keep their defaults.
TransitionSpec spec(TransitionPreset in, int inMs, TransitionPreset out, int outMs)
{
    TransitionSpec s;
    s.inPreset = in;
    s.inMs = inMs;
    s.outPreset = out;
    s.outMs = outMs;
    return s;
}

} // namespace

TEST(LegacyTransitionRepair, RepairsOldFormsAndKeepsTheRest)
{
    struct Case {
        QString line; // Effect,Text as an old version wrote them
        std::optional<TransitionSpec> expected;
        QString body;
    };
    // Durations are clamped to 100..2000 ms: 50 becomes 100, and 5000 or the huge number becomes
    // 2000. Single-duration forms give no out transition with 400 ms. A matching \fad already in
    // the text leaves the body. A lowercase name, a non-number, an unknown preset or an empty
    // effect are left alone.
    const Case cases[] = {
        {"Fade(300,500),Hello", spec(TransitionPreset::fade, 300, TransitionPreset::fade, 500), "Hello"},
        {"Fade(300,500),{\\fad(300,500)}Hello", spec(TransitionPreset::fade, 300, TransitionPreset::fade, 500),
         "Hello"},
        {" Fade(50 ,99999999999999999999999),Hi, there",
         spec(TransitionPreset::fade, 100, TransitionPreset::fade, 2000), "Hi, there"},
        {"Zoom;50,Zoomed", spec(TransitionPreset::zoom, 100, TransitionPreset::none, 400), "Zoomed"},
        {"SlideUp;5000,Up", spec(TransitionPreset::slideUp, 2000, TransitionPreset::none, 400), "Up"},
        {"SlideDown;700,{\\i1}Down", spec(TransitionPreset::slideDown, 700, TransitionPreset::none, 400), "{\\i1}Down"},
        {"slideup;300,wrong case", std::nullopt, "wrong case"},
        {"Fade(300,no number), text", std::nullopt, "no number), text"},
        {"Banner;20,scrolling", std::nullopt, "scrolling"},
        {",plain", std::nullopt, "plain"},
    };
    QStringList lines;
    for (const Case& c : cases) {
        lines << c.line;
    }
    const AssDocumentPtr doc = oldScript(lines);
    ASSERT_EQ(doc->events.size(), qsizetype(std::size(cases)));
    const auto [events, repaired] = LegacyTransitionRepair::run(*doc);
    // Six of the ten cases have an expected spec. The other four must not be counted.
    EXPECT_EQ(repaired, 6);
    ASSERT_EQ(events.size(), doc->events.size());
    for (qsizetype i = 0; i < events.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.line.toStdString());
        if (!c.expected) {
            // An unrepaired line comes back as the same pointer, not as an equal copy.
            EXPECT_EQ(events[i], doc->events[i]); // the same line object
            continue;
        }
        // A repaired line loses its effect but keeps id and start. Its text begins with the
        // lirenna:tr block, which TransitionEngine::parse reads back into the spec and the
        // remaining body.
        EXPECT_EQ(events[i]->effect, QString());
        EXPECT_EQ(events[i]->id, doc->events[i]->id);
        EXPECT_EQ(events[i]->start, doc->events[i]->start);
        const ParsedTransition parsed = TransitionEngine::parse(events[i]->text);
        EXPECT_EQ(parsed.spec, c.expected);
        EXPECT_EQ(parsed.body, c.body);
        EXPECT_TRUE(events[i]->text.startsWith(QStringLiteral("{lirenna:tr "))) << events[i]->text.toStdString();
    }
}

TEST(LegacyTransitionRepair, LineWithUnknownStyleUsesDefault)
{
    AssDocumentPtr doc = oldScript({QStringLiteral("Zoom;400,Hi")});
    AssEvent::Changes changes;
    changes.style = QStringLiteral("Gone");
    // copyWith applies only the style change, so the line keeps its "Zoom;400" effect while its
    // style names no style in the document.
    QList<AssEventPtr> events{doc->events.first()->copyWith(changes)};
    const auto [out, n] = LegacyTransitionRepair::run(*doc->copyWith(events));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(TransitionEngine::specOf(out.first()->text).inPreset, TransitionPreset::zoom);
    // The repair falls back to a default style but leaves the line's own style name as it was.
    EXPECT_EQ(out.first()->style, QStringLiteral("Gone"));

    // Without any style at all the built-in default serves.
    auto bare = doc->copyWith(events, AssStyleMap());
    EXPECT_EQ(LegacyTransitionRepair::run(*bare).second, 1);
}

TEST(CustomFontAliasMigration, ReplacesKnownAliasesInStylesAndTags)
{
    const QMap<QString, QString> aliases{{QStringLiteral("Custom_My_Font_Bold"), QStringLiteral("My Font")},
                                         {QStringLiteral("Custom_Other"), QStringLiteral("Other & Co")}};
    const AssDocumentPtr doc = oldScript(
        {QStringLiteral(",{\\fnCustom_My_Font_Bold}one"),
         QStringLiteral(",{\\b1\\fnCustom_My_Font_Bold\\i1}two {\\fnCustom_Unknown}x{\\fnCustom_Other}y"),
         QStringLiteral(",no tags \\fnCustom_My_Font_Bold outside a block"), QStringLiteral(",{\\fnArial}plain")},
        QStringLiteral("Custom_My_Font_Bold"));

    // Alias keys must match whole names; the replacement text is put in as it stands, "&"
    // included.
    const CustomFontAliasMigration::Result r = CustomFontAliasMigration::run(*doc, aliases);
    // One style and three tags. Outside a block the name runs on to the end of the
    // text, which is no known alias.
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(r.styles.value(QStringLiteral("Default"))->fontName, QStringLiteral("My Font"));
    // The migrated style map keeps the same style names; only font names change.
    EXPECT_EQ(r.styles.keys(), doc->styles.keys());
    EXPECT_EQ(r.events[0]->text, QStringLiteral("{\\fnMy Font}one"));
    EXPECT_EQ(r.events[1]->text, QStringLiteral("{\\b1\\fnMy Font\\i1}two {\\fnCustom_Unknown}x{\\fnOther & Co}y"));
    // Lines with no known alias in a tag block come back as the same objects.
    EXPECT_EQ(r.events[2], doc->events[2]);
    EXPECT_EQ(r.events[3], doc->events[3]);

    // Nothing known: nothing changes, the very same objects come back.
    const auto none = CustomFontAliasMigration::run(*doc, {});
    EXPECT_EQ(none.count, 0);
    // With nothing to replace, the style map compares equal and the event list holds the same
    // pointers.
    EXPECT_TRUE(none.styles == doc->styles);
    EXPECT_EQ(none.events, doc->events);
    const auto unknown = CustomFontAliasMigration::run(*doc, {{QStringLiteral("Custom_X"), QStringLiteral("X")}});
    EXPECT_EQ(unknown.count, 0);
    EXPECT_EQ(unknown.events, doc->events);
}
