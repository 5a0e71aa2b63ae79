/*
 * Checks how LinePlacement places an ASS line. anchor finds the point the line is aligned to from
 * the style, the line's own margin and any override tags. moveTo, rotateTo and setOrigin rewrite
 * the leading tag block, and pivot reads the rotation origin back. Every case uses a 1920x1080
 * script and unequal margins, so a wrong margin shows in the expected numbers. Transition tags
 * written by TransitionEngine must survive every rewrite.
 */
#include "ass/line_placement.h"
#include "ass/transition_engine.h"

#include <gtest/gtest.h>

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

// Defaults to a 1920x1080 play resolution, the space all expected coordinates below are in.
AssScriptInfo script(qint64 x = 1920, qint64 y = 1080)
{
    AssScriptInfo info;
    info.playResX = x;
    info.playResY = y;
    return info;
}

// Distinct margins make each expected anchor show which one was used: with alignment 2 the centre
// is (40 + 1920 - 20) / 2 = 970 and the bottom is 1080 - 30 = 1050.
AssStyle styleAligned(int alignment)
{
    AssStyle s;
    s.alignment = alignment;
    s.marginL = 40;
    s.marginR = 20;
    s.marginV = 30;
    return s;
}

} // namespace

TEST(LinePlacement, AnchorIsWhereTheRendererAlignsTheLine)
{
    struct Case {
        const char* name;
        QString text;
        int alignment;
        int eventMarginV;
        QPointF expected;
    };
    const QList<Case> cases{
        {"bottom centre between the margins", QStringLiteral("Hello"), 2, 0, {970, 1050}},
        {"bottom left", QStringLiteral("Hello"), 1, 0, {40, 1050}},
        {"top right", QStringLiteral("Hello"), 9, 0, {1900, 30}},
        {"middle ignores the vertical margin", QStringLiteral("Hello"), 5, 0, {970, 540}},
        {"the line's own margin wins", QStringLiteral("Hello"), 2, 100, {970, 980}},
        {"an override alignment counts", QStringLiteral("{\\an7}Hello"), 2, 0, {40, 30}},
        {"a \\pos is the anchor", QStringLiteral("{\\an7\\pos(12.5,300)}Hello"), 2, 0, {12.5, 300}},
        {"else the start of a \\move", QStringLiteral("{\\move(10,20,30,40)}Hello"), 2, 0, {10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An event marginV of 0 leaves the style's margin in force, while 100 replaces it, giving
        // 1080 - 100 = 980 for the bottom case.
        auto event = AssEvent::make(QStringLiteral("a"), 0s, 2s, c.text)->copyWith({.marginV = c.eventMarginV});
        EXPECT_EQ(LinePlacement::anchor(*event, styleAligned(c.alignment), script()), c.expected);
    }
}

TEST(LinePlacement, MovingWritesWholeScriptPixelsIntoTheLeadingBlock)
{
    const AssStyle style = styleAligned(2);
    struct Case {
        const char* name;
        QString text;
        QPointF to;
        QString expected;
    };
    // Positions are rounded to whole pixels, so (100.4, 200.5) becomes (100, 201). A \move is
    // shifted by the same offset at both ends, here (5,-5), and so is an \org, so (0,50) becomes
    // (10,40).
    const QList<Case> cases{
        {"a plain line gets a \\pos", QStringLiteral("Hello"), {100.4, 200.5}, QStringLiteral("{\\pos(100,201)}Hello")},
        {"a \\pos is replaced in its place",
         QStringLiteral("{\\b1\\pos(1,2)\\i1}Hi"),
         {5, 6},
         QStringLiteral("{\\b1\\pos(5,6)\\i1}Hi")},
        {"a \\move keeps its path and times",
         QStringLiteral("{\\move(10,20,30,40,100,900)}Hi"),
         {15, 15},
         QStringLiteral("{\\move(15,15,35,35,100,900)}Hi")},
        {"an \\org moves along",
         QStringLiteral("{\\pos(100,100)\\org(0,50)\\frz30}Hi"),
         {110, 90},
         QStringLiteral("{\\pos(110,90)\\org(10,40)\\frz30}Hi")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto event = AssEvent::make(QStringLiteral("a"), 0s, 2s, c.text);
        EXPECT_EQ(LinePlacement::moveTo(*event, c.to, style, script())->text, c.expected);
    }
}

TEST(LinePlacement, TurningAndPivotingKeepTheTransition)
{
    const AssStyle style = styleAligned(2);
    TransitionSpec spec;
    spec.inPreset = TransitionPreset::fade;
    spec.inMs = 300;
    auto plain = AssEvent::make(QStringLiteral("a"), 0s, 2s, QStringLiteral("Hello"));
    auto event = plain->copyWith({.text = TransitionEngine::apply(spec, *plain, style, script())});

    // The three edits are chained, each on the last result, so each one must keep both the
    // transition tags and the tags the earlier steps wrote.
    auto moved = LinePlacement::moveTo(*event, {300, 400}, style, script());
    auto turned = LinePlacement::rotateTo(*moved, 372.5, style, script());
    auto pivoted = LinePlacement::setOrigin(*turned, {10.6, -4}, style, script());

    EXPECT_EQ(TransitionEngine::specOf(pivoted->text), TransitionEngine::specOf(event->text));
    // 372.5 degrees is written as 12.5, and the origin x of 10.6 is rounded to 11.
    EXPECT_EQ(TransitionEngine::strip(pivoted->text), QStringLiteral("{\\pos(300,400)\\frz12.5\\org(11,-4)}Hello"));
    EXPECT_EQ(LinePlacement::pivot(*pivoted, style, script()), QPointF(11, -4));
    // A turn is written the short way round.
    EXPECT_EQ(TransitionEngine::strip(LinePlacement::rotateTo(*moved, 270, style, script())->text),
              QStringLiteral("{\\pos(300,400)\\frz-90}Hello"));
    // Turning back to the style's own angle leaves no tag behind.
    EXPECT_EQ(TransitionEngine::strip(LinePlacement::rotateTo(*turned, 0, style, script())->text),
              QStringLiteral("{\\pos(300,400)}Hello"));
}
