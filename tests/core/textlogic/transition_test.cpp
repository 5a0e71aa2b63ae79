/*
 * Tests the engine that turns an entry and exit preset, each with a length, into a "{lirenna:tr
 * ...}" marker plus a generated override block in front of a line's text, and reads both back.
 * apply normalises the spec and clamps lengths to the line. It places slides from the alignment
 * and margins over the script's play size, and writes rounded numbers. parse, specOf and strip
 * recover the spec and the untouched body. Worked outputs assume a default style on a default 1920
 * x 1080 script, and a seeded round trip checks every preset pair.
 */
#include "ass/transition_engine.h"

#include "text_printers.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <limits>

using namespace lirenna;
using namespace std::chrono_literals;
using P = TransitionPreset;

namespace {

// Each test line runs from 0 to ms with the fixed id "id"; a negative ms gives a line that ends
// before it starts.
AssEventPtr line(const QString& text, std::int64_t ms = 2000)
{
    return AssEvent::make(QStringLiteral("id"), 0ms, std::chrono::milliseconds(ms), text);
}

// A default AssScriptInfo is passed, giving the 1920 x 1080 play size that the expected
// coordinates below rely on.
QString applied(const TransitionSpec& spec, const QString& text, std::int64_t ms = 2000,
                const AssStyle& style = AssStyle{})
{
    return TransitionEngine::apply(spec, *line(text, ms), style, AssScriptInfo{});
}

// Unless given, the exit is none with 400 ms, the length the marker reads back for a part it does
// not write.
TransitionSpec spec(P in, int inMs, P out = P::none, int outMs = 400)
{
    return TransitionSpec{in, inMs, out, outMs};
}

} // namespace

TEST(TransitionSpec, WritesAndReadsMarkers)
{
    // A part is written only when its preset is not none, so an all-none spec gives
    // "{lirenna:tr}".
    EXPECT_EQ(spec(P::fade, 300, P::slideLeft, 200).toMarker(),
              QStringLiteral("{lirenna:tr in=fade:300 out=slide-left:200}"));
    EXPECT_EQ(spec(P::none, 400, P::pop, 250).toMarker(), QStringLiteral("{lirenna:tr out=pop:250}"));
    EXPECT_EQ(TransitionSpec{}.toMarker(), QStringLiteral("{lirenna:tr}"));

    struct Case {
        const char16_t* text;
        std::optional<TransitionSpec> spec;
        qsizetype offset;
    };
    // Each case gives the text, the spec read, and the offset just past the closing brace:
    // "{lirenna:tr in=fade:50 out=zoom:5000}" is 37 characters long. Lengths are clamped to
    // 100–2000, so 50 reads as 100 and 5000 as 2000. The marker must open the text, be closed, use
    // single spaces, name a known lower-case preset and give ASCII digits.
    const Case cases[] = {
        {u"{lirenna:tr in=fade:50 out=zoom:5000}", spec(P::fade, 100, P::zoom, 2000), 37},
        {u"{lirenna:tr in=sparkle:300}Hi", std::nullopt, 0},
        {u"{lirenna:tr}x", TransitionSpec{}, 12},
        // A later part of one kind overrides an earlier one.
        {u"{lirenna:tr in=fade:300 in=zoom:700}", spec(P::zoom, 700), 36},
        // More digits than any integer holds: the upper bound.
        {u"{lirenna:tr in=fade:99999999999999999999999999}", spec(P::fade, 2000), 47},
        {u"{lirenna:tr in=fade:0000000000000000000000000150}", spec(P::fade, 150), 49},
        {u"x{lirenna:tr in=fade:300}", std::nullopt, 0},
        {u"{lirenna:tr in=fade:300", std::nullopt, 0},
        {u"{lirenna:tr  in=fade:300}", std::nullopt, 0},
        {u"{lirenna:tr in=fade:}", std::nullopt, 0},
        {u"{lirenna:tr in=Fade:300}", std::nullopt, 0},
        {u"{lirenna:tr in=fade:\u0663\u0660\u0660}", std::nullopt, 0}, // Arabic-Indic digits are no digits here
        {u"{lirenna:trx}", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const auto got = TransitionSpec::parseMarker(QString::fromUtf16(c.text));
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        ASSERT_EQ(got.has_value(), c.spec.has_value());
        if (got) {
            EXPECT_EQ(got->first, *c.spec);
            EXPECT_EQ(got->second, c.offset);
        }
    }
    // An unreadable marker is no error for parse: the spec is empty and the whole text, marker
    // included, is the body.
    EXPECT_EQ(TransitionEngine::parse(QStringLiteral("{lirenna:tr in=sparkle:300}Hi")),
              (ParsedTransition{std::nullopt, QStringLiteral("{lirenna:tr in=sparkle:300}Hi")}));
}

TEST(TransitionEngine, WorkedExamples)
{
    AssStyle margins20; // 1920 x 1080, alignment 2, margins 20
    AssStyle translucentBack;
    translucentBack.backColour = Color(0x80000000);
    struct Case {
        TransitionSpec spec;
        std::int64_t ms;
        const char16_t* text;
        const char16_t* expected;
    };
    // Worked traces: a fade of 400 + 400 on a 500 ms line is scaled to 250 + 250. Slide-up anchors
    // at (960, 1060), the bottom centre 20 above the edge, and starts 54 lower, which is 5% of
    // 1080. A wipe widens its clip from zero width to full, and the wipe exit moves the clip's
    // left edge to 1920. After a fade entry, the clip starts full. Typewriter shows "H" at 200 ms
    // and "i" at 400 ms.
    const Case cases[] = {
        {spec(P::fade, 300, P::fade, 200), 2000, u"Hello",
         u"{lirenna:tr in=fade:300 out=fade:200}{\\fad(300,200)}Hello"},
        {spec(P::fade, 400, P::fade, 400), 500, u"Hello",
         u"{lirenna:tr in=fade:400 out=fade:400}{\\fad(250,250)}Hello"},
        {spec(P::slideUp, 400), 2000, u"Hi", u"{lirenna:tr in=slide-up:400}{\\an2\\move(960,1114,960,1060,0,400)}Hi"},
        {spec(P::none, 400, P::slideDown, 300), 2000, u"Hi",
         u"{lirenna:tr out=slide-down:300}{\\an2\\move(960,1060,960,1114,1700,2000)}Hi"},
        {spec(P::pop, 400), 2000, u"Hi",
         u"{lirenna:tr in=pop:400}{\\fad(400,0)\\fscx120\\fscy120\\t(0,400,\\fscx100\\fscy100)}Hi"},
        {spec(P::wipe, 400, P::wipe, 300), 2000, u"Hi",
         u"{lirenna:tr in=wipe:400 "
         u"out=wipe:300}{\\clip(0,0,0,1080)\\t(0,400,\\clip(0,0,1920,1080))\\t(1700,2000,\\clip(1920,0,1920,1080))}Hi"},
        {spec(P::fade, 300, P::wipe, 300), 2000, u"Hi",
         u"{lirenna:tr in=fade:300 "
         u"out=wipe:300}{\\fad(300,0)\\clip(0,0,1920,1080)\\t(1700,2000,\\clip(1920,0,1920,1080))}Hi"},
        {spec(P::typewriter, 400), 2000, u"Hi",
         u"{lirenna:tr in=typewriter:400}{}{\\1a&HFF&\\3a&HFF&\\4a&HFF&\\t(199,200,\\1a&H00&\\3a&H00&\\4a&H7F&)}H"
         u"{\\1a&HFF&\\3a&HFF&\\4a&HFF&\\t(399,400,\\1a&H00&\\3a&H00&\\4a&H7F&)}i"},
        // Two slides: the exit becomes a fade.
        {spec(P::slideUp, 400, P::slideDown, 300), 2000, u"Hi",
         u"{lirenna:tr in=slide-up:400 out=fade:300}{\\an2\\move(960,1114,960,1060,0,400)\\fad(0,300)}Hi"},
        // A user position drops a slide; with nothing left the marker goes.
        {spec(P::slideLeft, 400), 2000, u"{\\pos(100,100)}Hi", u"{\\pos(100,100)}Hi"},
        {spec(P::none, 400, P::none, 400), 2000, u"{lirenna:tr in=fade:300}{\\fad(300,0)}Hi", u"Hi"},
        // Exit-only presets are dropped from the exit.
        {spec(P::none, 400, P::spin, 400), 2000, u"Hi", u"Hi"},
        // A hand-written block of generated-type tags behind the marker is taken for the generated block.
        {spec(P::fade, 300), 2000, u"{lirenna:tr in=fade:300}{\\an8}Hi", u"{lirenna:tr in=fade:300}{\\fad(300,0)}Hi"},
        {spec(P::zoom, 400, P::zoom, 400), 2000, u"Hi",
         u"{lirenna:tr in=zoom:400 "
         u"out=zoom:400}{\\fscx0\\fscy0\\t(0,400,\\fscx100\\fscy100)\\t(1600,2000,\\fscx0\\fscy0)}Hi"},
        {spec(P::blur, 400, P::pop, 400), 2000, u"Hi",
         u"{lirenna:tr in=blur:400 "
         u"out=pop:400}{\\fad(400,400)\\blur20\\t(0,400,\\blur0)\\t(1600,2000,\\fscx120\\fscy120)}Hi"},
        {spec(P::spin, 400, P::blur, 400), 2000, u"Hi",
         u"{lirenna:tr in=spin:400 "
         u"out=blur:400}{\\fad(0,400)\\frz-360\\fscx0\\fscy0\\t(0,400,\\frz0\\fscx100\\fscy100)\\t(1600,2000,\\blur20)}"
         u"Hi"},
        {spec(P::flip, 400), 2000, u"Hi", u"{lirenna:tr in=flip:400}{\\fry90\\t(0,400,\\fry0)}Hi"},
        {spec(P::tracking, 400), 2000, u"Hi", u"{lirenna:tr in=tracking:400}{\\fad(400,0)\\fsp40\\t(0,400,\\fsp0)}Hi"},
        // The alignment of the body moves the anchor; right-aligned slide-right exit.
        {spec(P::none, 400, P::slideRight, 400), 2000, u"{\\an9}Hi",
         u"{lirenna:tr out=slide-right:400}{\\an9\\move(1900,20,1996,20,1600,2000)}{\\an9}Hi"},
        // A line that ends before it starts: lengths of zero, no negative times.
        {spec(P::fade, 300, P::zoom, 300), -500, u"Hi",
         u"{lirenna:tr in=fade:300 out=zoom:300}{\\t(0,0,\\fscx0\\fscy0)}Hi"},
    };
    // When both parts fade, they share one \fad: blur in with pop out gives \fad(400,400), and
    // spin in with blur out gives \fad(0,400).
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const AssStyle& style = c.spec.inPreset == P::typewriter ? translucentBack : margins20;
        EXPECT_EQ(applied(c.spec, text, c.ms, style), QString::fromUtf16(c.expected));
    }
    const QString typed = applied(spec(P::typewriter, 400), QStringLiteral("Hi"));
    // strip removes the marker, the empty block and each per-letter block, leaving the plain body.
    EXPECT_EQ(TransitionEngine::strip(typed), QStringLiteral("Hi"));
}

TEST(TransitionEngine, NumbersAreRoundedAndWrittenShort)
{
    AssStyle style;
    style.scaleX = 87.555;
    style.scaleY = 100.004;
    style.spacing = -1.5;
    AssScriptInfo info;
    info.playResX = 1281;
    const auto e = line(QStringLiteral("x"));
    // Pop starts at 120% of the style's scale: 87.555 × 1.2 = 105.066 is written 105.07, and
    // 100.004 × 1.2 = 120.0048 is written 120. Values round to two places and drop trailing zeros,
    // so 87.555 ends as 87.56.
    EXPECT_EQ(
        TransitionEngine::apply(spec(P::pop, 400), *e, style, info),
        QStringLiteral("{lirenna:tr in=pop:400}{\\fad(400,0)\\fscx105.07\\fscy120\\t(0,400,\\fscx87.56\\fscy100)}x"));
    // Tracking starts 40 above the style's spacing, so -1.5 + 40 = 38.5, and returns to -1.5.
    EXPECT_EQ(TransitionEngine::apply(spec(P::tracking, 300), *e, style, info),
              QStringLiteral("{lirenna:tr in=tracking:300}{\\fad(300,0)\\fsp38.5\\t(0,300,\\fsp-1.5)}x"));
    // The slide ends at the bottom centre, x = 1281 / 2 = 640.5, and starts 5% of 1281 (64.05)
    // further left, at 576.45.
    EXPECT_EQ(TransitionEngine::apply(spec(P::slideRight, 300), *e, style, info),
              QStringLiteral("{lirenna:tr in=slide-right:300}{\\an2\\move(576.45,1060,640.5,1060,0,300)}x"));
}

TEST(TransitionEngine, ClampsAndAligns)
{
    using Pair = std::pair<std::int64_t, std::int64_t>;
    // Lengths that fit the line are kept, as with 300 + 200 ≤ 2000. Otherwise the entry becomes in
    // × length / (in + out), rounded half away from zero, and the exit takes the rest. For
    // example, 400 × 500 / 800 = 250, and 100 × 100 / 300 = 33.3 gives 33 and 67.
    EXPECT_EQ(TransitionEngine::clampDurations(400, 400, 500), Pair(250, 250));
    EXPECT_EQ(TransitionEngine::clampDurations(300, 200, 2000), Pair(300, 200));
    EXPECT_EQ(TransitionEngine::clampDurations(100, 200, 100), Pair(33, 67));
    EXPECT_EQ(TransitionEngine::clampDurations(300, 100, 2), Pair(2, 0)); // 1.5 rounds away from zero
    // A negative line length gives zero for both parts.
    EXPECT_EQ(TransitionEngine::clampDurations(400, 400, -10), Pair(0, 0));
    EXPECT_EQ(TransitionEngine::clampDurations(0, 0, 0), Pair(0, 0));
    // Exact for any lengths, far beyond what a double holds exactly.
    constexpr std::int64_t big = (std::int64_t{1} << 53) + 1;
    // big × big / (2 × big) is 2^52 + 0.5, which rounds to 2^52 + 1 and leaves 2^52 for the exit.
    EXPECT_EQ(TransitionEngine::clampDurations(big, big, big),
              Pair((std::int64_t{1} << 52) + 1, std::int64_t{1} << 52));
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // The exact entry is (max − 1) / 2, which equals max / 2 since max is odd; the exit takes the
    // same.
    EXPECT_EQ(TransitionEngine::clampDurations(max, max, max - 1), Pair(max / 2, max / 2));
    // A negative entry is scaled like any other: −5 × 3 / 5 = −3, and the exit takes 3 − (−3) = 6.
    EXPECT_EQ(TransitionEngine::clampDurations(-5, 10, 3), Pair(-3, 6));

    AssStyle style;
    style.alignment = 7;
    // The first \an across the override blocks wins, so the later \an3 is ignored.
    EXPECT_EQ(TransitionEngine::effectiveAlignment(QStringLiteral("{\\b1\\an5}{\\an3}x"), style), 5);
    // "\an5" outside braces is plain text, and \an0 is no valid alignment, so the style's 7
    // applies.
    EXPECT_EQ(TransitionEngine::effectiveAlignment(QStringLiteral("\\an5{\\an0}x"), style), 7);
    style.alignment = 12;
    // An out-of-range style alignment of 12 falls back to 2.
    EXPECT_EQ(TransitionEngine::effectiveAlignment(QStringLiteral("x"), style), 2);

    AssStyle margins;
    margins.marginL = 10;
    margins.marginR = 30;
    margins.marginV = 40;
    AssEvent e;
    e.marginR = 50; // the line's own margin wins
    const AssScriptInfo info;
    // x is the left margin, the right edge less the right margin, or their midpoint: 1920 − 50 =
    // 1870 and (10 + 1870) / 2 = 940. y is 1080 − 40 = 1040 at the bottom, 540 in the middle and
    // 40 at the top. e sets only marginR, so the style's left 10 and vertical 40 apply.
    const std::pair<int, QPointF> anchors[] = {
        {1, {10, 1040}},  {2, {940, 1040}}, {3, {1870, 1040}}, {4, {10, 540}},  {5, {940, 540}},
        {6, {1870, 540}}, {7, {10, 40}},    {8, {940, 40}},    {9, {1870, 40}},
    };
    for (const auto& [a, p] : anchors) {
        EXPECT_EQ(TransitionEngine::anchor(e, margins, info, a), p) << a;
    }

    // Only \move or \pos inside an override block counts, and the block generated behind a marker
    // is not taken as the user's.
    EXPECT_TRUE(TransitionEngine::hasUserPosition(QStringLiteral("{\\b1\\move(1,2,3,4)}x")));
    EXPECT_FALSE(TransitionEngine::hasUserPosition(QStringLiteral("\\pos(1,2) {\\b1}")));
    EXPECT_FALSE(
        TransitionEngine::hasUserPosition(QStringLiteral("{lirenna:tr in=slide-up:300}{\\an2\\move(1,2,3,4,0,300)}x")));
}

TEST(TransitionEngine, NormalizeRules)
{
    // Typewriter is not allowed as an exit, so it becomes none and keeps its length.
    EXPECT_EQ(TransitionEngine::normalize(spec(P::fade, 300, P::typewriter, 300), false).spec,
              spec(P::fade, 300, P::none, 300));
    // Two slides become slide plus fade. With a user position, each slide is dropped, while a
    // non-slide entry such as zoom stays.
    EXPECT_EQ(TransitionEngine::normalize(spec(P::slideUp, 300, P::slideLeft, 300), false).spec,
              spec(P::slideUp, 300, P::fade, 300));
    EXPECT_EQ(TransitionEngine::normalize(spec(P::slideUp, 300, P::slideLeft, 300), true).spec,
              spec(P::none, 300, P::none, 300));
    EXPECT_EQ(TransitionEngine::normalize(spec(P::zoom, 300, P::slideLeft, 300), true).spec,
              spec(P::zoom, 300, P::none, 300));
}

TEST(TransitionEngine, TypewriterCountsGraphemeClustersAndSkipsInvisiblePieces)
{
    AssStyle style;
    // Family emoji with joiners, a flag after an emoji, a combining accent, \N, a block and spaces.
    const QString body = QString::fromUtf8("👨‍👩‍👧😀🇩🇪 e\u0301\\N{\\b1}x");
    // The visible clusters are the family emoji, 😀, the flag, "e" with its accent, and "x". That
    // makes five, so each gets 500 / 5 = 100 ms. Spaces, \N and existing blocks get no step of
    // their own.
    const QString out = TransitionEngine::typewriterForm(body, 500, style);
    EXPECT_EQ(out.count(QStringLiteral("\\1a&HFF&")), 5);
    // Each block stands in front of a whole cluster, never inside one.
    EXPECT_TRUE(out.contains(QStringLiteral("\\t(99,100,\\1a&H00&\\3a&H00&\\4a&H7F&)}")
                             + QString::fromUtf8("👨‍👩‍👧")));
    EXPECT_TRUE(out.contains(QStringLiteral(")}") + QString::fromUtf8("🇩🇪 ")));
    EXPECT_TRUE(out.contains(QStringLiteral(")}e\u0301\\N{\\b1}{")));
    EXPECT_TRUE(out.endsWith(QStringLiteral("\\t(499,500,\\1a&H00&\\3a&H00&\\4a&H7F&)}x")));
    // Putting the marker and the empty block apply writes in front lets parse recover the original
    // body.
    EXPECT_EQ(TransitionEngine::parse(QStringLiteral("{lirenna:tr in=typewriter:500}{}") + out).body, body);
    // Nothing visible: unchanged. A "{" without "}" is text.
    EXPECT_EQ(TransitionEngine::typewriterForm(QStringLiteral(" {\\b1}\\N\\h "), 400, style),
              QStringLiteral(" {\\b1}\\N\\h "));
    // A lone "{" has no closing brace, so it is one visible character and takes the whole 400 ms.
    EXPECT_EQ(TransitionEngine::typewriterForm(QStringLiteral("{"), 400, style),
              QStringLiteral("{\\1a&HFF&\\3a&HFF&\\4a&HFF&\\t(399,400,\\1a&H00&\\3a&H00&\\4a&H7F&)}{"));
    // A short entry still gives each letter a moment of at least 1 ms.
    EXPECT_TRUE(TransitionEngine::typewriterForm(QStringLiteral("ab"), 0, style)
                    .startsWith(QStringLiteral("{\\1a&HFF&\\3a&HFF&\\4a&HFF&\\t(0,1,")));
}

// apply then parse gives back the normalised spec and the body, for every pair of
// presets and durations across the allowed range.
TEST(TransitionEngine, ApplyThenParseRoundTrips)
{
    // The bodies cover tags, a line break, an alignment, a user position that makes normalize drop
    // slides, an emoji with a stray "{", and empty text.
    const QString bodies[] = {
        QStringLiteral("Hello"),      QStringLiteral("{\\b1}Hi\\Nthere"),
        QStringLiteral("{\\an8}top"), QStringLiteral("{\\pos(10,20)}placed"),
        QString::fromUtf8("😀 x{y"),   QString(),
    };
    // A fixed seed gives the same random lengths on every run.
    QRandomGenerator rng(42);
    AssStyle style;
    style.scaleX = 93.333;
    style.angle = 12.5;
    for (P in : allTransitionPresets) {
        for (P out : allTransitionPresets) {
            for (const QString& body : bodies) {
                // Part lengths stay within 100–2000, the marker's range, so they read back
                // unclamped. The line runs 0–4999 ms and may be shorter than both parts together.
                const int inMs = 100 + static_cast<int>(rng.bounded(1901));
                const int outMs = 100 + static_cast<int>(rng.bounded(1901));
                const std::int64_t lineMs = rng.bounded(5000);
                const TransitionSpec s = spec(in, inMs, out, outMs);
                const QString text = TransitionEngine::apply(s, *line(body, lineMs), style, AssScriptInfo{});
                // The expected spec comes from normalize, fed the body's own user-position check.
                auto normalised = TransitionEngine::normalize(s, TransitionEngine::hasUserPosition(body)).spec;
                // The marker carries no length for a part that is none.
                normalised.inMs = normalised.inPreset == P::none ? 400 : normalised.inMs;
                normalised.outMs = normalised.outPreset == P::none ? 400 : normalised.outMs;
                const auto parsed = TransitionEngine::parse(text);
                SCOPED_TRACE(text.toStdString());
                // When normalising leaves nothing, apply returns the body untouched and parse
                // finds no marker.
                if (normalised.inPreset == P::none && normalised.outPreset == P::none) {
                    EXPECT_EQ(text, body);
                    EXPECT_FALSE(parsed.spec.has_value());
                } else {
                    EXPECT_EQ(parsed.spec, normalised);
                    EXPECT_EQ(parsed.body, body);
                    // Applying again to the result changes nothing.
                    EXPECT_EQ(TransitionEngine::apply(s, *line(text, lineMs), style, AssScriptInfo{}), text);
                }
            }
        }
    }
}

TEST(TransitionEngine, OutOfRangeLengthsAreKeptReadable)
{
    // A spec from elsewhere with lengths outside the marker's range is written clamped,
    // so the marker is still read back.
    const QString text = applied(spec(P::fade, -5, P::zoom, 90000), QStringLiteral("x"), 4000);
    // -5 is clamped to 100 and 90000 to 2000, so the fade writes \fad(100,0) and the zoom exit
    // runs 2000–4000 on the 4000 ms line.
    EXPECT_EQ(text,
              QStringLiteral("{lirenna:tr in=fade:100 out=zoom:2000}{\\fad(100,0)\\t(2000,4000,\\fscx0\\fscy0)}x"));
    // specOf reads the clamped lengths back from the applied text.
    EXPECT_EQ(TransitionEngine::specOf(text), spec(P::fade, 100, P::zoom, 2000));
}
