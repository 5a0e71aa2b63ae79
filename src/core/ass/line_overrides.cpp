/*
 * Reads and writes per-line style overrides as tags in a line's leading override block. A static
 * table of tag patterns drives both directions: readTags and effective parse the block's pieces
 * into values laid over a style, while set and setAll turn property values into tag text via
 * tagsOf and rewrite the block with setTags, dropping tags that only repeat the style. Margins
 * bypass the tags and live in the event's own fields. Any transition is set aside by
 * TransitionEngine before the tags are touched, and set regenerates it afterwards.
 */
#include "ass/line_overrides.h"

#include "ass/transition_engine.h"
#include "ass/transition_text.h"
#include "text/number_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace lirenna {

namespace {

struct TagPattern {
    QString key;
    QRegularExpression re;
    QStringList heads; // literal starts a matching tag must have; a cheap test before the pattern
};

// The known tags, in reading order. Each pattern must match a whole tag; group 1
// is its value. Digits are ASCII only.
const QList<TagPattern>& tagTable()
{
    // Built once on first use. Several patterns share a prefix ("\fs", "\fsp", "\fscx"); only the
    // whole-piece match keeps "\fsp2" from counting as "fs". The optional "1" in the first row
    // makes a bare "\c" count as "1c".
    static const QList<TagPattern> table = [] {
        struct Raw {
            const char* key;
            const char* pattern;
            // Rows with one head leave the second slot null through aggregate initialization,
            // which the loop below skips.
            const char* heads[2];
        };
        const Raw raw[] = {
            {"1c", R"(\\1?c(&H[0-9A-Fa-f]*&?)?)", {"\\1c", "\\c"}},
            {"3c", R"(\\3c(&H[0-9A-Fa-f]*&?)?)", {"\\3c"}},
            {"4c", R"(\\4c(&H[0-9A-Fa-f]*&?)?)", {"\\4c"}},
            {"1a", R"(\\1a(&H[0-9A-Fa-f]*&?)?)", {"\\1a"}},
            {"3a", R"(\\3a(&H[0-9A-Fa-f]*&?)?)", {"\\3a"}},
            {"4a", R"(\\4a(&H[0-9A-Fa-f]*&?)?)", {"\\4a"}},
            {"bord", R"(\\bord([0-9.]*))", {"\\bord"}},
            {"shad", R"(\\shad([-0-9.]*))", {"\\shad"}},
            {"fs", R"(\\fs([-+]?[0-9.]*))", {"\\fs"}},
            {"fn", R"(\\fn(.*))", {"\\fn"}},
            {"an", R"(\\an([0-9]*))", {"\\an"}},
            {"b", R"(\\b([0-9]*))", {"\\b"}},
            {"i", R"(\\i([0-9]*))", {"\\i"}},
            {"u", R"(\\u([0-9]*))", {"\\u"}},
            {"s", R"(\\s([0-9]*))", {"\\s"}},
            {"fsp", R"(\\fsp([-0-9.]*))", {"\\fsp"}},
            {"fscx", R"(\\fscx([0-9.]*))", {"\\fscx"}},
            {"fscy", R"(\\fscy([0-9.]*))", {"\\fscy"}},
            {"frz", R"(\\frz?([-0-9.]*))", {"\\fr"}},
        };
        QList<TagPattern> out;
        for (const auto& r : raw) {
            // anchoredPattern forces the match to span the whole piece, and optimize() compiles
            // the pattern now rather than on first use.
            QRegularExpression re(QRegularExpression::anchoredPattern(QString::fromLatin1(r.pattern)));
            re.optimize();
            QStringList heads;
            for (const char* h : r.heads) {
                if (h) {
                    heads.append(QString::fromLatin1(h));
                }
            }
            out.append({QString::fromLatin1(r.key), std::move(re), std::move(heads)});
        }
        return out;
    }();
    return table;
}

// Linear search by key. A key not in the table gives null, in which case setTags removes nothing
// for it.
const TagPattern* patternFor(const QString& key)
{
    for (const auto& t : tagTable()) {
        if (t.key == key) {
            return &t;
        }
    }
    return nullptr;
}

bool matchesWhole(const TagPattern& pattern, const QString& piece, QString* value = nullptr)
{
    // The prefix test comes first: "\b" passes for "\bord2", but the pattern then rejects it
    // because "ord2" is not digits.
    bool possible = false;
    for (const QString& head : pattern.heads) {
        possible = possible || piece.startsWith(head);
    }
    if (!possible) {
        return false;
    }
    const auto m = pattern.re.match(piece);
    if (!m.hasMatch()) {
        return false;
    }
    // Group 1 is empty when the optional value is absent, e.g. a bare "\c" yields an empty colour
    // value.
    if (value) {
        *value = m.captured(1);
    }
    return true;
}

// Splits text that starts with a leading block into (inner, rest); false without one.
bool leadingBlock(const QString& text, QStringView& inner, QStringView& rest)
{
    if (!text.startsWith(u'{')) {
        return false;
    }
    // The first "}" anywhere closes the block: "{\b1}Hi" gives inner "\b1" and rest "Hi", while
    // "{\b1" with no close counts as no block.
    const qsizetype close = text.indexOf(u'}');
    if (close < 0) {
        return false;
    }
    inner = QStringView(text).mid(1, close - 1);
    rest = QStringView(text).mid(close + 1);
    return true;
}

// Reads any value as a number: ints widen, bools give 1 or 0, and strings and colours give 0.
double asReal(const LineValue& v)
{
    if (const double* d = std::get_if<double>(&v)) {
        return *d;
    }
    if (const int* i = std::get_if<int>(&v)) {
        return *i;
    }
    if (const bool* b = std::get_if<bool>(&v)) {
        return *b ? 1 : 0;
    }
    return 0;
}

int asInt(const LineValue& v)
{
    if (const int* i = std::get_if<int>(&v)) {
        return *i;
    }
    if (const double* d = std::get_if<double>(&v)) {
        // The double is rounded by roundHalfAway and clamped to the 32-bit range first, so a huge
        // value cannot overflow the cast.
        return static_cast<int>(std::clamp<std::int64_t>(roundHalfAway(*d), INT32_MIN, INT32_MAX));
    }
    if (const bool* b = std::get_if<bool>(&v)) {
        return *b ? 1 : 0;
    }
    return 0;
}

bool asBool(const LineValue& v)
{
    if (const bool* b = std::get_if<bool>(&v)) {
        return *b;
    }
    if (const int* i = std::get_if<int>(&v)) {
        return *i != 0;
    }
    if (const double* d = std::get_if<double>(&v)) {
        return *d != 0;
    }
    return false;
}

// A value of another type gives a default Color; asString likewise gives an empty string.
Color asColor(const LineValue& v)
{
    if (const Color* c = std::get_if<Color>(&v)) {
        return *c;
    }
    return Color();
}

QString asString(const LineValue& v)
{
    if (const QString* s = std::get_if<QString>(&v)) {
        return *s;
    }
    return QString();
}

// Reads a transparency tag value ("&H80&"): the alpha it stands for, or none.
std::optional<int> alphaFromTag(const QString& value)
{
    QString digits;
    for (QChar c : value) {
        // Every '&', 'H' and 'h' is dropped, wherever it stands, before the rest is read as hex.
        if (c != u'&' && c != u'H' && c != u'h') {
            digits.append(c);
        }
    }
    bool ok = false;
    const qulonglong v = digits.toULongLong(&ok, 16);
    if (!ok || digits.isEmpty() || v > static_cast<qulonglong>(INT64_MAX)) {
        return std::nullopt;
    }
    // Tag values count transparency, so they are inverted: "&H80&" reads 128 and gives alpha 127,
    // "&H00&" gives 255, and anything above FF counts as FF, giving 0.
    return 255 - static_cast<int>(std::min<qulonglong>(v, 255));
}

} // namespace

QStringList LineOverrides::tagKeys(LineProperty property)
{
    // Colour properties list the colour key before the alpha key; tagsOf relies on that order
    // through keys[0] and keys[1].
    switch (property) {
    case LineProperty::primaryColour:
        return {QStringLiteral("1c"), QStringLiteral("1a")};
    case LineProperty::outlineColour:
        return {QStringLiteral("3c"), QStringLiteral("3a")};
    case LineProperty::backColour:
        return {QStringLiteral("4c"), QStringLiteral("4a")};
    case LineProperty::outline:
        return {QStringLiteral("bord")};
    case LineProperty::shadow:
        return {QStringLiteral("shad")};
    case LineProperty::fontSize:
        return {QStringLiteral("fs")};
    case LineProperty::fontName:
        return {QStringLiteral("fn")};
    case LineProperty::alignment:
        return {QStringLiteral("an")};
    case LineProperty::bold:
        return {QStringLiteral("b")};
    case LineProperty::italic:
        return {QStringLiteral("i")};
    case LineProperty::underline:
        return {QStringLiteral("u")};
    case LineProperty::strikeOut:
        return {QStringLiteral("s")};
    case LineProperty::spacing:
        return {QStringLiteral("fsp")};
    case LineProperty::scaleX:
        return {QStringLiteral("fscx")};
    case LineProperty::scaleY:
        return {QStringLiteral("fscy")};
    case LineProperty::angle:
        return {QStringLiteral("frz")};
    case LineProperty::marginL:
    case LineProperty::marginR:
    case LineProperty::marginV:
        break;
    }
    return {};
}

QStringList LineOverrides::split(QStringView s)
{
    QStringList pieces;
    // depth counts parentheses only within a "\t(" transform, so backslashes inside it do not
    // start new pieces; parentheses of other tags such as "\clip(" leave depth at zero.
    int depth = 0;
    qsizetype p = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c == u'(') {
            // Depth starts only when the current piece begins with "\t" and holds at least two
            // characters before this "(". E.g. "\b1\t(0,500,\fs20)\i1" splits into "\b1",
            // "\t(0,500,\fs20)" and "\i1".
            if (depth >= 1 || (i - p >= 2 && s[p] == u'\\' && s[p + 1] == u't')) {
                ++depth;
            }
        } else if (c == u')') {
            // A stray ")" at depth zero is ignored rather than driving depth negative.
            if (depth > 0) {
                --depth;
            }
        } else if (c == u'\\' && depth == 0 && p < i) {
            pieces.append(s.mid(p, i - p).toString());
            p = i;
        }
    }
    if (p < n) {
        pieces.append(s.mid(p).toString());
    }
    return pieces;
}

TagValues LineOverrides::readTags(const QString& text)
{
    TagValues out;
    QStringView inner;
    QStringView rest;
    // Only a block at position 0 is read, so "Hi{\b1}" yields nothing.
    if (!leadingBlock(text, inner, rest)) {
        return out;
    }
    bool haveAn = false;
    for (const QString& piece : split(inner)) {
        // Plain-text pieces carry no tag.
        if (!piece.startsWith(u'\\')) {
            continue;
        }
        // Every row is tried against each piece. A transform piece "\t(...)" matches no row, so
        // tags inside it are not read.
        for (const auto& t : tagTable()) {
            QString value;
            if (!matchesWhole(t, piece, &value)) {
                continue;
            }
            // For "an" the first occurrence wins. For every other key a later piece overwrites the
            // value, while insert keeps the key where it first appeared.
            if (t.key == u"an") {
                if (haveAn) {
                    continue;
                }
                haveAn = true;
            }
            out.insert(t.key, value);
        }
    }
    return out;
}

TagValues LineOverrides::tagsOf(LineProperty property, const LineValue& value)
{
    TagValues out;
    const QStringList keys = tagKeys(property);
    switch (property) {
    case LineProperty::primaryColour:
    case LineProperty::outlineColour:
    case LineProperty::backColour: {
        // E.g. "&H80FF0000" gives colour "&HFF0000&" and alpha "&H80&".
        const QString ass = AssColor::toAss(asColor(value)); // &HAABBGGRR
        out.insert(keys[0], QStringLiteral("&H") + ass.mid(4, 6) + u'&');
        out.insert(keys[1], QStringLiteral("&H") + ass.mid(2, 2) + u'&');
        break;
    }
    case LineProperty::outline:
    case LineProperty::shadow:
    case LineProperty::fontSize:
    case LineProperty::spacing:
    case LineProperty::scaleX:
    case LineProperty::scaleY:
    case LineProperty::angle:
        // Numbers are written by tagtext::tagNumber, so set() compares them as that text.
        out.insert(keys[0], tagtext::tagNumber(asReal(value)));
        break;
    case LineProperty::fontName:
        out.insert(keys[0], asString(value));
        break;
    case LineProperty::alignment:
        out.insert(keys[0], QString::number(asInt(value)));
        break;
    case LineProperty::bold:
    case LineProperty::italic:
    case LineProperty::underline:
    case LineProperty::strikeOut:
        out.insert(keys[0], asBool(value) ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case LineProperty::marginL:
    case LineProperty::marginR:
    case LineProperty::marginV:
        break;
    }
    return out;
}

QString LineOverrides::setTags(const QString& text, const TagUpdates& updates)
{
    QStringView inner;
    QStringView rest(text);
    // Without a leading block the inner text is empty and the whole text is rest, so added tags
    // form a new block in front.
    if (!leadingBlock(text, inner, rest)) {
        inner = QStringView();
        rest = QStringView(text);
    }
    QStringList pieces = split(inner);
    // Updates apply in map order, each one to the result of the previous one.
    for (const auto& [key, value] : updates) {
        const TagPattern* re = patternFor(key);
        QStringList kept;
        kept.reserve(pieces.size() + 1);
        qsizetype firstIndex = -1;
        for (const QString& piece : pieces) {
            // Every piece matching the key is removed, so duplicates collapse into one; firstIndex
            // remembers where the first of them stood in the kept list.
            if (re && matchesWhole(*re, piece)) {
                if (firstIndex < 0) {
                    firstIndex = kept.size();
                }
                continue;
            }
            kept.append(piece);
        }
        // An empty optional only removes. Otherwise the new tag takes the first old one's place or
        // goes last: "{\i1\c&H00&\b0}" with "1c" set to "&HFF&" becomes "{\i1\1c&HFF&\b0}".
        if (value) {
            const QString tag = u'\\' + key + *value;
            if (firstIndex >= 0) {
                kept.insert(firstIndex, tag);
            } else {
                kept.append(tag);
            }
        }
        pieces = std::move(kept);
    }
    const QString joined = pieces.join(QString());
    // An unchanged block returns the original string untouched.
    if (joined == inner) {
        return text;
    }
    // Removing the last tag drops the braces too: "{\b1}Hi" with "b" removed gives "Hi".
    if (joined.isEmpty()) {
        return rest.toString();
    }
    return u'{' + joined + u'}' + rest.toString();
}

LineValue LineOverrides::valueOf(const AssStyle& style, LineProperty property)
{
    switch (property) {
    case LineProperty::primaryColour:
        return style.primaryColour;
    case LineProperty::outlineColour:
        return style.outlineColour;
    case LineProperty::backColour:
        return style.backColour;
    case LineProperty::outline:
        return style.outline;
    case LineProperty::shadow:
        return style.shadow;
    case LineProperty::fontSize:
        return style.fontSize;
    case LineProperty::fontName:
        return style.fontName;
    case LineProperty::alignment:
        return style.alignment;
    case LineProperty::bold:
        return style.bold != 0;
    case LineProperty::italic:
        return style.italic != 0;
    case LineProperty::underline:
        return style.underline != 0;
    case LineProperty::strikeOut:
        return style.strikeOut != 0;
    case LineProperty::spacing:
        return style.spacing;
    case LineProperty::scaleX:
        return style.scaleX;
    case LineProperty::scaleY:
        return style.scaleY;
    case LineProperty::angle:
        return style.angle;
    case LineProperty::marginL:
        return style.marginL;
    case LineProperty::marginR:
        return style.marginR;
    case LineProperty::marginV:
        return style.marginV;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

AssEventPtr LineOverrides::set(const AssEvent& event, LineProperty property, const LineValue& value,
                               const AssStyle& style, const AssScriptInfo& info)
{
    switch (property) {
    case LineProperty::marginL:
    case LineProperty::marginR:
    // Margins are written to the event's own field. A value equal to the style's margin is stored
    // as 0, which effective() reads as no override: with style marginL 10, setting 10 stores 0 and
    // setting 15 stores 15.
    case LineProperty::marginV: {
        const int v = asInt(value);
        const int own = asInt(valueOf(style, property));
        const int stored = v == own ? 0 : v;
        AssEvent::Changes c;
        if (property == LineProperty::marginL) {
            c.marginL = stored;
        } else if (property == LineProperty::marginR) {
            c.marginR = stored;
        } else {
            c.marginV = stored;
        }
        return event.copyWith(c);
    }
    default:
        break;
    }

    // Both the style's value and the new value go through tagsOf, so differences are judged on tag
    // text. A key whose text equals the style's is removed, and any other key is written.
    const TagValues defaults = tagsOf(property, valueOf(style, property));
    // Tags are edited in the body, with any transition set aside.
    const ParsedTransition parsed = TransitionEngine::parse(event.text);
    TagUpdates updates;
    for (const auto& [key, v] : tagsOf(property, value)) {
        const QString* own = defaults.find(key);
        // E.g. with a non-bold style, setting bold true writes "\b1" and setting it false removes
        // any "b" tag. Colour and alpha keys are judged apart, so an alpha equal to the style's
        // removes the alpha tag.
        updates.insert(key, (own && *own == v) ? std::nullopt : std::optional<QString>(v));
    }
    QString text = setTags(parsed.body, updates);
    // When the text carried a transition, TransitionEngine::apply rebuilds the full text from the
    // spec and the edited body.
    if (parsed.spec) {
        AssEvent withText = event;
        withText.text = text;
        text = TransitionEngine::apply(*parsed.spec, withText, style, info);
    }
    AssEvent::Changes changes;
    changes.text = std::move(text);
    return event.copyWith(changes);
}

AssEventPtr LineOverrides::setAll(const AssEvent& event, const LineValues& values, const AssStyle& style,
                                  const AssScriptInfo& info)
{
    // A fresh copy is made first, so the result is a new event even when values is empty; each
    // set() then works on the previous result with the same style.
    AssEventPtr current = std::make_shared<AssEvent>(event);
    for (const auto& [property, value] : values) {
        current = set(*current, property, value, style, info);
    }
    return current;
}

AssStylePtr LineOverrides::effective(const AssEvent& event, const AssStyle& style)
{
    // Tags are read from the text after TransitionEngine::strip; the style is copied, then
    // overwritten field by field.
    const TagValues tags = readTags(TransitionEngine::strip(event.text));
    auto s = std::make_shared<AssStyle>(style);

    // A colour tag replaces only red, green and blue and keeps the field's alpha; an empty colour
    // value is ignored. The alpha tag, applied after it, sets only the alpha.
    auto color = [&](Color& field, const char* c, const char* a) {
        if (const QString* v = tags.find(QString::fromLatin1(c)); v && !v->isEmpty()) {
            const Color read = AssColor::fromAss(*v);
            field = Color::fromArgb(field.alpha(), read.red(), read.green(), read.blue());
        }
        if (const QString* v = tags.find(QString::fromLatin1(a))) {
            if (const auto alpha = alphaFromTag(*v)) {
                field = field.withAlpha(*alpha);
            }
        }
    };
    color(s->primaryColour, "1c", "1a");
    color(s->outlineColour, "3c", "3a");
    color(s->backColour, "4c", "4a");

    auto real = [&](double& field, const char* key) {
        if (const QString* v = tags.find(QString::fromLatin1(key))) {
            // A value that parseDecimalReal rejects leaves the style's value in place.
            if (const auto r = parseDecimalReal(*v)) {
                field = *r;
            }
        }
    };
    real(s->outline, "bord");
    real(s->shadow, "shad");
    real(s->fontSize, "fs");
    real(s->spacing, "fsp");
    real(s->scaleX, "fscx");
    real(s->scaleY, "fscy");
    real(s->angle, "frz");

    if (const QString* v = tags.find(QStringLiteral("fn")); v && !v->isEmpty()) {
        s->fontName = *v;
    }
    if (const QString* v = tags.find(QStringLiteral("an"))) {
        // An alignment outside 1..9, or one that is not decimal, is ignored.
        if (const auto a = parseDecimalInt(*v); a && *a >= 1 && *a <= 9) {
            s->alignment = static_cast<int>(*a);
        }
    }
    if (const QString* v = tags.find(QStringLiteral("b"))) {
        if (const auto b = parseDecimalInt(*v)) {
            // Bold counts as on for 1 or a weight above 400: "\b700" gives -1, while "\b400" and
            // "\b0" give 0.
            s->bold = (*b == 1 || *b > 400) ? -1 : 0;
        }
    }
    auto flag = [&](int& field, const char* key) {
        if (const QString* v = tags.find(QString::fromLatin1(key))) {
            if (const auto x = parseDecimalInt(*v)) {
                // Any nonzero number turns the flag on (-1), and zero turns it off.
                field = *x != 0 ? -1 : 0;
            }
        }
    };
    flag(s->italic, "i");
    flag(s->underline, "u");
    flag(s->strikeOut, "s");

    // A zero event margin leaves the style's margin in place.
    if (event.marginL != 0) {
        s->marginL = event.marginL;
    }
    if (event.marginR != 0) {
        s->marginR = event.marginR;
    }
    if (event.marginV != 0) {
        s->marginV = event.marginV;
    }
    return s;
}

// Replaces exactly one field through AssStyle::Changes, converting the value with the as* helpers,
// so a value of the wrong type yields that helper's default.
AssStylePtr LineOverrides::styleWith(const AssStyle& style, LineProperty property, const LineValue& value)
{
    AssStyle::Changes c;
    switch (property) {
    case LineProperty::primaryColour:
        c.primaryColour = asColor(value);
        break;
    case LineProperty::outlineColour:
        c.outlineColour = asColor(value);
        break;
    case LineProperty::backColour:
        c.backColour = asColor(value);
        break;
    case LineProperty::outline:
        c.outline = asReal(value);
        break;
    case LineProperty::shadow:
        c.shadow = asReal(value);
        break;
    case LineProperty::fontSize:
        c.fontSize = asReal(value);
        break;
    case LineProperty::fontName:
        c.fontName = asString(value);
        break;
    case LineProperty::alignment:
        c.alignment = asInt(value);
        break;
    case LineProperty::bold:
        c.bold = asBool(value) ? -1 : 0;
        break;
    case LineProperty::italic:
        c.italic = asBool(value) ? -1 : 0;
        break;
    case LineProperty::underline:
        c.underline = asBool(value) ? -1 : 0;
        break;
    case LineProperty::strikeOut:
        c.strikeOut = asBool(value) ? -1 : 0;
        break;
    case LineProperty::spacing:
        c.spacing = asReal(value);
        break;
    case LineProperty::scaleX:
        c.scaleX = asReal(value);
        break;
    case LineProperty::scaleY:
        c.scaleY = asReal(value);
        break;
    case LineProperty::angle:
        c.angle = asReal(value);
        break;
    case LineProperty::marginL:
        c.marginL = asInt(value);
        break;
    case LineProperty::marginR:
        c.marginR = asInt(value);
        break;
    case LineProperty::marginV:
        c.marginV = asInt(value);
        break;
    }
    return style.copyWith(c);
}

} // namespace lirenna
