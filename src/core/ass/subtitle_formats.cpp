/*
 * Writes a document as SubRip or WebVTT (or as ASS through the generator) and reports what a plain
 * format cannot carry. Every event, in start order, is read by readCue into runs of text, each
 * with a Look, plus a set of loss kinds. The style lookups are cached in StyleLookup, and
 * readBlock interprets override tags. The writers print numbered, timed cues; TagWriter turns
 * changes of Look into properly nested tags through a per-format Spelling callback. For WebVTT
 * that callback gathers colors into classes, which the STYLE block then defines ahead of the cues.
 */
#include "ass/subtitle_formats.h"

#include "ass/ass_generator.h"
#include "ass/transition_engine.h"
#include "ass/transition_text.h"

#include <QFileInfo>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace lirenna {

namespace {

// Runs in this color get no color tag at all; see TagWriter.
constexpr std::uint32_t kWhite = 0xFFFFFF;

// The look of a stretch of text, as far as the plain-text formats can say it.
struct Look {
    bool italic = false;
    bool bold = false;
    bool underline = false;
    bool strike = false;
    std::uint32_t rgb = kWhite;

    bool operator==(const Look&) const = default;
};

// A stretch of visible text; "\n" stands for a line break.
struct Run {
    QString text;
    Look look;
};

// One line of the document read for a plain-text format; most have one or two runs.
struct CueText {
    QVarLengthArray<Run, 4> runs;
    int alignment = 2;
    // One bit per loss kind, sized from the last kind, other.
    std::bitset<std::size_t(FormatLossKind::other) + 1> losses;
};

Look styleLook(const AssStyle& style)
{
    // Alpha is masked away, and any nonzero style field counts as on.
    return Look{style.italic != 0, style.bold != 0, style.underline != 0, style.strikeOut != 0,
                style.primaryColour.argb & 0xFFFFFF};
}

void lose(CueText& cue, FormatLossKind kind)
{
    cue.losses.set(static_cast<std::size_t>(kind));
}

std::optional<int> intValue(QStringView value)
{
    bool ok = false;
    const int v = value.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Reads the tags of one override block (without its braces) into the look.
void readBlock(QStringView block, const AssStyle& style, Look& look, CueText& cue, bool& alignmentSet, bool& drawing)
{
    // Entries are matched as prefixes, in order, before the single-letter checks below, so "\be1",
    // "\blur", "\bord" and "\shad" are never read as bold or strike, "\iclip" is never read as
    // italic, and "\clip" is never read as a color.
    static const std::array<std::pair<QStringView, FormatLossKind>, 29> dropped = {{
        {u"fade", FormatLossKind::transition}, {u"fad", FormatLossKind::transition},
        {u"fax", FormatLossKind::rotation},    {u"fay", FormatLossKind::rotation},
        {u"fe", FormatLossKind::other},        {u"fn", FormatLossKind::font},
        {u"fr", FormatLossKind::rotation},     {u"fs", FormatLossKind::font},
        {u"move", FormatLossKind::position},   {u"pos", FormatLossKind::position},
        {u"org", FormatLossKind::position},    {u"pbo", FormatLossKind::other},
        {u"xbord", FormatLossKind::outline},   {u"ybord", FormatLossKind::outline},
        {u"bord", FormatLossKind::outline},    {u"xshad", FormatLossKind::outline},
        {u"yshad", FormatLossKind::outline},   {u"shad", FormatLossKind::outline},
        {u"blur", FormatLossKind::outline},    {u"be", FormatLossKind::outline},
        {u"3c", FormatLossKind::outline},      {u"4c", FormatLossKind::outline},
        {u"3a", FormatLossKind::outline},      {u"4a", FormatLossKind::outline},
        {u"clip", FormatLossKind::other},      {u"iclip", FormatLossKind::other},
        {u"alpha", FormatLossKind::other},     {u"1a", FormatLossKind::other},
        {u"2", FormatLossKind::other},
    }};
    for (QStringView tag : block.split(u'\\', Qt::SkipEmptyParts)) {
        tag = tag.trimmed();
        if (tag.isEmpty()) {
            continue;
        }
        // Transforms are checked first and only recorded as lost.
        if (tag.startsWith(u"t(") || tag == u"t") {
            lose(cue, FormatLossKind::transition);
            continue;
        }
        const auto match = std::find_if(dropped.begin(), dropped.end(),
                                        [&](const auto& entry) { return tag.startsWith(entry.first); });
        if (match != dropped.end()) {
            lose(cue, match->second);
            continue;
        }
        if (tag.startsWith(u"an")) {
            const std::optional<int> an = intValue(tag.mid(2));
            // Only the first valid "\an" of the line counts, across all its blocks; "{\an8}" sets
            // 8, and a later "\an2" is ignored.
            if (an && *an >= 1 && *an <= 9 && !alignmentSet) {
                cue.alignment = *an;
                alignmentSet = true;
            }
        } else if (tag.startsWith(u'a')) {
            // Any other tag starting with 'a' is only recorded as lost.
            lose(cue, FormatLossKind::position); // the old numbering of alignments
        } else if (tag.startsWith(u'k') || tag.startsWith(u'K')) {
            lose(cue, FormatLossKind::karaoke);
        } else if (tag.startsWith(u"1c") || tag.startsWith(u'c')) {
            // "\1c" and "\c" both set the text color; an empty value goes back to the style's
            // color.
            const QStringView value = tag.mid(tag.startsWith(u'1') ? 2 : 1).trimmed();
            look.rgb = value.isEmpty() ? styleLook(style).rgb : AssColor::fromAss(value).argb & 0xFFFFFF;
        } else if (tag.startsWith(u'p')) {
            const std::optional<int> scale = intValue(tag.mid(1));
            // A positive "\p" scale starts drawing mode, whose text readCue leaves out; "\p0" ends
            // it.
            drawing = scale && *scale > 0;
            lose(cue, FormatLossKind::other);
        } else if (tag.startsWith(u'r')) {
            // "\r" resets the look to the line's style; naming another style is recorded as a font
            // loss, since that style's look is not read.
            look = styleLook(style);
            if (tag.size() > 1) {
                lose(cue, FormatLossKind::font); // another style's look
            }
        } else if (tag.startsWith(u'q')) {
            lose(cue, FormatLossKind::other);
        } else if (tag.front() == u'i' || tag.front() == u'b' || tag.front() == u'u' || tag.front() == u's') {
            const QStringView value = tag.mid(1).trimmed();
            const Look base = styleLook(style);
            bool on = false;
            if (value.isEmpty()) {
                on = tag.front() == u'i'  ? base.italic
                    : tag.front() == u'b' ? base.bold
                    : tag.front() == u'u' ? base.underline
                                          : base.strike;
            } else if (const std::optional<int> v = intValue(value)) {
                // Bold also takes a weight: "\b1" or "\b700" turn it on, "\b400" turns it off;
                // other tags are on for any nonzero number.
                on = tag.front() == u'b' ? (*v == 1 || *v >= 600) : *v != 0;
            } else {
                // A value that is not a number leaves the look unchanged.
                lose(cue, FormatLossKind::other);
                continue;
            }
            (tag.front() == u'i'       ? look.italic
                 : tag.front() == u'b' ? look.bold
                 : tag.front() == u'u' ? look.underline
                                       : look.strike) = on;
        } else {
            lose(cue, FormatLossKind::other);
        }
    }
}

void appendText(CueText& cue, const Look& look, QStringView text)
{
    QString plain;
    // Text without a backslash is copied whole, and the loop then starts at its end and does
    // nothing.
    if (!text.contains(u'\\')) {
        plain = text.toString();
    } else {
        plain.reserve(text.size());
    }
    for (qsizetype i = plain.isEmpty() ? 0 : text.size(); i < text.size(); ++i) {
        // "\N" and "\n" become a newline and "\h" a no-break space; any other backslash is kept as
        // written.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == u'N' || next == u'n') {
                plain += u'\n';
                ++i;
                continue;
            }
            if (next == u'h') {
                plain += QChar(0x00A0);
                ++i;
                continue;
            }
        }
        plain += text[i];
    }
    if (plain.isEmpty()) {
        return;
    }
    // A run with the same look as the previous one is merged into it, so a tag that changes
    // nothing does not split the text.
    if (!cue.runs.isEmpty() && cue.runs.last().look == look) {
        cue.runs.last().text += plain;
    } else {
        cue.runs.append(Run{std::move(plain), look});
    }
}

// The style a line is drawn with, and whether it is the document's first style;
// remembers the last name asked for, as lines of one style tend to follow each other.
class StyleLookup {
public:
    explicit StyleLookup(const AssDocument& document) : _document(document)
    {
        if (!document.styles.isEmpty()) {
            _firstName = document.styles.entries().first().first;
        }
    }

    const AssStyle& styleOf(const QString& name, bool& first)
    {
        // The style is looked up again only when the name changes; a missing style becomes a
        // default AssStyle so a reference can always be returned.
        if (!_lastStyle || name != _lastName) {
            _lastName = name;
            _lastStyle = _document.styles.value(name);
            if (!_lastStyle) {
                _lastStyle = std::make_shared<AssStyle>();
            }
            // With no styles at all, every line counts as on the first style, so none records a
            // font loss.
            _lastIsFirst = _document.styles.isEmpty() || name == _firstName;
        }
        first = _lastIsFirst;
        return *_lastStyle;
    }

private:
    const AssDocument& _document;
    QString _firstName;
    QString _lastName;
    AssStylePtr _lastStyle;
    bool _lastIsFirst = true;
};

CueText readCue(const AssEvent& event, StyleLookup& styles)
{
    bool firstStyle = true;
    const AssStyle& style = styles.styleOf(event.style, firstStyle);
    CueText cue;
    // An alignment outside 1–9 falls back to 2, the value both writers leave unmarked.
    cue.alignment = style.alignment >= 1 && style.alignment <= 9 ? style.alignment : 2;
    if (!firstStyle) {
        // Lines on any style but the first are flagged, as the plain formats keep only one look
        // per file.
        lose(cue, FormatLossKind::font);
    }
    // Any margin set on the line itself is flagged as a position loss.
    if (event.marginL != 0 || event.marginR != 0 || event.marginV != 0) {
        lose(cue, FormatLossKind::position);
    }
    const ParsedTransition parsed = TransitionEngine::parse(event.text);
    if (parsed.spec) {
        lose(cue, FormatLossKind::transition);
    }
    const QString& body = parsed.body;
    Look look = styleLook(style);
    // Text without braces or backslashes needs no parsing and becomes a single run.
    if (!body.contains(u'{') && !body.contains(u'\\')) {
        // Plain text, the usual line: one run that shares the line's text.
        if (!body.isEmpty()) {
            cue.runs.append(Run{body, look});
        }
        return cue;
    }
    bool alignmentSet = false;
    bool drawing = false;
    qsizetype from = 0;
    qsizetype start = 0;
    qsizetype end = 0;
    while (tagtext::nextBlock(body, from, start, end)) {
        if (!drawing) {
            // Text before each block is kept unless drawing mode is on.
            appendText(cue, look, QStringView(body).mid(from, start - from));
        }
        // The block is passed without its braces, which puts end one past the closing brace.
        readBlock(QStringView(body).mid(start + 1, end - start - 2), style, look, cue, alignmentSet, drawing);
        from = end;
    }
    if (!drawing) {
        appendText(cue, look, QStringView(body).mid(from));
    }
    return cue;
}

// The lines of a cue with only white space dropped (a blank line would end the cue).
QList<QList<Run>> visibleLines(const CueText& cue)
{
    // The list starts with one line for the first text to go into, and each newline opens another.
    // Runs "A\n" and "B" give the lines ["A"] and ["B"].
    QList<QList<Run>> lines(1);
    for (const Run& run : cue.runs) {
        const QStringList parts = run.text.split(u'\n');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) {
                lines.append(QList<Run>());
            }
            if (!parts[i].isEmpty()) {
                lines.last().append(Run{parts[i], run.look});
            }
        }
    }
    // Lines that are empty or hold only white space are dropped.
    lines.removeIf([](const QList<Run>& line) {
        return std::all_of(line.begin(), line.end(), [](const Run& r) { return r.text.trimmed().isEmpty(); });
    });
    return lines;
}

// The lines by start time, the document's order among equal starts. The document
// outlives the list, so plain pointers do (no reference counting per line).
std::vector<const AssEvent*> inTimeOrder(const AssDocument& document)
{
    std::vector<const AssEvent*> events;
    events.reserve(std::size_t(document.events.size()));
    for (const AssEventPtr& event : document.events) {
        events.push_back(event.get());
    }
    const auto earlier = [](const AssEvent* a, const AssEvent* b) { return a->start < b->start; };
    // The sort is skipped when the lines are already in order; a stable sort keeps the document's
    // order among equal starts.
    if (!std::is_sorted(events.begin(), events.end(), earlier)) {
        std::stable_sort(events.begin(), events.end(), earlier);
    }
    return events;
}

void appendCueTime(QString& out, Duration time, char16_t separator)
{
    // Negative times are written as zero. 3723456 ms gives "01:02:03,456"; each field is taken
    // from the total milliseconds by division and remainder.
    const std::int64_t ms =
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(time).count());
    const std::int64_t hours = ms / 3600000;
    if (hours >= 100) {
        out += QString::number(hours);
    }
    const auto digit = [](std::int64_t v) { return char16_t(u'0' + char16_t(v)); };
    const char16_t rest[] = {digit(hours / 10 % 10), digit(hours % 10),      u':',
                             digit(ms / 600000 % 6), digit(ms / 60000 % 10), u':',
                             digit(ms / 10000 % 6),  digit(ms / 1000 % 10),  separator,
                             digit(ms % 1000 / 100), digit(ms % 100 / 10),   digit(ms % 10)};
    // From 100 hours on, the hours are written whole above.
    const qsizetype skip = hours >= 100 ? 2 : 0;
    out.append(reinterpret_cast<const QChar*>(rest) + skip, qsizetype(std::size(rest)) - skip);
}

// Appends text as it stands, or with WebVTT's three reserved characters escaped.
void appendEscaped(QString& out, QStringView text, bool vtt)
{
    // SubRip text is written without escaping.
    if (!vtt) {
        out += text;
        return;
    }
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'&' && c != u'<' && c != u'>') {
            continue;
        }
        out += text.mid(from, i - from);
        out += c == u'&' ? QStringView(u"&amp;") : c == u'<' ? QStringView(u"&lt;") : QStringView(u"&gt;");
        from = i + 1;
    }
    out += text.mid(from);
}

// Writes runs with properly nested tags: the tags open now are closed back to the
// first one the next run does not want, then the missing ones are opened.
class TagWriter {
public:
    // _open is a stack of the tags written and not yet closed, with the color each color tag was
    // opened with.
    enum Tag { italic, bold, underline, strike, color };
    // Appends a tag's opening or closing to out; an opening the format cannot write
    // appends nothing and returns false.
    using Spelling = std::function<bool(QString& out, Tag, std::uint32_t rgb, bool open)>;

    TagWriter(Spelling spelling, bool vtt) : _spelling(std::move(spelling)), _vtt(vtt) { }

    // `lineBreak` puts a line break between the tags closed for this run and those
    // opened for it, so that no tag closes at the start of the next line.
    void write(QString& out, const Run& run, bool lineBreak = false)
    {
        const auto wanted = [&](Tag tag, std::uint32_t rgb) {
            switch (tag) {
            case italic:
                return run.look.italic;
            case bold:
                return run.look.bold;
            case underline:
                return run.look.underline;
            case strike:
                return run.look.strike;
            case color:
                // A color is kept only when it is the same color, so a change of color closes the
                // old tag and opens a new one.
                return run.look.rgb != kWhite && run.look.rgb == rgb;
            }
            return false;
        };
        qsizetype keep = 0;
        // Only the leading tags that stay wanted are kept; everything above the first unwanted one
        // is closed, even tags the run still wants, and those are opened again below. With italic
        // and bold open and a bold-only run next, both close and bold reopens.
        while (keep < _open.size() && wanted(_open[keep].first, _open[keep].second)) {
            ++keep;
        }
        closeDownTo(out, keep);
        if (lineBreak) {
            out += u'\n';
        }
        // Tags always open in this order: italic, bold, underline, strike, color.
        const std::pair<Tag, bool> order[] = {{italic, run.look.italic},
                                              {bold, run.look.bold},
                                              {underline, run.look.underline},
                                              {strike, run.look.strike},
                                              {color, run.look.rgb != kWhite}};
        for (const auto& [tag, on] : order) {
            if (!on) {
                continue;
            }
            const bool isOpen =
                std::any_of(_open.begin(), _open.end(), [tag = tag](const auto& entry) { return entry.first == tag; });
            // An opening the format cannot write is not pushed, so it is never closed and the text
            // is written plain.
            if (!isOpen && _spelling(out, tag, run.look.rgb, true)) {
                _open.append({tag, run.look.rgb});
            }
        }
        appendEscaped(out, run.text, _vtt);
    }

    // Closes the open tags above `keep`, in front of the line breaks that end out, so
    // that no line starts with a closing tag.
    void closeDownTo(QString& out, qsizetype keep)
    {
        if (_open.size() <= keep) {
            return;
        }
        // Closings go before any trailing newlines: with italic open, "text\n" becomes
        // "text</i>\n".
        qsizetype at = out.size();
        while (at > 0 && out[at - 1] == u'\n') {
            --at;
        }
        if (at == out.size()) {
            while (_open.size() > keep) {
                const auto [tag, rgb] = _open.takeLast();
                _spelling(out, tag, rgb, false);
            }
            return;
        }
        QString closing;
        while (_open.size() > keep) {
            const auto [tag, rgb] = _open.takeLast();
            _spelling(closing, tag, rgb, false);
        }
        out.insert(at, closing);
    }

private:
    Spelling _spelling;
    bool _vtt = false;
    QList<std::pair<Tag, std::uint32_t>> _open;
};

// WebVTT's own color classes, which players know without a STYLE block.
QString builtInColorClass(std::uint32_t rgb)
{
    switch (rgb) {
    case 0x00FF00:
        return QStringLiteral("lime");
    case 0x00FFFF:
        return QStringLiteral("cyan");
    case 0xFF0000:
        return QStringLiteral("red");
    case 0xFFFF00:
        return QStringLiteral("yellow");
    case 0xFF00FF:
        return QStringLiteral("magenta");
    case 0x0000FF:
        return QStringLiteral("blue");
    case 0x000000:
        return QStringLiteral("black");
    default:
        return QString();
    }
}

QString hexColor(std::uint32_t rgb)
{
    return QLatin1Char('#') + QString::number(rgb, 16).rightJustified(6, u'0');
}

void appendCueBody(QString& out, const QList<QList<Run>>& lines, TagWriter& writer)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        for (qsizetype k = 0; k < lines[i].size(); ++k) {
            // The first run of each later line asks for the line break, so it falls between the
            // closings and the new openings.
            writer.write(out, lines[i][k], i > 0 && k == 0);
        }
    }
    // Every tag still open is closed at the end of the cue.
    writer.closeDownTo(out, 0);
}

// The runs as they stand, when no line of them is blank (the usual case).
void appendCueBody(QString& out, const QVarLengthArray<Run, 4>& runs, TagWriter& writer)
{
    for (const Run& run : runs) {
        writer.write(out, run);
    }
    writer.closeDownTo(out, 0);
}

// Appends a non-negative number in decimal.
void appendNumber(QString& out, int n)
{
    // Twelve places hold every digit of a non-negative int; the do-while writes "0" for zero.
    char16_t digits[12];
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0) {
        out += QChar(digits[--count]);
    }
}

// Whether a line of the cue, or the whole cue, holds nothing but white space.
bool hasBlankLine(const CueText& cue)
{
    bool content = false;
    for (const Run& run : cue.runs) {
        for (const QChar c : run.text) {
            // A newline reached before any visible character means that line is blank.
            if (c == u'\n') {
                if (!content) {
                    return true;
                }
                content = false;
            } else if (!content && !c.isSpace()) {
                content = true;
            }
        }
    }
    // A blank last line, or a cue without any runs, also counts.
    return !content;
}

} // namespace

SubtitleFormat subtitleFormatOf(const QString& path)
{
    // The suffix is compared case-insensitively; any other suffix, or none, means ASS.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"srt") {
        return SubtitleFormat::srt;
    }
    if (suffix == u"vtt") {
        return SubtitleFormat::webVtt;
    }
    return SubtitleFormat::ass;
}

QString subtitleFormatExtension(SubtitleFormat format)
{
    switch (format) {
    case SubtitleFormat::srt:
        return QStringLiteral("srt");
    case SubtitleFormat::webVtt:
        return QStringLiteral("vtt");
    case SubtitleFormat::ass:
        break;
    }
    return QStringLiteral("ass");
}

QList<FormatLoss> formatLosses(const AssDocument& document, SubtitleFormat format, const WebVttOptions& options)
{
    QList<FormatLoss> losses;
    if (format == SubtitleFormat::ass) {
        return losses;
    }
    constexpr int kinds = int(FormatLossKind::other) + 1;
    QList<QStringList> byKind(kinds);
    StyleLookup styles(document);
    for (const AssEvent* event : inTimeOrder(document)) {
        CueText cue = readCue(*event, styles);
        // Without a STYLE block, WebVTT can show neither strike nor colors outside the built-in
        // classes; SubRip writes every color.
        if (format == SubtitleFormat::webVtt && !options.styleBlock) {
            for (const Run& run : cue.runs) {
                if (run.look.strike || (run.look.rgb != kWhite && builtInColorClass(run.look.rgb).isEmpty())) {
                    lose(cue, FormatLossKind::color);
                }
            }
        }
        // Each event's id is listed under every kind it loses; kinds come out in enum order, and
        // only those with at least one line.
        for (int k = 0; k < kinds; ++k) {
            if (cue.losses.test(std::size_t(k))) {
                byKind[k].append(event->id);
            }
        }
    }
    for (int k = 0; k < kinds; ++k) {
        if (!byKind[k].isEmpty()) {
            losses.append(FormatLoss{FormatLossKind(k), byKind[k]});
        }
    }
    return losses;
}

QByteArray writeSrt(const AssDocument& document)
{
    QString out;
    int number = 0;
    TagWriter writer(
        [](QString& out, TagWriter::Tag tag, std::uint32_t rgb, bool open) {
        static const QStringView opening[] = {u"<i>", u"<b>", u"<u>", u"<s>"};
        static const QStringView closing[] = {u"</i>", u"</b>", u"</u>", u"</s>"};
        if (tag != TagWriter::color) {
            // Indexing by tag works because italic to strike are enum values 0 to 3; every SubRip
            // tag is written, so this always returns true.
            out += open ? opening[tag] : closing[tag];
        } else if (open) {
            out += QStringView(u"<font color=\"");
            out += hexColor(rgb);
            out += QStringView(u"\">");
        } else {
            out += QStringView(u"</font>");
        }
        return true;
        },
        false);
    StyleLookup styles(document);
    for (const AssEvent* event : inTimeOrder(document)) {
        const CueText cue = readCue(*event, styles);
        const bool blank = hasBlankLine(cue);
        const QList<QList<Run>> lines = blank ? visibleLines(cue) : QList<QList<Run>>();
        // Cues whose lines are all blank are left out and get no number, so numbering stays
        // consecutive.
        if (blank && lines.isEmpty()) {
            continue;
        }
        appendNumber(out, ++number);
        out += u'\n';
        appendCueTime(out, event->start, u',');
        out += QStringView(u" --> ");
        // The end time is never written before the start.
        appendCueTime(out, std::max(event->start, event->end), u',');
        out += u'\n';
        // A non-default alignment is written as an "\an" tag at the start of the cue text.
        if (cue.alignment != 2) {
            out += QStringView(u"{\\an");
            appendNumber(out, cue.alignment);
            out += u'}';
        }
        if (blank) {
            appendCueBody(out, lines, writer);
        } else {
            appendCueBody(out, cue.runs, writer);
        }
        // A blank line ends the cue.
        out += QStringView(u"\n\n");
    }
    return out.toUtf8();
}

QByteArray writeWebVtt(const AssDocument& document, const WebVttOptions& options)
{
    QString cues;
    QList<std::uint32_t> colors; // class cN is colors[N - 1]
    bool struck = false;
    TagWriter writer(
        [&](QString& out, TagWriter::Tag tag, std::uint32_t rgb, bool open) {
        static const QStringView opening[] = {u"<i>", u"<b>", u"<u>"};
        static const QStringView closing[] = {u"</i>", u"</b>", u"</u>"};
        switch (tag) {
        case TagWriter::italic:
        case TagWriter::bold:
        case TagWriter::underline:
            out += open ? opening[tag] : closing[tag];
            return true;
        case TagWriter::strike:
            if (!options.styleBlock) {
                // Strike needs the STYLE block; without it the opening is refused and the text
                // stays plain.
                return false;
            }
            struck = true;
            out += open ? QStringView(u"<c.strike>") : QStringView(u"</c>");
            return true;
        case TagWriter::color:
            if (!open) {
                out += QStringView(u"</c>");
                return true;
            }
            if (!options.styleBlock) {
                const QString builtIn = builtInColorClass(rgb);
                if (builtIn.isEmpty()) {
                    return false;
                }
                out += QStringView(u"<c.");
                out += builtIn;
                out += u'>';
                return true;
            }
            // Colors get classes in order of first use across the whole file: the first non-white
            // color is "c1".
            if (!colors.contains(rgb)) {
                colors.append(rgb);
            }
            out += QStringLiteral("<c.c%1>").arg(colors.indexOf(rgb) + 1);
            return true;
        }
        return false;
        },
        true);
    StyleLookup styles(document);
    for (const AssEvent* event : inTimeOrder(document)) {
        const CueText cue = readCue(*event, styles);
        const bool blank = hasBlankLine(cue);
        const QList<QList<Run>> lines = blank ? visibleLines(cue) : QList<QList<Run>>();
        if (blank && lines.isEmpty()) {
            continue;
        }
        QString settings;
        // The alignment is read as a keypad grid: 7 gives row 2, column 0, so " line:0 position:0%
        // align:left"; 5 gives " line:50%" alone.
        const int column = (cue.alignment - 1) % 3; // 0 left, 1 centre, 2 right
        const int row = (cue.alignment - 1) / 3; // 0 bottom, 1 middle, 2 top
        if (row == 2) {
            settings += QStringLiteral(" line:0");
        } else if (row == 1) {
            settings += QStringLiteral(" line:50%");
        }
        if (column == 0) {
            settings += QStringLiteral(" position:0% align:left");
        } else if (column == 2) {
            settings += QStringLiteral(" position:100% align:right");
        }
        // Each cue is preceded by a blank line, which also separates the first cue from the header
        // or STYLE block.
        cues += u'\n';
        appendCueTime(cues, event->start, u'.');
        cues += QStringLiteral(" --> ");
        appendCueTime(cues, std::max(event->start, event->end), u'.');
        cues += settings + u'\n';
        if (blank) {
            appendCueBody(cues, lines, writer);
        } else {
            appendCueBody(cues, cue.runs, writer);
        }
        cues += u'\n';
    }
    // The header is built after the cues, since the STYLE block depends on the colors and strike
    // the writer met.
    QString out = QStringLiteral("WEBVTT\n");
    if (!colors.isEmpty() || struck) {
        out += QStringLiteral("\nSTYLE\n");
        for (qsizetype i = 0; i < colors.size(); ++i) {
            out += QStringLiteral("::cue(.c%1) { color: %2; }\n").arg(i + 1).arg(hexColor(colors[i]));
        }
        if (struck) {
            out += QStringLiteral("::cue(.strike) { text-decoration: line-through; }\n");
        }
    }
    out += cues;
    return out.toUtf8();
}

QByteArray writeSubtitles(const AssDocument& document, SubtitleFormat format)
{
    switch (format) {
    case SubtitleFormat::srt:
        return writeSrt(document);
    case SubtitleFormat::webVtt:
        // WebVTT is written with default options here.
        return writeWebVtt(document);
    case SubtitleFormat::ass:
        break;
    }
    // ASS goes through the generator, with none of the reading above.
    return AssGenerator::generate(document).toUtf8();
}

} // namespace lirenna
