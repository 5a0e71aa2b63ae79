/*
 * Keeps a line's transition inside its own ASS text. parse and bodyStart read the leading marker
 * and step over the generated tag block behind it; strip, specOf and hasUserPosition are built on
 * parse. apply goes the other way: it strips any earlier transition, clamps and normalises the
 * spec, fits entry and exit into the line's length with clampDurations, and builds override tags
 * per preset, using effectiveAlignment and anchor for slides. typewriterForm puts one transparency
 * block in front of each visible grapheme cluster, and parse removes these blocks again, so a
 * second apply starts from the plain body.
 */
#include "ass/transition_engine.h"

#include "ass/transition_text.h"
#include "text/number_text.h"

#include <unicode/ubrk.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace lirenna {

namespace {

using tagtext::tagNumber;
using P = TransitionPreset;

QString num(std::int64_t v)
{
    return QString::number(v);
}

// Only text inside "{...}" blocks is searched, so "\pos(" in the visible text does not count as a
// user position.
bool userPositionInBody(QStringView body)
{
    return tagtext::blocksContain(body, u"\\pos(") || tagtext::blocksContain(body, u"\\move(");
}

// Two upper-case hexadecimal digits of the ASS transparency of a color.
QString alphaHex(Color c)
{
    // ASS transparency runs the other way from the colour's alpha: an opaque colour (alpha 255)
    // gives 0, so alpha 200 gives 55, written "37".
    const int v = std::clamp(255 - c.alpha(), 0, 255);
    // Width 2 with '0' padding, so a value of 5 becomes "05", the two digits the typewriter block
    // matcher expects.
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

// Lets a unique_ptr own an ICU break iterator and close it with ubrk_close.
struct BreakIteratorDeleter {
    void operator()(UBreakIterator* it) const
    {
        if (it) {
            ubrk_close(it);
        }
    }
};

} // namespace

// Without a marker the spec is empty and the whole text is the body. generatedBlockLength gives -1
// when no generated block follows, so the offset only moves for a positive length.
ParsedTransition TransitionEngine::parse(const QString& text)
{
    const auto marker = TransitionSpec::parseMarker(text);
    if (!marker) {
        return {std::nullopt, text};
    }
    // Offset just behind the marker's closing "}".
    qsizetype from = marker->second;
    const qsizetype generated = tagtext::generatedBlockLength(text, from);
    if (generated > 0) {
        from += generated;
    }
    return {marker->first, tagtext::removeTypewriterBlocks(QStringView(text).mid(from))};
}

// Finds the same offset as parse but keeps typewriter blocks, so the result indexes the unchanged
// text.
qsizetype TransitionEngine::bodyStart(const QString& text)
{
    const auto marker = TransitionSpec::parseMarker(text);
    if (!marker) {
        return 0;
    }
    const qsizetype generated = tagtext::generatedBlockLength(text, marker->second);
    // The max turns the -1 of a missing generated block into 0.
    return marker->second + std::max<qsizetype>(generated, 0);
}

QString TransitionEngine::markerToFront(const QString& text)
{
    if (TransitionSpec::parseMarker(text)) {
        return text;
    }
    // An occurrence at offset 0 would already have parsed above, hence "at > 0". Occurrences that
    // do not parse are skipped. Example: "Hi {lirenna:tr in=fade:300}{\fad(300,0)}there" becomes
    // the marker and its block, then "Hi there".
    for (qsizetype at = text.indexOf(u"{lirenna:tr"); at > 0; at = text.indexOf(u"{lirenna:tr", at + 1)) {
        const auto marker = TransitionSpec::parseMarker(QStringView(text).mid(at));
        if (!marker) {
            continue;
        }
        qsizetype end = at + marker->second;
        // Measured in the full text, at the offset behind this marker.
        const qsizetype generated = tagtext::generatedBlockLength(text, end);
        end += std::max<qsizetype>(generated, 0);
        return text.mid(at, end - at) + text.left(at) + text.mid(end);
    }
    return text;
}

QString TransitionEngine::strip(const QString& text)
{
    return parse(text).body;
}

// The default spec has both presets none with 400 ms each.
TransitionSpec TransitionEngine::specOf(const QString& text)
{
    return parse(text).spec.value_or(TransitionSpec{});
}

bool TransitionEngine::hasUserPosition(const QString& text)
{
    return userPositionInBody(strip(text));
}

// The steps run in order: an entry-only preset is dropped from the exit, slides are dropped when
// the body already places itself, then a slide pair keeps only the entry slide. Example: in
// slideUp, out slideLeft gives out fade; with a user position both become none.
NormalizedTransition TransitionEngine::normalize(const TransitionSpec& spec, bool hasUserPosition)
{
    TransitionSpec s = spec;
    if (!allowedAsExit(s.outPreset)) {
        s.outPreset = P::none;
    }
    if (hasUserPosition) {
        if (isSlide(s.inPreset)) {
            s.inPreset = P::none;
        }
        if (isSlide(s.outPreset)) {
            s.outPreset = P::none;
        }
    }
    // apply builds one "\move" from a single slide, so two slides cannot both play.
    if (isSlide(s.inPreset) && isSlide(s.outPreset)) {
        s.outPreset = P::fade;
    }
    return {s};
}

std::pair<std::int64_t, std::int64_t> TransitionEngine::clampDurations(std::int64_t inMs, std::int64_t outMs,
                                                                       std::int64_t lineMs)
{
    // A negative line length counts as 0.
    const std::int64_t d = std::max<std::int64_t>(lineMs, 0);
    // Exact integer arithmetic in 128 bits, for any lengths a caller may pass.
    const Int128 total = static_cast<Int128>(inMs) + outMs;
    if (d < total) {
        // round(in × d ÷ total), halves away from zero; total > d ≥ 0. The
        // magnitude is worked out unsigned: |in| × d < 2^126.
        const UInt128 magnitude =
            inMs < 0 ? 0 - static_cast<UInt128>(static_cast<Int128>(inMs)) : static_cast<UInt128>(inMs);
        const UInt128 num = magnitude * static_cast<UInt128>(d);
        const auto den = static_cast<UInt128>(total);
        const UInt128 q = (2 * num + den) / (2 * den);
        // |entry| ≤ |in| and |d − entry| ≤ |out|, as d < total: both fit.
        const Int128 entry = inMs < 0 ? -static_cast<Int128>(q) : static_cast<Int128>(q);
        // The exit is the remainder, so entry and exit always add up to the line length here.
        return {static_cast<std::int64_t>(entry), static_cast<std::int64_t>(d - entry)};
    }
    // Lengths that already fit, negative ones included, are returned unchanged.
    return {inMs, outMs};
}

int TransitionEngine::effectiveAlignment(const QString& text, const AssStyle& style)
{
    const QStringView view(text);
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype from = 0;
    // Blocks are scanned in order; the first "\an" followed by a digit 1 to 9 decides, and an
    // "\an" with any other character behind it is skipped.
    while (tagtext::nextBlock(view, from, start, end)) {
        const QStringView block = view.mid(start, end - start);
        for (qsizetype i = block.indexOf(u"\\an"); i >= 0; i = block.indexOf(u"\\an", i + 1)) {
            if (i + 3 < block.size()) {
                const char16_t c = block[i + 3].unicode();
                if (c >= u'1' && c <= u'9') {
                    return c - u'0';
                }
            }
        }
        from = end;
    }
    return (style.alignment >= 1 && style.alignment <= 9) ? style.alignment : 2;
}

// An event margin of 0 means the style's margin is used.
QPointF TransitionEngine::anchor(const AssEvent& event, const AssStyle& style, const AssScriptInfo& info, int a)
{
    const double ml = event.marginL != 0 ? event.marginL : style.marginL;
    const double mr = event.marginR != 0 ? event.marginR : style.marginR;
    const double mv = event.marginV != 0 ? event.marginV : style.marginV;
    const double x = static_cast<double>(info.playResX);
    const double y = static_cast<double>(info.playResY);
    QPointF p;
    // The column is taken from a mod 3 (1 left, 2 centre, 0 right); the double modulo keeps a
    // negative a in 0..2. Example: playResX 1920, left 20, right 40, centre gives 960 + (20 − 40)
    // ÷ 2 = 950.
    switch (((a % 3) + 3) % 3) {
    case 1:
        p.setX(ml);
        break;
    case 2:
        p.setX(x / 2 + (ml - mr) / 2);
        break;
    default:
        p.setX(x - mr);
        break;
    }
    // Alignments 1 to 3 sit on the bottom margin, 7 to 9 on the top margin, the rest at half the
    // height.
    if (a <= 3) {
        p.setY(y - mv);
    } else if (a >= 7) {
        p.setY(mv);
    } else {
        p.setY(y / 2);
    }
    return p;
}

QString TransitionEngine::typewriterForm(const QString& body, std::int64_t entryMs, const AssStyle& style)
{
    // Offsets into body; visible means the piece is not only whitespace.
    struct Piece {
        qsizetype start;
        qsizetype length;
        bool visible;
    };
    QList<Piece> pieces;
    qsizetype visibleCount = 0;
    const QStringView text(body);
    const qsizetype n = text.size();

    // One iterator per thread, given new text for every run.
    thread_local std::unique_ptr<UBreakIterator, BreakIteratorDeleter> breaker;
    // Splits body[from, to) into grapheme clusters. The iterator is given just that run, so its
    // boundaries are relative to from.
    auto addRun = [&](qsizetype from, qsizetype to) {
        if (to <= from) {
            return;
        }
        UErrorCode status = U_ZERO_ERROR;
        const auto* units = reinterpret_cast<const UChar*>(text.utf16() + from);
        if (!breaker) {
            breaker.reset(ubrk_open(UBRK_CHARACTER, "", units, static_cast<int32_t>(to - from), &status));
        } else {
            ubrk_setText(breaker.get(), units, static_cast<int32_t>(to - from), &status);
        }
        // The iterator is reset on failure, so the next run tries ubrk_open again.
        if (U_FAILURE(status) || !breaker) {
            // Without a break iterator every code point is its own cluster.
            breaker.reset();
            for (qsizetype i = from; i < to;) {
                // A surrogate pair stays one piece.
                const qsizetype len = (i + 1 < to && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) ? 2 : 1;
                const bool visible = !text.mid(i, len).trimmed().isEmpty();
                pieces.append({i, len, visible});
                visibleCount += visible ? 1 : 0;
                i += len;
            }
            return;
        }
        int32_t prev = ubrk_first(breaker.get());
        for (int32_t next = ubrk_next(breaker.get()); next != UBRK_DONE; next = ubrk_next(breaker.get())) {
            const qsizetype start = from + prev;
            const qsizetype len = next - prev;
            const bool visible = !text.mid(start, len).trimmed().isEmpty();
            pieces.append({start, len, visible});
            visibleCount += visible ? 1 : 0;
            prev = next;
        }
    };

    // Blocks and \N \n \h escapes are invisible pieces; the text between them is cut into clusters.
    const qsizetype lastClose = text.lastIndexOf(u'}');
    qsizetype runStart = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        // "i < lastClose" guarantees indexOf finds a "}"; a "{" behind the last "}" is treated as
        // ordinary text.
        if (c == u'{' && i < lastClose) {
            const qsizetype close = text.indexOf(u'}', i + 1);
            addRun(runStart, i);
            pieces.append({i, close + 1 - i, false});
            i = close + 1;
            runStart = i;
        } else if (c == u'\\' && i + 1 < n && (text[i + 1] == u'N' || text[i + 1] == u'n' || text[i + 1] == u'h')) {
            addRun(runStart, i);
            pieces.append({i, 2, false});
            i += 2;
            runStart = i;
        } else {
            ++i;
        }
    }
    addRun(runStart, n);

    // A body with nothing visible (empty, only blocks or whitespace) is returned unchanged.
    if (visibleCount == 0) {
        return body;
    }
    // Puts the three transparencies back to the style's own values once a cluster's moment has
    // come.
    const QString restore = QStringLiteral("\\1a&H") + alphaHex(style.primaryColour) + QStringLiteral("&\\3a&H")
        + alphaHex(style.outlineColour) + QStringLiteral("&\\4a&H") + alphaHex(style.backColour) + u'&';
    QString out;
    // 40 is a rough allowance per block for the fixed tag text and the two times.
    out.reserve(body.size() + visibleCount * (restore.size() + 40));
    qsizetype k = 0;
    for (const Piece& piece : pieces) {
        if (piece.visible) {
            ++k;
            // Cluster k of n appears at round(entryMs × k ÷ n), at least 1, over a 1 ms transform
            // from c − 1 to c. Example: entry 400 with 3 visible clusters gives 133, 267 and 400.
            const std::int64_t c =
                std::max<std::int64_t>(1,
                                       roundHalfAway(static_cast<double>(entryMs) * static_cast<double>(k)
                                                     / static_cast<double>(visibleCount)));
            // Hides fill, outline and shadow of the cluster until its transform runs.
            out += QStringLiteral("{\\1a&HFF&\\3a&HFF&\\4a&HFF&\\t(");
            out += num(c - 1);
            out += u',';
            out += num(c);
            out += u',';
            out += restore;
            out += QStringLiteral(")}");
        }
        out += text.mid(piece.start, piece.length);
    }
    return out;
}

QString TransitionEngine::apply(const TransitionSpec& given, const AssEvent& event, const AssStyle& style,
                                const AssScriptInfo& info)
{
    // Strip first, so an earlier transition and its typewriter blocks are not stacked under the
    // new one.
    QString body = strip(event.text);
    // Lengths outside the marker's range could not be read back; keep them in it.
    TransitionSpec requested = given;
    // Marker lengths read back clamped to minMs..maxMs, so anything else would not round-trip.
    requested.inMs = std::clamp(requested.inMs, TransitionSpec::minMs, TransitionSpec::maxMs);
    requested.outMs = std::clamp(requested.outMs, TransitionSpec::minMs, TransitionSpec::maxMs);
    const TransitionSpec spec = normalize(requested, userPositionInBody(body)).spec;
    const P in = spec.inPreset;
    const P out = spec.outPreset;
    // Without an effect the marker is dropped too and only the body remains.
    if (in == P::none && out == P::none) {
        return body;
    }

    // A line that ends before it starts plays as a line of length zero.
    const std::int64_t d = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(event.end - event.start).count());
    // A side that has no preset gets 0 ms, so the other side may use the whole line.
    const auto [entryLen, exitLen] = clampDurations(in == P::none ? 0 : spec.inMs, out == P::none ? 0 : spec.outMs, d);
    // Start of the exit, e.g. a 3000 ms line with a 400 ms exit starts it at 2600.
    const std::int64_t t0 = d - exitLen;

    const QString sx = tagNumber(style.scaleX);
    const QString sy = tagNumber(style.scaleY);
    const std::int64_t resX = info.playResX;
    const std::int64_t resY = info.playResY;
    // A clip takes no negative numbers; a script with a negative size clips to nothing.
    const QString clipX = num(std::max<std::int64_t>(resX, 0));
    const QString clipY = num(std::max<std::int64_t>(resY, 0));

    QString movement;
    if (isSlide(in) || isSlide(out)) {
        const bool entrySlide = isSlide(in);
        const P slide = entrySlide ? in : out;
        const int a = effectiveAlignment(body, style);
        const QPointF at = anchor(event, style, info, a);
        // Up and left move against the axes. The offset is 5 % of the play resolution, e.g. 54 px
        // on a 1080 px high script: a slide-up entry starts 54 px below the anchor and rises to
        // it, a slide-up exit rises 54 px from it.
        const double s = (slide == P::slideUp || slide == P::slideLeft) ? -1.0 : 1.0;
        double dx = 0;
        double dy = 0;
        if (slide == P::slideUp || slide == P::slideDown) {
            dy = s * 0.05 * static_cast<double>(resY);
        } else {
            dx = s * 0.05 * static_cast<double>(resX);
        }
        // "\an" is written so that the renderer anchors the line at the same point anchor()
        // computed.
        movement = QStringLiteral("\\an") + num(a) + QStringLiteral("\\move(");
        if (entrySlide) {
            movement += tagNumber(at.x() - dx) + u',' + tagNumber(at.y() - dy) + u',' + tagNumber(at.x()) + u','
                + tagNumber(at.y()) + QStringLiteral(",0,") + num(entryLen) + u')';
        } else {
            movement += tagNumber(at.x()) + u',' + tagNumber(at.y()) + u',' + tagNumber(at.x() + dx) + u','
                + tagNumber(at.y() + dy) + u',' + num(t0) + u',' + num(d) + u')';
        }
    }

    // e and f are the fade-in and fade-out lengths for "\fad"; each stays 0 unless its preset
    // fades.
    std::int64_t e = 0;
    std::int64_t f = 0;
    QString entryInit;
    QString entryTransform;
    const QString entryT = QStringLiteral("\\t(0,") + num(entryLen) + u',';
    switch (in) {
    case P::fade:
        e = entryLen;
        break;
    case P::zoom:
        entryInit = QStringLiteral("\\fscx0\\fscy0");
        entryTransform = entryT + QStringLiteral("\\fscx") + sx + QStringLiteral("\\fscy") + sy + u')';
        break;
    case P::pop:
        entryInit = QStringLiteral("\\fscx") + tagNumber(1.2 * style.scaleX) + QStringLiteral("\\fscy")
            + tagNumber(1.2 * style.scaleY);
        entryTransform = entryT + QStringLiteral("\\fscx") + sx + QStringLiteral("\\fscy") + sy + u')';
        e = entryLen;
        break;
    case P::blur:
        entryInit = QStringLiteral("\\blur20");
        entryTransform = entryT + QStringLiteral("\\blur0)");
        e = entryLen;
        break;
    case P::wipe:
        // The clip widens from zero width at the left edge to the full play width.
        entryInit = QStringLiteral("\\clip(0,0,0,") + clipY + u')';
        entryTransform = entryT + QStringLiteral("\\clip(0,0,") + clipX + u',' + clipY + QStringLiteral("))");
        break;
    case P::spin:
        // Spin makes one full turn, from the style angle minus 360 to the style angle, while
        // growing from zero scale.
        entryInit = QStringLiteral("\\frz") + tagNumber(style.angle - 360) + QStringLiteral("\\fscx0\\fscy0");
        entryTransform = entryT + QStringLiteral("\\frz") + tagNumber(style.angle) + QStringLiteral("\\fscx") + sx
            + QStringLiteral("\\fscy") + sy + u')';
        break;
    case P::flip:
        entryInit = QStringLiteral("\\fry90");
        entryTransform = entryT + QStringLiteral("\\fry0)");
        break;
    case P::tracking:
        entryInit = QStringLiteral("\\fsp") + tagNumber(40 + style.spacing);
        entryTransform = entryT + QStringLiteral("\\fsp") + tagNumber(style.spacing) + u')';
        e = entryLen;
        break;
    default: // none, slides, typewriter
        break;
    }

    QString exitInit;
    QString exitTransform;
    const QString exitT = QStringLiteral("\\t(") + num(t0) + u',' + num(d) + u',';
    switch (out) {
    case P::fade:
        f = exitLen;
        break;
    case P::zoom:
        exitTransform = exitT + QStringLiteral("\\fscx0\\fscy0)");
        break;
    case P::pop:
        exitTransform = exitT + QStringLiteral("\\fscx") + tagNumber(1.2 * style.scaleX) + QStringLiteral("\\fscy")
            + tagNumber(1.2 * style.scaleY) + u')';
        f = exitLen;
        break;
    case P::blur:
        exitTransform = exitT + QStringLiteral("\\blur20)");
        f = exitLen;
        break;
    case P::wipe:
        // A wipe entry already sets the starting clip; otherwise the exit needs a full-width clip
        // to shrink from.
        if (in != P::wipe) {
            exitInit = QStringLiteral("\\clip(0,0,") + clipX + u',' + clipY + u')';
        }
        // The left edge moves to the right edge, so the line is wiped away left to right.
        exitTransform = exitT + QStringLiteral("\\clip(") + clipX + QStringLiteral(",0,") + clipX + u',' + clipY
            + QStringLiteral("))");
        break;
    default:
        break;
    }

    QString tags = movement;
    // "\fad" is written only when at least one side fades.
    if (e > 0 || f > 0) {
        tags += QStringLiteral("\\fad(") + num(e) + u',' + num(f) + u')';
    }
    // Starting values come before the "\t" transforms that animate away from them.
    tags += entryInit + exitInit + entryTransform + exitTransform;

    // A typewriter entry adds no tags; with no exit the generated block is "{}", which
    // generatedBlockLength still accepts.
    if (in == P::typewriter) {
        body = typewriterForm(body, entryLen, style);
    }
    return spec.toMarker() + u'{' + tags + u'}' + body;
}

} // namespace lirenna
