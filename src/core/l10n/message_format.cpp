/*
 * Parses a small brace-based message syntax into a tree of parts and formats it with values.
 * Parser walks the source with one cursor, reading plain text, simple "{name}" arguments and
 * "{name, plural, sel{…} …}" blocks whose forms nest and may use '#' for the count. The syntax has
 * no quoting, so a stray '}' at top level makes the whole parse fail. Formatting walks the parts,
 * printing values, and picks a plural form by exact "=n" selector first, then the ICU plural
 * category, then "other". PluralRules wraps ICU's rules for a language and answers "other" when
 * ICU gives none.
 */
#include "l10n/message_format.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>

#include <memory>

namespace lirenna {

namespace {

// Keeps a reference to the source string, so a Parser must not outlive it; parse() uses one only
// within its own call.
class Parser {
public:
    explicit Parser(const QString& s) : _s(s) { }

    // Parses up to the end, or up to an unmatched '}' when nested.
    std::optional<QList<MessagePattern::Part>> parseParts(bool nested)
    {
        QList<MessagePattern::Part> parts;
        QString text;
        // Runs of plain characters become one text part, emitted whenever an argument, '#' or the
        // end interrupts them.
        auto flushText = [&] {
            if (!text.isEmpty()) {
                MessagePattern::Part p;
                p.text = text;
                parts.append(p);
                text.clear();
            }
        };
        while (_pos < _s.size()) {
            const QChar c = _s.at(_pos);
            // Inside a form, '}' ends the sub-pattern without being consumed; parseArgument
            // consumes it with expect. At top level it is an error.
            if (c == u'}') {
                if (!nested) {
                    return std::nullopt;
                }
                flushText();
                return parts;
            }
            // Outside a plural form '#' is kept as ordinary text.
            if (c == u'#' && nested) {
                flushText();
                MessagePattern::Part p;
                p.kind = MessagePattern::Part::Kind::number;
                parts.append(p);
                ++_pos;
                continue;
            }
            if (c == u'{') {
                flushText();
                ++_pos;
                auto arg = parseArgument();
                if (!arg) {
                    return std::nullopt;
                }
                parts.append(*arg);
                continue;
            }
            text.append(c);
            ++_pos;
        }
        // Input ran out inside a form, meaning a brace was never closed, so the parse fails.
        if (nested) {
            return std::nullopt;
        }
        flushText();
        return parts;
    }

private:
    void skipSpaces()
    {
        while (_pos < _s.size() && _s.at(_pos).isSpace()) {
            ++_pos;
        }
    }

    // Accepts letters, digits, '_' and '=', so a selector like "=0" is read as one word; spaces on
    // both sides are skipped, and an empty result means no word was there.
    QString word()
    {
        skipSpaces();
        const qsizetype from = _pos;
        while (_pos < _s.size()) {
            const QChar c = _s.at(_pos);
            if (!(c.isLetterOrNumber() || c == u'_' || c == u'=')) {
                break;
            }
            ++_pos;
        }
        const QString w = _s.mid(from, _pos - from);
        skipSpaces();
        return w;
    }

    bool expect(QChar c)
    {
        if (_pos < _s.size() && _s.at(_pos) == c) {
            ++_pos;
            return true;
        }
        return false;
    }

    // After '{': "name}" or "name, plural, sel{…} …}".
    std::optional<MessagePattern::Part> parseArgument()
    {
        MessagePattern::Part part;
        // For example "{count}" yields "count" and then meets '}', giving an argument part.
        part.text = word();
        if (part.text.isEmpty()) {
            return std::nullopt;
        }
        if (expect(u'}')) {
            part.kind = MessagePattern::Part::Kind::argument;
            return part;
        }
        // "plural" is the only argument type accepted; anything else, such as "select", fails the
        // parse.
        if (!expect(u',') || word() != QLatin1String("plural") || !expect(u',')) {
            return std::nullopt;
        }
        part.kind = MessagePattern::Part::Kind::plural;
        while (true) {
            // Tracing "{n, plural, one{# file} other{# files}}": selectors "one" and "other" each
            // read a form of a number part then text, and the next word is empty at the closing
            // '}', ending the loop.
            const QString selector = word();
            if (selector.isEmpty()) {
                break;
            }
            if (!expect(u'{')) {
                return std::nullopt;
            }
            auto sub = parseParts(true);
            if (!sub || !expect(u'}')) {
                return std::nullopt;
            }
            part.forms.append({selector, *sub});
        }
        // A plural with no forms, as in "{n, plural,}", is rejected.
        if (!expect(u'}') || part.forms.isEmpty()) {
            return std::nullopt;
        }
        return part;
    }

    const QString& _s;
    qsizetype _pos = 0;
};

// Depth-first over the parts and their plural forms, keeping the order of first appearance and
// dropping repeats.
void collectNames(const QList<MessagePattern::Part>& parts, QStringList& names)
{
    for (const auto& p : parts) {
        if (p.kind == MessagePattern::Part::Kind::argument || p.kind == MessagePattern::Part::Kind::plural) {
            if (!names.contains(p.text)) {
                names.append(p.text);
            }
        }
        for (const auto& f : p.forms) {
            collectNames(f.parts, names);
        }
    }
}

// Integer types print as plain integers; anything else goes through QVariant::toString, so a
// missing value, an invalid QVariant, prints as an empty string.
QString valueText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    default:
        return v.toString();
    }
}

void formatParts(const QList<MessagePattern::Part>& parts, const QHash<QString, QVariant>& values,
                 const PluralRules& rules, qint64 number, QString& out)
{
    for (const auto& p : parts) {
        switch (p.kind) {
        case MessagePattern::Part::Kind::text:
            out += p.text;
            break;
        case MessagePattern::Part::Kind::number:
            // number is the count of the nearest enclosing plural, passed down by the recursive
            // call below.
            out += QString::number(number);
            break;
        case MessagePattern::Part::Kind::argument:
            out += valueText(values.value(p.text));
            break;
        case MessagePattern::Part::Kind::plural: {
            // A missing or non-numeric value converts to 0.
            const qint64 n = values.value(p.text).toLongLong();
            const QString exact = QLatin1Char('=') + QString::number(n);
            const QString category = rules.select(n);
            const MessagePattern::PluralForm* chosen = nullptr;
            const MessagePattern::PluralForm* other = nullptr;
            // An exact "=n" selector wins over the category; with n = 1 in English "=1" beats
            // "one".
            for (const auto& f : p.forms) {
                if (f.selector == exact) {
                    chosen = &f;
                    break;
                }
            }
            // One pass records both the first form matching the category and the last "other"
            // form, used only if nothing else matched.
            for (const auto& f : p.forms) {
                if (!chosen && f.selector == category) {
                    chosen = &f;
                }
                if (f.selector == QLatin1String("other")) {
                    other = &f;
                }
            }
            if (!chosen) {
                chosen = other;
            }
            // With no match and no "other" form the plural prints nothing.
            if (chosen) {
                // Passes n down, so each '#' in the chosen form prints this plural's own count.
                formatParts(chosen->parts, values, rules, n, out);
            }
            break;
        }
        }
    }
}

} // namespace

// Returns nullopt for any syntax error, never a partly parsed pattern.
std::optional<MessagePattern> MessagePattern::parse(const QString& source)
{
    Parser parser(source);
    auto parts = parser.parseParts(false);
    if (!parts) {
        return std::nullopt;
    }
    MessagePattern pattern;
    pattern._parts = *parts;
    return pattern;
}

QStringList MessagePattern::argumentNames() const
{
    QStringList names;
    collectNames(_parts, names);
    return names;
}

// Holds the ICU object so that ICU types stay out of the header.
struct PluralRules::Impl {
    std::unique_ptr<icu::PluralRules> rules;
};

PluralRules::PluralRules(const QString& language) : _impl(new Impl)
{
    UErrorCode status = U_ZERO_ERROR;
    // The language name is converted to Latin-1 to form the ICU locale id.
    const icu::Locale locale(language.toLatin1().constData());
    _impl->rules.reset(icu::PluralRules::forLocale(locale, status));
    // On failure the rules stay empty, and select() and categories() fall back to "other".
    if (U_FAILURE(status)) {
        _impl->rules.reset();
    }
}

PluralRules::~PluralRules()
{
    delete _impl;
}

QString PluralRules::select(qint64 n) const
{
    if (!_impl->rules) {
        return QStringLiteral("other");
    }
    // ICU selects on a double, so the integer is converted first.
    const icu::UnicodeString keyword = _impl->rules->select(static_cast<double>(n));
    // ICU strings are UTF-16 like QChar, so the keyword's code units are copied directly into the
    // QString.
    return QString(reinterpret_cast<const QChar*>(keyword.getBuffer()), keyword.length());
}

QStringList PluralRules::categories() const
{
    QStringList out;
    if (!_impl->rules) {
        return {QStringLiteral("other")};
    }
    UErrorCode status = U_ZERO_ERROR;
    // The caller owns the returned enumeration; the unique_ptr frees it.
    std::unique_ptr<icu::StringEnumeration> keywords(_impl->rules->getKeywords(status));
    if (U_FAILURE(status) || !keywords) {
        return {QStringLiteral("other")};
    }
    // snext returns null after the last keyword, ending the loop.
    while (const icu::UnicodeString* k = keywords->snext(status)) {
        // An error partway through keeps the keywords read so far.
        if (U_FAILURE(status)) {
            break;
        }
        out.append(QString(reinterpret_cast<const QChar*>(k->getBuffer()), k->length()));
    }
    return out;
}

QString formatMessage(const MessagePattern& pattern, const QHash<QString, QVariant>& values, const PluralRules& rules)
{
    QString out;
    // The starting count is 0, but '#' is only a number part inside a plural form, which sets its
    // own count.
    formatParts(pattern.parts(), values, rules, 0, out);
    return out;
}

} // namespace lirenna
