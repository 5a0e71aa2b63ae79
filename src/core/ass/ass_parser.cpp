/*
 * Reads ASS text line by line, tracking which bracketed section the current line belongs to and
 * handing each line to the matching reader. Key-value lines fill the script info, "Style:" lines
 * become styles stored by name, and "Dialogue:" lines become events. Events are gathered in a
 * plain list and stable-sorted by start only after the whole text is read. They are then stored as
 * the document's chunked event list. Keyword matching throughout ignores ASCII case only.
 */
#include "ass/ass_parser.h"

#include "text/number_text.h"

#include <algorithm>

namespace lirenna {

using namespace Qt::StringLiterals;

namespace {

enum class Section { none, scriptInfo, styles, events, other };

// Keywords are compared in ASCII case only: a non-ASCII letter never stands for an
// ASCII one ("ſtyle:" is not "style:", though Unicode case folding would say so).
char16_t asciiLower(char16_t c)
{
    // Adds the distance from 'A' to 'a', so only A to Z change.
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// `lower` is an ASCII keyword in lower case.
bool startsWithNoCase(QStringView text, QLatin1StringView lower)
{
    if (text.size() < lower.size()) {
        return false;
    }
    for (qsizetype i = 0; i < lower.size(); ++i) {
        // lower is compared as given, so a keyword with an upper-case letter could never match.
        if (asciiLower(text[i].unicode()) != static_cast<char16_t>(lower[i].unicode())) {
            return false;
        }
    }
    return true;
}

bool equalsNoCase(QStringView text, QLatin1StringView lower)
{
    // The size check first turns the prefix test into an exact match.
    return text.size() == lower.size() && startsWithNoCase(text, lower);
}

Section sectionOf(QStringView header)
{
    // Trimming lets a header such as "[ Events ]" match too.
    const QStringView name = header.trimmed();
    if (equalsNoCase(name, "script info"_L1)) {
        return Section::scriptInfo;
    }
    if (equalsNoCase(name, "v4+ styles"_L1) || equalsNoCase(name, "v4 styles"_L1) || equalsNoCase(name, "styles"_L1)) {
        return Section::styles;
    }
    if (equalsNoCase(name, "events"_L1)) {
        return Section::events;
    }
    // Unknown sections still switch the section, so their lines are skipped rather than read into
    // the section before them.
    return Section::other;
}

void readScriptInfo(AssScriptInfo& info, QStringView line)
{
    // Only the first colon splits, so a value keeps any colons of its own.
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0) {
        return;
    }
    const QStringView key = line.left(colon).trimmed();
    const QStringView value = line.mid(colon + 1).trimmed();
    if (equalsNoCase(key, "title"_L1)) {
        info.title = value.toString();
    } else if (equalsNoCase(key, "original script"_L1)) {
        info.originalScript = value.toString();
    } else if (equalsNoCase(key, "scripttype"_L1)) {
        info.scriptType = value.toString();
    } else if (equalsNoCase(key, "playresx"_L1)) {
        // A value that does not parse keeps the earlier value, the default unless an earlier line
        // set it.
        info.playResX = parseDecimalInt(value).value_or(info.playResX);
    } else if (equalsNoCase(key, "playresy"_L1)) {
        info.playResY = parseDecimalInt(value).value_or(info.playResY);
    } else if (equalsNoCase(key, "wrapstyle"_L1)) {
        // A value that is not a finite number is refused, keeping the previous one.
        info.wrapStyle = parseDecimalReal(value).value_or(info.wrapStyle);
    } else if (equalsNoCase(key, "language"_L1)) {
        info.language = value.toString();
    } else if (equalsNoCase(key, "scaledborderandshadow"_L1) || equalsNoCase(key, "ycbcr matrix"_L1)) {
        // Always written with fixed values.
    } else {
        // Any other key is kept in file order, duplicates included.
        info.extra.append({key.toString(), value.toString()});
    }
}

int intField(QStringView field)
{
    auto v = parseDecimalInt(field);
    // A value out of 32-bit range gives 0, as an unparsable one does, not a clamped value.
    return (v && *v >= INT32_MIN && *v <= INT32_MAX) ? static_cast<int>(*v) : 0;
}

} // namespace

AssEventPtr AssParser::parseDialogue(QStringView line)
{
    // The prefix before the first colon, normally "Dialogue", is not checked here.
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0) {
        return nullptr;
    }
    const QStringView body = line.mid(colon + 1).trimmed();
    // Fields after the last one found stay empty views, so a short line yields zeros, empty name
    // and effect, and the Default style.
    QStringView fields[10];
    int count = 0;
    qsizetype from = 0;
    // At most nine commas split, so the text keeps its own commas:
    // "0,0:00:01.00,0:00:02.00,Default,,0,0,0,,a, b" gives the text "a, b".
    while (count < 9) {
        const qsizetype comma = body.indexOf(u',', from);
        if (comma < 0) {
            break;
        }
        fields[count++] = body.mid(from, comma - from).trimmed();
        from = comma + 1;
    }
    // The remainder keeps its leading white space only when it is the text: a
    // remainder that lands in an earlier field is trimmed like any field, so that
    // writing and reading again gives the same value.
    fields[count] = count == 9 ? body.mid(from) : body.mid(from).trimmed();

    auto e = std::make_shared<AssEvent>();
    e->id = newEventId();
    e->layer = intField(fields[0]);
    e->start = parseAssTime(fields[1]);
    e->end = parseAssTime(fields[2]);
    // An empty style field falls back to "Default".
    e->style = fields[3].isEmpty() ? QStringLiteral("Default") : fields[3].toString();
    e->name = fields[4].toString();
    e->marginL = intField(fields[5]);
    e->marginR = intField(fields[6]);
    e->marginV = intField(fields[7]);
    e->effect = fields[8].toString();
    const QStringView text = fields[9];
    // Each "\N" becomes a real newline. The contains check skips the copy and replace for the
    // common line without one.
    if (text.contains(u"\\N")) {
        e->text = text.toString().replace(QStringLiteral("\\N"), QStringLiteral("\n"));
    } else {
        e->text = text.toString();
    }
    return e;
}

std::shared_ptr<AssDocument> AssParser::parse(QStringView text)
{
    auto doc = AssDocument::empty();
    AssScriptInfo& info = *doc->scriptInfo;
    Section section = Section::none;
    QList<AssEventPtr> events;

    qsizetype pos = 0;
    const qsizetype n = text.size();
    // Running while pos <= n reads the last line even without a final break. When the text does
    // end in a break, the empty line at n is skipped.
    while (pos <= n) {
        // Lines end at LF, CR LF or a lone CR.
        qsizetype end = pos;
        while (end < n && text[end] != u'\n' && text[end] != u'\r') {
            ++end;
        }
        const QStringView line = text.mid(pos, end - pos).trimmed();
        // CR LF is taken as one break, so the LF does not start a line of its own.
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') {
            ++end;
        }
        pos = end + 1;

        // Lines starting with ';' are comments.
        if (line.isEmpty() || line.startsWith(u';')) {
            continue;
        }
        // A bracketed line switches section wherever it appears. Lines before any header
        // (Section::none) are ignored.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = sectionOf(line.mid(1, line.size() - 2));
            continue;
        }
        switch (section) {
        case Section::scriptInfo:
            readScriptInfo(info, line);
            break;
        case Section::styles:
            if (startsWithNoCase(line, "style:"_L1)) {
                if (auto style = AssStyle::fromAssLine(line)) {
                    doc->styles.insert(style->name, style);
                }
            }
            break;
        case Section::events:
            if (startsWithNoCase(line, "dialogue:"_L1)) {
                if (auto event = parseDialogue(line)) {
                    events.append(std::move(event));
                }
            }
            break;
        case Section::none:
        case Section::other:
            break;
        }
    }
    // A stable sort keeps events with equal starts in file order.
    std::stable_sort(events.begin(), events.end(),
                     [](const AssEventPtr& a, const AssEventPtr& b) { return a->start < b->start; });
    doc->events = AssEventList(events);
    return doc;
}

} // namespace lirenna
