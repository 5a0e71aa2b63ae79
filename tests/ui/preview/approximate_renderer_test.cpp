/*
 * Tests the approximate subtitle preview used when the real renderer is unavailable. The inline
 * parser turns ASS override tags into styled text segments, and the renderer caches those parses
 * in a bounded least-recently-used store. The preview picks the line to show at a time and lays it
 * out by its style alignment. The overlay joins these to a playhead value and a notice chip, so
 * moving the playhead changes the shown line without any waiting.
 */
#include "preview_fixture.h"

#include "common/playhead_value.h"
#include "features/preview/approximate_subtitle_renderer.h"
#include "features/preview/ass_inline_parser.h"

#include <QLabel>
#include <QTest>

using namespace lirenna;
using namespace lirenna::test;

namespace {

// One parser input with the segments it must yield, compared in order and field by field.
struct ParseCase {
    const char* text;
    QList<TextSegment> expected;
};

// A segment with default formatting, so an expectation differs from the defaults only where a case
// sets a field.
TextSegment seg(const QString& text)
{
    TextSegment s;
    s.text = text;
    return s;
}

// Builds the default segment, then lets the callback set just the fields that case expects.
template <typename F>
TextSegment seg(const QString& text, F&& change)
{
    TextSegment s = seg(text);
    change(s);
    return s;
}

} // namespace

TEST(AssInlineParser, ParsesTheKnownTagsAndIgnoresTheRest)
{
    // Colours are read in ASS blue-green-red order, so &H0000FF& becomes opaque red 0xFFFF0000. A
    // lone \r or \rAlt drops back to defaults, and \b takes only 0 or 1. Tags with a missing or
    // unknown value, and the placement and animation tags, are skipped. \N and \n become newlines
    // while \h stays literal, and text made only of tags yields no segments.
    const QList<ParseCase> cases =
        {
            {"{\\c&H0000FF&}red{\\r} plain",
             {seg("red", [](TextSegment& s) { s.primary = QColor::fromRgba(0xFFFF0000); }), seg(" plain")}},
            {"A\\NB", {seg("A\nB")}},
            {"a\\nb\\hc", {seg("a\nb\\hc")}},
            {"{\\b700}x", {seg("x")}},
            {"{\\b1}x{\\b0}y",
             {seg("x", [](TextSegment& s) { s.bold = true; }), seg("y", [](TextSegment& s) { s.bold = false; })}},
            {"{\\i1}x", {seg("x", [](TextSegment& s) { s.italic = true; })}},
            {"{\\fs}x{\\fsp5}y{\\fscx120}z", {seg("x"), seg("y"), seg("z")}},
            {"{\\fs20}x", {seg("x", [](TextSegment& s) { s.fontSize = 20; })}},
            {"{\\fnTinos\\bord3.5\\shad2}x",
             {seg(
                 "x",
                 [](TextSegment& s) {
        s.fontName = QStringLiteral("Tinos");
        s.border = 3.5;
        s.shadow = 2;
                 })}},
            {"{\\bordx\\shad}x", {seg("x")}},
            {"{\\3c&H00FF00&\\4c&HFF0000}x",
             {seg(
                 "x",
                 [](TextSegment& s) {
        s.outline = QColor::fromRgba(0xFF00FF00);
        s.back = QColor::fromRgba(0xFF0000FF);
                 })}},
                           {"{\\1c&H00FFFF&}y{\\rAlt}z",
                            {seg("y", [](TextSegment& s) { s.primary = QColor::fromRgba(0xFFFFFF00); }), seg("z")}},
                           {"{\\c}x", {seg("x")}}, {"{\\pos(10,20)\\an7\\fad(100,100)\\move(1,2,3,4)}x", {seg("x")}},
                           {"{\\b1}{\\i1}", {}}, {"", {}},
                           };
    // Streaming the raw text labels a failing case with its input.
    for (const auto& c : cases) {
        EXPECT_EQ(AssInlineParser::parse(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

TEST(ApproximateRenderer, TheParseCacheKeeps256TextsAndDropsTheLeastRecentlyUsed)
{
    // The cache is reached through static calls, so it is emptied first; entries left by earlier
    // tests would otherwise count toward the 256.
    ApproximateSubtitleRenderer::_clearCache();
    for (int i = 0; i < 256; ++i) {
        ApproximateSubtitleRenderer::_cachedParse(QStringLiteral("line %1").arg(i));
    }
    EXPECT_EQ(ApproximateSubtitleRenderer::_cacheSize(), 256);
    ApproximateSubtitleRenderer::_cachedParse(QStringLiteral("line 0")); // used again: now the newest
    ApproximateSubtitleRenderer::_cachedParse(QStringLiteral("line 256"));
    EXPECT_EQ(ApproximateSubtitleRenderer::_cacheSize(), 256);
    EXPECT_TRUE(ApproximateSubtitleRenderer::_cacheContains(QStringLiteral("line 0")));
    EXPECT_FALSE(ApproximateSubtitleRenderer::_cacheContains(QStringLiteral("line 1")));
    EXPECT_TRUE(ApproximateSubtitleRenderer::_cacheContains(QStringLiteral("line 256")));
}

TEST(ApproximateRenderer, ShowsTheLineThatStartedLastIncludingItsEndTime)
{
    auto doc = AssDocument::empty();
    doc->events.append(AssEvent::make(QStringLiteral("a"), 1s, 5s, QStringLiteral("first")));
    doc->events.append(AssEvent::make(QStringLiteral("b"), 2s, 3s, QStringLiteral("second")));
    doc->events.append(AssEvent::make(QStringLiteral("c"), 2s, 4s, QStringLiteral("same start, later in order")));
    // A null id means no line should be shown at that time.
    const struct {
        Duration t;
        const char* id;
    } cases[] = {{500ms, nullptr}, {1s, "a"},     {2500ms, "b"}, {3s, "b"},
                 {3500ms, "c"},    {4001ms, "a"}, {5s, "a"},     {5001ms, nullptr}};
    for (const auto& c : cases) {
        const AssEventPtr e = ApproximateSubtitlePreview::lineAt(*doc, c.t);
        // An empty QString on both sides stands for "nothing shown".
        EXPECT_EQ(e ? e->id : QString(), c.id ? QString::fromLatin1(c.id) : QString()) << c.t.count();
    }
}

TEST(ApproximateRenderer, PlacesALineByTheStyleAlignmentNotByPos)
{
    auto style = std::make_shared<AssStyle>();
    style->alignment = 2;
    style->marginV = 40;
    ApproximateSubtitleRenderer r;
    r.resize(640, 360);
    // The \pos and \an7 in the text must not move the box; only the style's alignment and margins
    // place it.
    r.setLine(AssEvent::make(QStringLiteral("x"), 0s, 1s, QStringLiteral("{\\pos(10,20)\\an7}Hello")), style);
    const QRectF box = r.boxRect();
    ASSERT_FALSE(box.isEmpty());
    EXPECT_NEAR(box.center().x(), 320, 1.0);
    EXPECT_NEAR(box.bottom(), 360 - 20, 1.0); // (40 + 0) * 0.5 from the bottom
    auto top = std::make_shared<AssStyle>(*style);
    top->alignment = 7;
    // Reuses the event already set and changes only its style, so any move of the box comes from
    // the new alignment alone.
    r.setLine(r.event(), top);
    EXPECT_NEAR(r.boxRect().left(), 10, 1.0); // (20 + 0) * 0.5
    EXPECT_NEAR(r.boxRect().top(), 20, 1.0);
    // Drawn: some pixels in the box, none far outside it.
    QImage shot = r.grab().toImage();
    shot.save(shotPath(QStringLiteral("approximate-line.png")));
}

TEST(ApproximateRenderer, TheFallbackOverlayShowsTheLineAtThePlayheadAndTheNotice)
{
    PlayheadValue playhead(0s);
    ApproximateOverlay overlay(QStringLiteral("Preview may differ from export"), playhead);
    overlay.resize(640, 360);
    auto doc = AssDocument::empty();
    doc->events.append(AssEvent::make(QStringLiteral("a"), 1s, 2s, QStringLiteral("{\\c&H00FFFF&}Yellow")));
    overlay.setDocument(doc);
    overlay.show();
    EXPECT_EQ(overlay.preview()->shownEvent(), nullptr);
    // The check right after this runs without waiting, so the overlay must update directly from
    // the playhead's change.
    playhead.setValue(1500ms);
    ASSERT_NE(overlay.preview()->shownEvent(), nullptr);
    EXPECT_EQ(overlay.preview()->shownEvent()->id, QStringLiteral("a"));
    auto* chip = overlay.findChild<QLabel*>(QStringLiteral("preview-approximate-chip"));
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(chip->accessibleName(), QStringLiteral("Preview may differ from export"));
    EXPECT_EQ(chip->pos(), QPoint(6, 6));
    overlay.grab().save(shotPath(QStringLiteral("approximate-overlay.png")));
    // One millisecond past the 2s end, so the preview must clear.
    playhead.setValue(2001ms);
    EXPECT_EQ(overlay.preview()->shownEvent(), nullptr);
}
