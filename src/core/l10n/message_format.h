#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace lirenna {

// A catalogue message in the subset of ICU message syntax the catalogue uses:
// literal text, "{name}" placeholders and "{name, plural, one{…} other{…}}"
// blocks whose forms may hold "#" or "{name}" for the number. Apostrophes are
// ordinary characters (the texts use them as such); braces are always syntax.
class MessagePattern {
public:
    struct Part;
    struct PluralForm {
        QString selector; // a CLDR category ("one", "few", …) or an exact value ("=0")
        QList<Part> parts;
    };
    struct Part {
        enum class Kind { text, argument, plural, number };
        Kind kind = Kind::text;
        QString text; // literal text, or the argument's name
        QList<PluralForm> forms; // for plural
    };

    // Parses a message; nullopt for unbalanced braces or an unknown argument type.
    static std::optional<MessagePattern> parse(const QString& source);

    const QList<Part>& parts() const { return _parts; }

    // Every argument name the message uses, in any form.
    QStringList argumentNames() const;

private:
    QList<Part> _parts;
};

// Picks a plural category for a number by the CLDR rules of one language (ICU).
class PluralRules {
public:
    explicit PluralRules(const QString& language);
    ~PluralRules();
    PluralRules(const PluralRules&) = delete;
    PluralRules& operator=(const PluralRules&) = delete;

    QString select(qint64 n) const;
    // The categories the language defines, "other" included.
    QStringList categories() const;

private:
    struct Impl;
    Impl* _impl;
};

// Fills a parsed message. Numbers are written in plain decimal with Latin digits,
// without grouping, whatever the language.
QString formatMessage(const MessagePattern& pattern, const QHash<QString, QVariant>& values, const PluralRules& rules);

} // namespace lirenna
