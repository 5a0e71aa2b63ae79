/*
 * Turns the bytes of a subtitle file into an AssDocument. readSubtitleFile checks the path, size
 * and content, and decodeSubtitleText picks a decoding: a byte-order mark first, then strict
 * UTF-8, else the Windows code page. A share of control characters that is too high rejects binary
 * data. Paths ending in .srt go to srtToAss, which splits blocks at blank lines, reads each
 * block's timing line and turns its tags into override blocks through srtMarkupToAss. Other files
 * go to AssParser.
 */
#include "ass/subtitle_import.h"

#include "ass/ass_parser.h"
#include "text/number_text.h"

#include <QFile>
#include <QFileInfo>

#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace lirenna {

namespace {

// Windows-1252 for bytes 128..159; the five undefined positions keep their control character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Six byte values map to other code points. Every other byte keeps its own value, its Latin-1
// character. It is called only for bytes outside 128..159.
char16_t turkishLetter(unsigned char b)
{
    switch (b) {
    case 208:
        return 0x011E;
    case 221:
        return 0x0130;
    case 222:
        return 0x015E;
    case 240:
        return 0x011F;
    case 253:
        return 0x0131;
    case 254:
        return 0x015F;
    default:
        return b;
    }
}

// False when the bytes are shorter than head, so callers need no size check of their own. An empty
// head gives true.
bool startsWith(const QByteArray& bytes, std::initializer_list<unsigned char> head)
{
    if (bytes.size() < static_cast<qsizetype>(head.size())) {
        return false;
    }
    qsizetype i = 0;
    for (unsigned char b : head) {
        if (static_cast<unsigned char>(bytes[i++]) != b) {
            return false;
        }
    }
    return true;
}

// Any Unicode white space, as QChar::isSpace sees it, ends a time in parseSrtTime.
bool isSrtSpace(QChar c)
{
    return c.isSpace();
}

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF,
// no truncated sequence.
bool isStrictUtf8(const QByteArray& bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned b0 = s[i];
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // 0xC0 and 0xC1 are left out because they only start overlong two-byte forms, and leads
        // above 0xF4 would go past U+10FFFF. A stray continuation byte (0x80..0xBF) as a lead also
        // falls to the else.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            extra = 1;
            cp = b0 & 0x1F;
            min = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            extra = 2;
            cp = b0 & 0x0F;
            min = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            extra = 3;
            cp = b0 & 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        // Fewer than `extra` bytes follow the lead. For example, a three-byte lead at i = 8 with n
        // = 10 gives 10 - 8 = 2 <= 2, so the input is rejected.
        if (n - i <= extra) {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            const unsigned b = s[i + k];
            if ((b & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        // The minimum catches overlong forms: E0 80 80 builds cp = 0, which is below 0x800.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// Named colors a SubRip file may use, as 0xRRGGBB.
struct NamedColor {
    const char16_t* name;
    std::uint32_t rgb;
};
// Names are tried before hex, so a name always wins. Pairs with the same value, such as gray and
// grey, are both accepted.
constexpr NamedColor kNamedColors[] = {
    {u"black", 0x000000},  {u"silver", 0xC0C0C0}, {u"gray", 0x808080},   {u"grey", 0x808080},    {u"white", 0xFFFFFF},
    {u"maroon", 0x800000}, {u"red", 0xFF0000},    {u"purple", 0x800080}, {u"fuchsia", 0xFF00FF}, {u"magenta", 0xFF00FF},
    {u"green", 0x008000},  {u"lime", 0x00FF00},   {u"olive", 0x808000},  {u"yellow", 0xFFFF00},  {u"navy", 0x000080},
    {u"blue", 0x0000FF},   {u"teal", 0x008080},   {u"aqua", 0x00FFFF},   {u"cyan", 0x00FFFF},    {u"orange", 0xFFA500},
    {u"pink", 0xFFC0CB},   {u"brown", 0xA52A2A},  {u"gold", 0xFFD700},   {u"violet", 0xEE82EE},
};

// "#RRGGBB", "#RGB", "RRGGBB" or a color name to 0xRRGGBB.
std::optional<std::uint32_t> srtColor(QStringView value)
{
    value = value.trimmed();
    // The comparison ignores letter case, so "RED" and "Red" both give 0xFF0000.
    for (const NamedColor& c : kNamedColors) {
        if (value.compare(QStringView(c.name), Qt::CaseInsensitive) == 0) {
            return c.rgb;
        }
    }
    // The '#' is optional, so "FF8800" and "#FF8800" read the same.
    if (value.startsWith(u'#')) {
        value = value.mid(1);
    }
    bool ok = false;
    const uint v = value.toUInt(&ok, 16);
    if (!ok) {
        return std::nullopt;
    }
    // The digit count picks the form. Six digits are taken as they are; any other count except
    // three gives nothing.
    if (value.size() == 6) {
        return v;
    }
    if (value.size() == 3) {
        // Each digit is doubled. "#F80" gives r = 0xF, g = 0x8, b = 0x0, which becomes 0xFF8800.
        const uint r = (v >> 8) & 0xF, g = (v >> 4) & 0xF, b = v & 0xF;
        return (r * 0x11 << 16) | (g * 0x11 << 8) | (b * 0x11);
    }
    return std::nullopt;
}

// The color of a "<font …>" tag's color attribute: color="…", color='…' or color=….
std::optional<std::uint32_t> fontTagColor(QStringView attributes)
{
    // Only the first "color" in the attributes, in any letter case, is looked at.
    const qsizetype at = attributes.indexOf(u"color", 0, Qt::CaseInsensitive);
    if (at < 0) {
        return std::nullopt;
    }
    // Skips the five letters of "color". White space may surround the '='.
    QStringView rest = attributes.mid(at + 5).trimmed();
    if (!rest.startsWith(u'=')) {
        return std::nullopt;
    }
    rest = rest.mid(1).trimmed();
    if (rest.isEmpty()) {
        return std::nullopt;
    }
    if (rest.front() == u'"' || rest.front() == u'\'') {
        // The value ends at the same kind of quote it opened with. A quote that is never closed
        // gives nothing.
        const qsizetype close = rest.indexOf(rest.front(), 1);
        return close < 0 ? std::nullopt : srtColor(rest.mid(1, close - 1));
    }
    // An unquoted value runs up to the first white space or the end of the tag.
    qsizetype end = 0;
    while (end < rest.size() && !rest[end].isSpace()) {
        ++end;
    }
    return srtColor(rest.left(end));
}

// "{\\c&HBBGGRR&}" for 0xRRGGBB.
QString assColorTag(std::uint32_t rgb)
{
    // Swaps the red and blue bytes. 0xFF0000 becomes 0x0000FF, is padded to "0000FF" and is
    // written as "{\c&H0000FF&}".
    const std::uint32_t bgr = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    return QStringLiteral("{\\c&H") + QString::number(bgr, 16).toUpper().rightJustified(6, u'0') + QStringLiteral("&}");
}

} // namespace

QString srtMarkupToAss(QStringView text)
{
    QString out;
    out.reserve(text.size() + 16);
    // One entry per open <font>: the color it set, or none when it set no color
    // (then its </font> is left as text, as its opening tag was).
    QList<std::optional<std::uint32_t>> fonts;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'{') {
            // An override block already in the text is kept whole.
            const qsizetype close = text.indexOf(u'}', i);
            if (close > i) {
                out += text.mid(i, close - i + 1);
                i = close + 1;
                continue;
            }
        }
        if (c != u'<') {
            out += c;
            ++i;
            continue;
        }
        const qsizetype close = text.indexOf(u'>', i + 1);
        // A '<' that is never closed is kept with the rest of the text, and the scan ends.
        if (close < 0) {
            out += text.mid(i);
            break;
        }
        const QStringView inside = text.mid(i + 1, close - i - 1);
        const bool closing = inside.startsWith(u'/');
        const QStringView name = (closing ? inside.mid(1) : inside).trimmed();
        QString replacement;
        // A single letter i, b, u or s, in either case, with white space trimmed. "</B>" becomes
        // "{\b0}" and "< i >" becomes "{\i1}".
        if (name.size() == 1 && QStringLiteral("ibusIBUS").contains(name.front())) {
            replacement = QStringLiteral("{\\%1%2}").arg(name.front().toLower()).arg(closing ? 0 : 1);
        } else if (closing && name.compare(u"font", Qt::CaseInsensitive) == 0 && !fonts.isEmpty()) {
            // The stack is popped even for a font that set no color. Its replacement then stays
            // empty, so that </font> remains as text, as its opening tag did.
            const std::optional<std::uint32_t> opened = fonts.takeLast();
            if (opened) {
                // Back to the color of the enclosing <font>, else the style's.
                std::optional<std::uint32_t> outer;
                // Searches outward for the nearest enclosing font that set a color. For red, then
                // face-only, then blue: the first </font> restores red, because the face-only
                // entry holds no color.
                for (qsizetype k = fonts.size() - 1; k >= 0 && !outer; --k) {
                    outer = fonts[k];
                }
                replacement = outer ? assColorTag(*outer) : QStringLiteral("{\\c}");
            }
        } else if (!closing && inside.startsWith(u"font", Qt::CaseInsensitive)
                   && (inside.size() == 4 || inside[4].isSpace())) {
            const std::optional<std::uint32_t> color = fontTagColor(inside.mid(4));
            // Every opening font is pushed, colored or not, so that each </font> pairs with its
            // own opening tag.
            fonts.append(color);
            if (color) {
                replacement = assColorTag(*color);
            }
        }
        if (replacement.isEmpty()) {
            // Only the '<' is consumed. The rest of the unknown tag is scanned again as ordinary
            // text.
            out += c; // not a tag this reader knows: the text stays, '>' included
            ++i;
            continue;
        }
        out += replacement;
        i = close + 1;
    }
    return out;
}

QString windowsCodePage(const QByteArray& bytes, bool turkish)
{
    // One output character per input byte, written in place.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        char16_t c = b;
        // The table goes first. The Turkish bytes all lie above 159, so the two never compete.
        if (b >= 128 && b <= 159) {
            c = kCp1252High[b - 128];
        } else if (turkish) {
            c = turkishLetter(b);
        }
        dst[i] = QChar(c);
    }
    return out;
}

QString utf16(const QByteArray& bytes, bool littleEndian)
{
    // The first two bytes, the byte-order mark, are skipped. An odd trailing byte is dropped, and
    // input of two bytes or fewer gives an empty string.
    const qsizetype units = bytes.size() > 2 ? (bytes.size() - 2) / 2 : 0;
    QString out(units, Qt::Uninitialized);
    QChar* dst = out.data();
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.constData()) + 2;
    // Units are copied one by one. Surrogate pairs pass through as two units, unchecked.
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned lo = littleEndian ? src[2 * i] : src[2 * i + 1];
        const unsigned hi = littleEndian ? src[2 * i + 1] : src[2 * i];
        dst[i] = QChar(static_cast<char16_t>((hi << 8) | lo));
    }
    return out;
}

QString decodeSubtitleText(const QByteArray& bytes, bool turkish)
{
    // The order is a BOM for UTF-8, then for little-endian UTF-16, then big-endian, then strict
    // UTF-8, then the code page. The first match wins.
    if (bytes.size() > 2 && startsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        // Stateless: a sequence cut off at the very end is replaced too, instead of
        // being kept back for a next call that never comes.
        QStringDecoder lenient(QStringConverter::Utf8,
                               QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
        // Drops the three BOM bytes. Invalid sequences become replacement characters instead of
        // failing.
        return lenient.decode(QByteArrayView(bytes).sliced(3));
    }
    if (bytes.size() > 1 && startsWith(bytes, {0xFF, 0xFE})) {
        return utf16(bytes, true);
    }
    if (bytes.size() > 1 && startsWith(bytes, {0xFE, 0xFF})) {
        return utf16(bytes, false);
    }
    // A code-page file fails this test as soon as one accented byte stands alone, as 0xE9 does
    // before ASCII, so it goes to windowsCodePage.
    if (isStrictUtf8(bytes)) {
        // Valid throughout, so the fast decoder gives the same text. (A byte-order
        // mark at the very start never gets here: such files take the first rule.)
        return QString::fromUtf8(bytes);
    }
    return windowsCodePage(bytes, turkish);
}

std::optional<Duration> parseSrtTime(QStringView text)
{
    text = text.trimmed();
    // Cuts at the first white space, so anything after the time on the same line is ignored.
    qsizetype cut = 0;
    while (cut < text.size() && !isSrtSpace(text[cut])) {
        ++cut;
    }
    QString time = text.left(cut).toString();
    // A comma becomes a dot so that "01:02:03,450" splits into "01", "02" and "03.450", and the
    // seconds read as a decimal.
    time.replace(u',', u'.');
    const QStringList parts = time.split(u':');
    if (parts.size() != 3) {
        return std::nullopt;
    }
    const auto hours = parseDecimalInt(parts[0]);
    const auto minutes = parseDecimalInt(parts[1]);
    const auto seconds = parseDecimalReal(parts[2]);
    if (!hours || !minutes || !seconds) {
        return std::nullopt;
    }
    // Computed exactly; a time beyond what the microsecond count holds has no value.
    const auto ms = timeMilliseconds(*hours, *minutes, *seconds);
    if (!ms) {
        return std::nullopt;
    }
    return std::chrono::duration_cast<Duration>(std::chrono::milliseconds(*ms));
}

std::shared_ptr<AssDocument> srtToAss(const QString& source, const QString& language, int* skipped)
{
    auto doc = AssDocument::empty();
    doc->scriptInfo->language = language;

    QString text = source;
    // CRLF is replaced first. Replacing lone CRs first would turn each CRLF into two newlines, a
    // blank line that would split every block.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');

    // Blocks end at every blank line: "\n[ \t]*\n".
    QList<QStringView> blocks;
    const QStringView all(text);
    const qsizetype n = all.size();
    qsizetype blockStart = 0;
    for (qsizetype i = all.indexOf(u'\n'); i >= 0 && i < n;) {
        qsizetype k = i + 1;
        // Spaces and tabs after a newline are skipped. A newline right after them makes a blank
        // line.
        while (k < n && (all[k] == u' ' || all[k] == u'\t')) {
            ++k;
        }
        // A blank line ends the block before i. Runs of blank lines yield empty blocks, which
        // count toward nothing.
        if (k < n && all[k] == u'\n') {
            blocks.append(all.mid(blockStart, i - blockStart));
            blockStart = k + 1;
            i = all.indexOf(u'\n', k + 1);
        } else {
            // This is not a blank line, so the search for the next newline resumes at k.
            i = k < n ? all.indexOf(u'\n', k) : -1;
        }
    }
    blocks.append(all.mid(blockStart));

    QList<AssEventPtr> events;
    int unread = 0; // blocks with text that is not a subtitle
    for (QStringView block : blocks) {
        const QList<QStringView> lines = block.trimmed().split(u'\n');
        // A single nonblank line cannot hold both a timing and text. It counts as unread.
        if (lines.size() < 2) {
            unread += block.trimmed().isEmpty() ? 0 : 1;
            continue;
        }
        qsizetype timing = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].contains(u"-->")) {
                timing = i;
                break;
            }
        }
        // The timing line must be the first or second line, so the cue number is optional. A block
        // with "-->" further down counts as unread.
        if (timing < 0 || timing > 1) {
            ++unread;
            continue;
        }
        const QList<QStringView> times = lines[timing].split(u"-->");
        // Exactly one "-->" is required. A second one in the line makes the block unread.
        if (times.size() != 2) {
            ++unread;
            continue;
        }
        const auto start = parseSrtTime(times[0]);
        const auto end = parseSrtTime(times[1]);
        if (!start || !end) {
            ++unread;
            continue;
        }
        QString body;
        // The text lines are joined with ASS hard breaks. A block with no text after its timing
        // still becomes an event with empty text.
        for (qsizetype i = timing + 1; i < lines.size(); ++i) {
            if (i > timing + 1) {
                body += u"\\N";
            }
            body += lines[i];
        }
        body = srtMarkupToAss(body);
        auto event = std::make_shared<AssEvent>();
        event->id = newEventId();
        event->start = *start;
        event->end = *end;
        event->text = std::move(body);
        events.append(std::move(event));
    }
    // A stable sort keeps the file order of cues that share a start time.
    std::stable_sort(events.begin(), events.end(),
                     [](const AssEventPtr& a, const AssEventPtr& b) { return a->start < b->start; });
    doc->events = std::move(events);
    if (skipped) {
        *skipped = unread;
    }
    return doc;
}

std::shared_ptr<AssDocument> readSubtitleFile(const QString& path, bool turkish, const QString& language, int* skipped)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        throw std::runtime_error("is a folder, not a file");
    }
    // Opening a pipe or a device would wait for a writer that may never come.
    if (info.exists() && !info.isFile()) {
        throw std::runtime_error("not a regular file");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(file.errorString().toStdString());
    }
    // The reported size rejects a huge file before any read.
    if (file.size() > maxSubtitleFileBytes) {
        throw std::runtime_error("file too large for a subtitle file");
    }
    // Reading at most one byte over the limit also catches a file that holds more than its
    // reported size, without reading it all.
    const QByteArray bytes = file.read(maxSubtitleFileBytes + 1);
    if (bytes.size() > maxSubtitleFileBytes) {
        throw std::runtime_error("file too large for a subtitle file");
    }
    if (bytes.isEmpty()) {
        throw std::runtime_error("file is empty");
    }
    QString text = decodeSubtitleText(bytes, turkish);
    // Binary files are full of control characters; a text file holds at most a stray
    // one (a NUL left by a broken editor or transfer), which is dropped so that the
    // blocks around it still read.
    qsizetype controls = 0;
    // Counts C0 controls other than tab, LF, CR and form feed, plus DEL.
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        controls += (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f') || u == 0x7F ? 1 : 0;
    }
    // The limit is 1% of the text but never below 2. A 1000-character text may hold 10 controls, a
    // 50-character one only 2.
    if (controls > std::max<qsizetype>(2, text.size() / 100)) {
        throw std::runtime_error("not a text file");
    }
    // Only NUL is removed. Any other stray control character that passed the limit stays in the
    // text.
    text.remove(QChar(u'\0'));
    // Reset here so that the ASS path reports zero. The SubRip path overwrites it with its own
    // count.
    if (skipped) {
        *skipped = 0;
    }
    // The format is chosen by the extension alone, in any letter case. `language` reaches only the
    // SubRip reader.
    if (path.endsWith(QStringLiteral(".srt"), Qt::CaseInsensitive)) {
        return srtToAss(text, language, skipped);
    }
    return AssParser::parse(text);
}

} // namespace lirenna
