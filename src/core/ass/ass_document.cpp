/*
 * Reads and writes the ASS style and dialogue lines, derives changed copies of shared styles,
 * events and documents, keeps styles in section order by name, compares documents and makes random
 * event ids. Styles and events are handed around as pointers to const, so every change goes
 * through copyWith, which copies the whole value and then overwrites only the fields the Changes
 * hold. A document copy shares its script information object, while deepClone copies it; both
 * share the style and event objects. Writing appends into one caller-owned string so that a whole
 * script can be built without per-line temporaries.
 */
#include "ass/ass_document.h"

#include "text/number_text.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace lirenna {

namespace {

// An empty optional leaves the copied field as it was, so a default-constructed Changes yields an
// equal copy.
template <typename T>
void take(T& field, const std::optional<T>& change)
{
    if (change) {
        field = *change;
    }
}

// The decimal digits of v, without a temporary string: a script's lines are
// written often (every save and backup), and most of their fields are numbers.
void appendInt(QString& out, std::int64_t v)
{
    char16_t digits[24];
    int n = 24;
    // Negating as unsigned keeps the most negative value exact: 0 - 2^63 wraps to 2^63, which a
    // signed negation cannot hold.
    std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    // Digits are filled from the back, and the do-while writes "0" for zero. For -305 the buffer
    // gets 5, 0, 3 and then '-', n ends at 20, and "-305" is appended. Twenty digits plus a sign
    // always fit in the 24 slots.
    do {
        digits[--n] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (v < 0) {
        digits[--n] = u'-';
    }
    out.append(QStringView(digits + n, 24 - n));
}

} // namespace

// --- AssStyle ---------------------------------------------------------------

AssStylePtr AssStyle::copyWith(const Changes& c) const
{
    // Name, secondary color and encoding are never among the Changes, so they always come from
    // this style.
    auto s = std::make_shared<AssStyle>(*this);
    take(s->fontName, c.fontName);
    take(s->fontSize, c.fontSize);
    take(s->primaryColour, c.primaryColour);
    take(s->outlineColour, c.outlineColour);
    take(s->backColour, c.backColour);
    take(s->bold, c.bold);
    take(s->italic, c.italic);
    take(s->underline, c.underline);
    take(s->strikeOut, c.strikeOut);
    take(s->scaleX, c.scaleX);
    take(s->scaleY, c.scaleY);
    take(s->spacing, c.spacing);
    take(s->angle, c.angle);
    take(s->borderStyle, c.borderStyle);
    take(s->outline, c.outline);
    take(s->shadow, c.shadow);
    take(s->alignment, c.alignment);
    take(s->marginL, c.marginL);
    take(s->marginR, c.marginR);
    take(s->marginV, c.marginV);
    return s;
}

AssStylePtr AssStyle::fromAssLine(QStringView line)
{
    // Everything after the first colon is the body, e.g. "Style: Default,Arial,48" gives
    // "Default,Arial,48"; a line without a colon is read whole.
    const qsizetype colon = line.indexOf(u':');
    QStringView body = (colon >= 0 ? line.mid(colon + 1) : line).trimmed();
    QList<QStringView> f;
    f.reserve(23);
    qsizetype from = 0;
    // Splits at commas into at most 23 trimmed fields, and i == size closes the last one. Anything
    // after the 23rd field's comma is dropped. An empty body still yields one empty field, so the
    // name becomes empty rather than "Default".
    for (qsizetype i = 0; i <= body.size() && f.size() < 23; ++i) {
        if (i == body.size() || body[i] == u',') {
            f.append(body.mid(from, i - from).trimmed());
            from = i + 1;
        }
    }
    // A missing field takes the given default. A number that does not parse, or an integer outside
    // 32 bits, takes the default too. A color field that is present but unreadable becomes opaque
    // white through fromAss, not the default.
    auto text = [&](int i, const QString& def) { return i < f.size() ? f[i].toString() : def; };
    auto real = [&](int i, double def) {
        if (i >= f.size()) {
            return def;
        }
        return parseDecimalReal(f[i]).value_or(def);
    };
    auto integer = [&](int i, int def) {
        if (i >= f.size()) {
            return def;
        }
        auto v = parseDecimalInt(f[i]);
        return (v && *v >= INT32_MIN && *v <= INT32_MAX) ? static_cast<int>(*v) : def;
    };
    auto color = [&](int i, QStringView def) { return AssColor::fromAss(i < f.size() ? f[i] : def); };

    auto s = std::make_shared<AssStyle>();
    s->name = text(0, QStringLiteral("Default"));
    s->fontName = text(1, QStringLiteral("Arial"));
    s->fontSize = real(2, 48);
    s->primaryColour = color(3, u"&H00FFFFFF");
    s->secondaryColour = color(4, u"&H00FFFFFF");
    s->outlineColour = color(5, u"&H00000000");
    s->backColour = color(6, u"&H80000000");
    s->bold = integer(7, 0);
    s->italic = integer(8, 0);
    s->underline = integer(9, 0);
    s->strikeOut = integer(10, 0);
    s->scaleX = real(11, 100);
    s->scaleY = real(12, 100);
    s->spacing = real(13, 0);
    s->angle = real(14, 0);
    // Any integer is kept as read, so a 2 in the file becomes a BorderStyle value that is neither
    // named one.
    s->borderStyle = static_cast<BorderStyle>(integer(15, 1));
    s->outline = real(16, 2);
    s->shadow = real(17, 2);
    s->alignment = integer(18, 2);
    s->marginL = integer(19, 20);
    s->marginR = integer(20, 20);
    s->marginV = integer(21, 20);
    s->encoding = integer(22, 1);
    return s;
}

// The fields are written in the order fromAssLine reads them by position: name, font, size, the
// four colors, the four flags, scales, spacing, angle, border style, outline, shadow, alignment,
// margins and encoding.
void AssStyle::appendAssLine(QString& out) const
{
    out.append(u"Style: ");
    out.append(name);
    out.append(u',');
    out.append(fontName);
    out.append(u',');
    out.append(formatShortestReal(fontSize));
    for (Color c : {primaryColour, secondaryColour, outlineColour, backColour}) {
        out.append(u',');
        out.append(AssColor::toAss(c));
    }
    for (int v : {bold, italic, underline, strikeOut}) {
        out.append(u',');
        appendInt(out, v);
    }
    for (double v : {scaleX, scaleY, spacing, angle}) {
        out.append(u',');
        out.append(formatShortestReal(v));
    }
    out.append(u',');
    appendInt(out, static_cast<int>(borderStyle));
    for (double v : {outline, shadow}) {
        out.append(u',');
        out.append(formatShortestReal(v));
    }
    for (int v : {alignment, marginL, marginR, marginV, encoding}) {
        out.append(u',');
        appendInt(out, v);
    }
}

QString AssStyle::toAssLine() const
{
    QString out;
    appendAssLine(out);
    return out;
}

// --- AssEvent ---------------------------------------------------------------

AssEventPtr AssEvent::copyWith(const Changes& c) const
{
    auto e = std::make_shared<AssEvent>(*this);
    take(e->id, c.id);
    take(e->start, c.start);
    take(e->end, c.end);
    take(e->style, c.style);
    take(e->marginL, c.marginL);
    take(e->marginR, c.marginR);
    take(e->marginV, c.marginV);
    take(e->effect, c.effect);
    take(e->text, c.text);
    return e;
}

AssEventPtr AssEvent::make(QString id, Duration start, Duration end, QString text, QString style)
{
    auto e = std::make_shared<AssEvent>();
    e->id = std::move(id);
    e->start = start;
    e->end = end;
    e->text = std::move(text);
    e->style = std::move(style);
    return e;
}

QString AssEvent::plainText() const
{
    // [^}]* stops each match at the first closing brace, and an unclosed '{' stays. For example,
    // "{\b1}Hi\Nthere" becomes "Hi", a newline and "there".
    static const QRegularExpression block(QStringLiteral("\\{[^}]*\\}"));
    QString out = text;
    out.remove(block);
    out.replace(QStringLiteral("\\N"), QStringLiteral("\n"));
    out.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return out;
}

void AssEvent::appendAssLine(QString& out) const
{
    // The id is not written, only the layer, the times, the style, the name, the margins, the
    // effect and the text.
    out.append(u"Dialogue: ");
    appendInt(out, layer);
    out.append(u',');
    appendAssTime(out, start);
    out.append(u',');
    appendAssTime(out, end);
    out.append(u',');
    out.append(style);
    out.append(u',');
    out.append(name);
    for (int v : {marginL, marginR, marginV}) {
        out.append(u',');
        appendInt(out, v);
    }
    out.append(u',');
    out.append(effect);
    out.append(u',');
    // Every real newline is written as \N.
    qsizetype from = 0;
    // Copies the text between newlines and puts \N in place of each one: "a\nb" is written as
    // a\Nb.
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', from)) {
        out.append(QStringView(text).mid(from, i - from));
        out.append(u"\\N");
        from = i + 1;
    }
    out.append(QStringView(text).mid(from));
}

QString AssEvent::toAssLine() const
{
    QString out;
    appendAssLine(out);
    return out;
}

// --- AssStyleMap ------------------------------------------------------------

AssStylePtr AssStyleMap::value(const QString& name) const
{
    // Gives nullptr for a name that is not present.
    const qsizetype i = indexOf(name);
    return i >= 0 ? _entries[i].second : nullptr;
}

qsizetype AssStyleMap::indexOf(const QString& name) const
{
    // A linear scan in section order. insert never adds a name twice, so the first match is the
    // only one.
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        if (_entries[i].first == name) {
            return i;
        }
    }
    return -1;
}

void AssStyleMap::insert(const QString& name, AssStylePtr style)
{
    const qsizetype i = indexOf(name);
    if (i >= 0) {
        // Replacing keeps the entry's position.
        _entries[i].second = std::move(style);
    } else {
        _entries.append({name, std::move(style)});
    }
}

bool AssStyleMap::remove(const QString& name)
{
    const qsizetype i = indexOf(name);
    if (i < 0) {
        return false;
    }
    _entries.removeAt(i);
    return true;
}

QStringList AssStyleMap::keys() const
{
    QStringList out;
    out.reserve(_entries.size());
    for (const auto& e : _entries) {
        out.append(e.first);
    }
    return out;
}

bool AssStyleMap::operator==(const AssStyleMap& other) const
{
    if (_entries.size() != other._entries.size()) {
        return false;
    }
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        // Styles are compared by pointer; two maps holding equal but separate style objects
        // differ. Use sameContent to compare by value.
        if (_entries[i].first != other._entries[i].first || _entries[i].second != other._entries[i].second) {
            return false;
        }
    }
    return true;
}

// --- AssDocument ------------------------------------------------------------

std::shared_ptr<AssDocument> AssDocument::empty()
{
    auto d = std::make_shared<AssDocument>();
    // The key matches the default style's own name field, "Default".
    d->styles.insert(QStringLiteral("Default"), std::make_shared<AssStyle>());
    return d;
}

std::shared_ptr<AssDocument> AssDocument::copyWith(std::optional<AssEventList> newEvents,
                                                   std::optional<AssStyleMap> newStyles) const
{
    auto d = std::make_shared<AssDocument>();
    // The script information pointer is shared, not copied.
    d->scriptInfo = scriptInfo;
    // Qt containers copy on write, so a copied container never changes the source.
    d->events = newEvents ? std::move(*newEvents) : events;
    d->styles = newStyles ? std::move(*newStyles) : styles;
    return d;
}

bool AssDocument::sameContent(const AssDocument& other) const
{
    // Script information is compared by value, and styles by name and content in order. Events are
    // compared position by position with every field, including the id.
    if (!(*scriptInfo == *other.scriptInfo) || styles.size() != other.styles.size()
        || events.size() != other.events.size()) {
        return false;
    }
    for (qsizetype i = 0; i < styles.size(); ++i) {
        const auto& a = styles.entries()[i];
        const auto& b = other.styles.entries()[i];
        if (a.first != b.first || !(*a.second == *b.second)) {
            return false;
        }
    }
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (!(*events[i] == *other.events[i])) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<AssDocument> deepClone(const AssDocument& document)
{
    auto d = std::make_shared<AssDocument>();
    // Copying the script information lets the clone's be filled in place without touching the
    // source.
    d->scriptInfo = document.scriptInfo->copy();
    d->styles = document.styles;
    d->events = document.events;
    return d;
}

QString newEventId()
{
    quint32 words[4];
    // Draws 128 random bits, then splits each word most significant byte first.
    QRandomGenerator::global()->fillRange(words);
    unsigned char b[16];
    for (int i = 0; i < 4; ++i) {
        b[i * 4] = static_cast<unsigned char>(words[i] >> 24);
        b[i * 4 + 1] = static_cast<unsigned char>(words[i] >> 16);
        b[i * 4 + 2] = static_cast<unsigned char>(words[i] >> 8);
        b[i * 4 + 3] = static_cast<unsigned char>(words[i]);
    }
    // Sets the version nibble of byte 6 to 4 and the top two bits of byte 8 to 10.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40); // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    static const char hex[] = "0123456789abcdef";
    char16_t out[36];
    int o = 0;
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping: 32 hex digits plus 4
        // hyphens make 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out[o++] = u'-';
        }
        out[o++] = static_cast<char16_t>(hex[b[i] >> 4]);
        out[o++] = static_cast<char16_t>(hex[b[i] & 0xF]);
    }
    return QString(reinterpret_cast<const QChar*>(out), 36);
}

} // namespace lirenna
