#include "ass/ass_parser.h"

#include "text/number_text.h"

#include <algorithm>

namespace lirenna {

namespace {

enum class Section { none, scriptInfo, styles, events, other };

Section sectionOf(QStringView header)
{
    const QString name = header.trimmed().toString().toLower();
    if (name == u"script info") {
        return Section::scriptInfo;
    }
    if (name == u"v4+ styles" || name == u"v4 styles" || name == u"styles") {
        return Section::styles;
    }
    if (name == u"events") {
        return Section::events;
    }
    return Section::other;
}

bool startsWithNoCase(QStringView line, QStringView prefix)
{
    return line.startsWith(prefix, Qt::CaseInsensitive);
}

void readScriptInfo(AssScriptInfo& info, QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0) {
        return;
    }
    const QStringView key = line.left(colon).trimmed();
    const QStringView value = line.mid(colon + 1).trimmed();
    const QString lower = key.toString().toLower();
    if (lower == u"title") {
        info.title = value.toString();
    } else if (lower == u"original script") {
        info.originalScript = value.toString();
    } else if (lower == u"scripttype") {
        info.scriptType = value.toString();
    } else if (lower == u"playresx") {
        info.playResX = parseDecimalInt(value).value_or(info.playResX);
    } else if (lower == u"playresy") {
        info.playResY = parseDecimalInt(value).value_or(info.playResY);
    } else if (lower == u"wrapstyle") {
        // A value that is not a finite number is refused, keeping the previous one.
        info.wrapStyle = parseDecimalReal(value).value_or(info.wrapStyle);
    } else if (lower == u"language") {
        info.language = value.toString();
    } else if (lower == u"scaledborderandshadow" || lower == u"ycbcr matrix") {
        // Always written with fixed values.
    } else {
        info.extra.append({key.toString(), value.toString()});
    }
}

int intField(QStringView field)
{
    auto v = parseDecimalInt(field);
    return (v && *v >= INT32_MIN && *v <= INT32_MAX) ? static_cast<int>(*v) : 0;
}

} // namespace

AssEventPtr AssParser::parseDialogue(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0) {
        return nullptr;
    }
    const QStringView body = line.mid(colon + 1).trimmed();
    QStringView fields[10];
    int count = 0;
    qsizetype from = 0;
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
    e->style = fields[3].isEmpty() ? QStringLiteral("Default") : fields[3].toString();
    e->name = fields[4].toString();
    e->marginL = intField(fields[5]);
    e->marginR = intField(fields[6]);
    e->marginV = intField(fields[7]);
    e->effect = fields[8].toString();
    const QStringView text = fields[9];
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
    while (pos <= n) {
        // Lines end at LF, CR LF or a lone CR.
        qsizetype end = pos;
        while (end < n && text[end] != u'\n' && text[end] != u'\r') {
            ++end;
        }
        const QStringView line = text.mid(pos, end - pos).trimmed();
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') {
            ++end;
        }
        pos = end + 1;

        if (line.isEmpty() || line.startsWith(u';')) {
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = sectionOf(line.mid(1, line.size() - 2));
            continue;
        }
        switch (section) {
        case Section::scriptInfo:
            readScriptInfo(info, line);
            break;
        case Section::styles:
            if (startsWithNoCase(line, u"style:")) {
                if (auto style = AssStyle::fromAssLine(line)) {
                    doc->styles.insert(style->name, style);
                }
            }
            break;
        case Section::events:
            if (startsWithNoCase(line, u"dialogue:")) {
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
    std::stable_sort(events.begin(), events.end(),
                     [](const AssEventPtr& a, const AssEventPtr& b) { return a->start < b->start; });
    doc->events = AssEventList(events);
    return doc;
}

} // namespace lirenna
