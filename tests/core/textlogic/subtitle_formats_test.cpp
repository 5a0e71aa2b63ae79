/*
 * Checks conversion between ASS events and the SRT and WebVTT forms. srtMarkupToAss turns SRT
 * inline tags into override blocks, srtToAss reads a whole SRT file, and writeSrt and writeWebVtt
 * write a document back out, dropping what the target cannot show. formatLosses reports, per kind
 * of loss, which event ids lose something. The helpers build small documents by hand, so each test
 * sets its own event order, timing and styles.
 */
#include "ass/subtitle_formats.h"
#include "ass/subtitle_import.h"
#include "ass/transition_engine.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

// Starts from AssDocument::empty(), which supplies everything but the events, and puts the given
// events in its event list, so no parsing is involved.
std::shared_ptr<AssDocument> documentOf(std::initializer_list<AssEventPtr> events)
{
    auto doc = AssDocument::empty();
    doc->events = AssEventList(events);
    return doc;
}

// Each test event gets the style named "Default" unless another is passed, as the "sign" line
// below does.
AssEventPtr line(QString id, Duration start, Duration end, QString text, QString style = QStringLiteral("Default"))
{
    return AssEvent::make(std::move(id), start, end, std::move(text), std::move(style));
}

} // namespace

TEST(SrtMarkup, FormattingTagsBecomeOverrideBlocksAndEverythingElseStaysText)
{
    // Each pair is SRT input and the ASS text it must become. Tags match in any letter case, and
    // unbalanced tags still convert. "#FF8000" becomes "&H0080FF&" because ASS writes the three
    // bytes in reverse order; "#0f0" is widened to "00FF00", and a named colour also works. A
    // nested font's close restores the outer colour, and the outermost close writes a bare "\c".
    // Text inside "{...}", or that is not a known tag, stays as it is.
    const struct {
        const char16_t* srt;
        const char16_t* ass;
    } cases[] = {
        {u"<i>a</i> <B>b</B> <u>c</U> <s>d</s>", u"{\\i1}a{\\i0} {\\b1}b{\\b0} {\\u1}c{\\u0} {\\s1}d{\\s0}"},
        {u"<i>a <b>b</b></i>", u"{\\i1}a {\\b1}b{\\b0}{\\i0}"},
        {u"<i>open only", u"{\\i1}open only"},
        {u"close only</b>", u"close only{\\b0}"},
        {u"<font color=\"#FF8000\">o</font>", u"{\\c&H0080FF&}o{\\c}"},
        {u"<font color='#0f0'>g</font>", u"{\\c&H00FF00&}g{\\c}"},
        {u"<FONT COLOR=red>r</FONT>", u"{\\c&H0000FF&}r{\\c}"},
        {u"<font color=\"#0000ff\">a<font color=red>b</font>c</font>",
         u"{\\c&HFF0000&}a{\\c&H0000FF&}b{\\c&HFF0000&}c{\\c}"},
        // A <font> without a color, and its closing tag, stay as they were.
        {u"<font face=\"Serif\">x</font>", u"<font face=\"Serif\">x</font>"},
        {u"</font>stray", u"</font>stray"},
        {u"{\\an8}<i>top</i>", u"{\\an8}{\\i1}top{\\i0}"},
        {u"{<i>inside a block</i>}", u"{<i>inside a block</i>}"},
        {u"1 < 2 > 0 <br> <x", u"1 < 2 > 0 <br> <x"},
        {u"<font color=nonsense>n</font>", u"<font color=nonsense>n</font>"},
    };
    // Streaming the SRT input names the failing case in the test output.
    for (const auto& c : cases) {
        EXPECT_EQ(srtMarkupToAss(QString::fromUtf16(c.srt)), QString::fromUtf16(c.ass))
            << QString::fromUtf16(c.srt).toStdString();
    }
}

TEST(SubtitleFormats, AnSrtComesBackAsItWasRead)
{
    // Each text is the form the writer gives (colors in lower-case hexadecimal, tags nested).
    const QString srt =
        QStringLiteral("1\n00:00:00,000 --> 00:00:01,500\n<i>Italic</i> and <b>bold</b>\n\n"
                       "2\n00:00:01,500 --> 00:00:59,999\n<i>a <b>nested</b></i>\nsecond line\n\n"
                       "3\n00:01:00,000 --> 00:01:02,000\n<font color=\"#ff8000\">orange</font> <u>u</u> "
                       "<s>s</s>\n\n"
                       "4\n00:01:02,000 --> 00:01:03,000\n{\\an8}<i>top</i>\n\n"
                       "5\n123:04:05,678 --> 123:04:06,000\nlong after\n\n");
    // skipped starts at -1, so the check below proves srtToAss wrote the count instead of leaving
    // it untouched.
    int skipped = -1;
    // Block 5's 123-hour timestamp must survive reading and writing, so hours are not limited to
    // two digits.
    const auto doc = srtToAss(srt, QString(), &skipped);
    EXPECT_EQ(skipped, 0);
    // Exact equality needs the writer to number from 1, use comma milliseconds and end each block
    // with a blank line, just as the input does.
    EXPECT_EQ(QString::fromUtf8(writeSrt(*doc)), srt);
}

TEST(SubtitleFormats, SrtKeepsLookAndOrderAndDropsEveryOtherBlock)
{
    // "b" (2–3 s) is listed before "a" (1–2 s), yet "a" is written as block 1, so the writer
    // orders by start time. In "b" the \pos and \bord tags vanish, "\N\N" gives a single line
    // break, and the italic close moves in front of it. "\h" becomes U+00A0. "empty" has only
    // whitespace after its tags and is skipped without taking a number. The drawing after \p1 is
    // dropped while "shape" stays.
    auto doc = documentOf({
        line(QStringLiteral("b"), 2s, 3s, QStringLiteral("{\\pos(10,20)\\bord3}Moved{\\i1}\\Nnext\\N\\N{\\i0}end")),
        line(QStringLiteral("a"), 1s, 2s, QStringLiteral("{\\c&H00FFFF&}yellow{\\c} white\\hnbsp")),
        line(QStringLiteral("empty"), 4s, 5s, QStringLiteral("{\\fad(100,100)}  ")),
        line(QStringLiteral("draw"), 6s, 7s, QStringLiteral("{\\p1}m 0 0 l 10 10{\\p0}shape")),
    });
    EXPECT_EQ(
        QString::fromUtf8(writeSrt(*doc)),
        QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n<font color=\"#ffff00\">yellow</font> white\u00A0nbsp\n\n"
                       "2\n00:00:02,000 --> 00:00:03,000\nMoved\n<i>next</i>\nend\n\n"
                       "3\n00:00:06,000 --> 00:00:07,000\nshape\n\n"));
}

TEST(SubtitleFormats, WebVttEscapesPlacesAndNamesItsColors)
{
    // \an8 gives "line:0", \an7 gives "line:0 position:0% align:left", and the later \an3 in "c"
    // changes nothing. Pure red maps to WebVTT's own class c.red. Orange has no such class and the
    // \s strike has no plain form, so both lose their markup. "<", ">" and "&" become entities.
    auto doc = documentOf({
        line(QStringLiteral("a"), 0ms, 1500ms, QStringLiteral("{\\an8}<tom> & jerry")),
        line(QStringLiteral("b"), 1500ms, 2s,
             QStringLiteral("{\\c&H0000FF&}red{\\c&H0080FF&}orange{\\c} {\\s1}gone{\\s0} {\\i1}it{\\i0}")),
        line(QStringLiteral("c"), 2s, 3s, QStringLiteral("{\\an7}left top{\\an3}")),
        line(QStringLiteral("d"), 3s, 4s, QStringLiteral("{\\c&H0000FF&}red again")),
    });
    // Without a style block (which FFmpeg cannot read) only WebVTT's own color classes remain.
    EXPECT_EQ(QString::fromUtf8(writeWebVtt(*doc)),
              QStringLiteral("WEBVTT\n"
                             "\n00:00:00.000 --> 00:00:01.500 line:0\n&lt;tom&gt; &amp; jerry\n"
                             "\n00:00:01.500 --> 00:00:02.000\n<c.red>red</c>orange gone <i>it</i>\n"
                             "\n00:00:02.000 --> 00:00:03.000 line:0 position:0% align:left\nleft top\n"
                             "\n00:00:03.000 --> 00:00:04.000\n<c.red>red again</c>\n"));
    // With WebVttOptions{true}, a STYLE block defines c1 and c2 in the order the colours first
    // appear, so red becomes c1 even where c.red served before; a strike class is added too.
    EXPECT_EQ(
        QString::fromUtf8(writeWebVtt(*doc, WebVttOptions{true})),
        QStringLiteral("WEBVTT\n\nSTYLE\n"
                       "::cue(.c1) { color: #ff0000; }\n"
                       "::cue(.c2) { color: #ff8000; }\n"
                       "::cue(.strike) { text-decoration: line-through; }\n"
                       "\n00:00:00.000 --> 00:00:01.500 line:0\n&lt;tom&gt; &amp; jerry\n"
                       "\n00:00:01.500 --> 00:00:02.000\n<c.c1>red</c><c.c2>orange</c> <c.strike>gone</c> <i>it</i>\n"
                       "\n00:00:02.000 --> 00:00:03.000 line:0 position:0% align:left\nleft top\n"
                       "\n00:00:03.000 --> 00:00:04.000\n<c.c1>red again</c>\n"));
    // Only "b" is reported, and only under color. With the style block, nothing is lost.
    const QList<FormatLoss> losses = formatLosses(*doc, SubtitleFormat::webVtt);
    ASSERT_EQ(losses.size(), 1);
    EXPECT_EQ(losses[0].kind, FormatLossKind::color);
    EXPECT_EQ(losses[0].eventIds, QStringList{QStringLiteral("b")});
    EXPECT_TRUE(formatLosses(*doc, SubtitleFormat::webVtt, WebVttOptions{true}).isEmpty());
}

TEST(SubtitleFormats, TheLossReportNamesExactlyTheLinesThatLoseSomething)
{
    // "plain" uses only tags SRT keeps, so it must appear in no entry. Each other event carries
    // one or two tags SRT cannot hold.
    auto doc = documentOf({
        line(QStringLiteral("plain"), 0s, 1s, QStringLiteral("{\\i1\\b1\\u1\\s1\\c&H0000FF&\\an8}kept")),
        line(QStringLiteral("moved"), 1s, 2s, QStringLiteral("{\\pos(1,2)}p")),
        line(QStringLiteral("faded"), 2s, 3s, QStringLiteral("{\\fad(200,0)\\frz30}f")),
        line(QStringLiteral("styled"), 3s, 4s, QStringLiteral("{\\bord4\\fnSerif}s")),
        line(QStringLiteral("karaoke"), 4s, 5s, QStringLiteral("{\\k20}ka{\\k20}ra")),
    });
    auto other = std::make_shared<AssStyle>();
    other->name = QStringLiteral("Sign");
    doc->styles.insert(other->name, other);
    // The text "sign" has no tags, so its listing under font below can only come from its style
    // "Sign".
    doc->events.append(line(QStringLiteral("sign"), 5s, 6s, QStringLiteral("sign"), QStringLiteral("Sign")));

    // ASS holds everything, so its report is empty.
    EXPECT_TRUE(formatLosses(*doc, SubtitleFormat::ass).isEmpty());
    const QList<FormatLoss> losses = formatLosses(*doc, SubtitleFormat::srt);
    QList<QPair<FormatLossKind, QStringList>> seen;
    for (const FormatLoss& loss : losses) {
        seen.append({loss.kind, loss.eventIds});
    }
    // The expected list fixes both the order of kinds and the document order of ids within each.
    // "faded" appears twice: once for \fad and once for \frz.
    EXPECT_EQ(seen,
              (QList<QPair<FormatLossKind, QStringList>>{
                  {FormatLossKind::transition, {QStringLiteral("faded")}},
                  {FormatLossKind::position, {QStringLiteral("moved")}},
                  {FormatLossKind::rotation, {QStringLiteral("faded")}},
                  {FormatLossKind::font, {QStringLiteral("styled"), QStringLiteral("sign")}},
                  {FormatLossKind::outline, {QStringLiteral("styled")}},
                  {FormatLossKind::karaoke, {QStringLiteral("karaoke")}},
              }));
}

TEST(SubtitleFormats, AFormatIsKnownByItsExtension)
{
    // Extensions match in any case and may follow a directory path. A name without an extension
    // falls back to ASS.
    EXPECT_EQ(subtitleFormatOf(QStringLiteral("/a/b.SRT")), SubtitleFormat::srt);
    EXPECT_EQ(subtitleFormatOf(QStringLiteral("b.vtt")), SubtitleFormat::webVtt);
    EXPECT_EQ(subtitleFormatOf(QStringLiteral("b.ass")), SubtitleFormat::ass);
    EXPECT_EQ(subtitleFormatOf(QStringLiteral("b")), SubtitleFormat::ass);
    // The extension comes back without a leading dot.
    EXPECT_EQ(subtitleFormatExtension(SubtitleFormat::webVtt), QStringLiteral("vtt"));
}
