// Every locale's resource against the English reference: same message names,
// same values, well-formed, and every plural form its language needs.
#include "l10n/message_format.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

#include "qt_printers.h"

namespace lirenna {
namespace {

// Reads ":/l10n/<name>.json" from the Qt resources. A missing file is recorded as a test failure
// and yields an empty object, so callers keep going. A non-object document is reported with the
// parser's message, and QJsonDocument::object() then returns an empty object.
QJsonObject readResource(const QString& name)
{
    QFile file(QStringLiteral(":/l10n/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing resource " << name.toStdString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_TRUE(doc.isObject()) << name.toStdString() << ": " << error.errorString().toStdString();
    return doc.object();
}

// These 21 names drive both the parameterised suite and the untranslated-text check; they use
// underscores, as the resource file names do.
const QStringList kCatalogues{QStringLiteral("ar"), QStringLiteral("de"),     QStringLiteral("en"),
                              QStringLiteral("es"), QStringLiteral("es_419"), QStringLiteral("fr"),
                              QStringLiteral("hi"), QStringLiteral("id"),     QStringLiteral("it"),
                              QStringLiteral("ja"), QStringLiteral("ko"),     QStringLiteral("nl"),
                              QStringLiteral("pl"), QStringLiteral("pt"),     QStringLiteral("ru"),
                              QStringLiteral("th"), QStringLiteral("tr"),     QStringLiteral("uk"),
                              QStringLiteral("vi"), QStringLiteral("zh"),     QStringLiteral("zh_Hant")};

// The messages of a catalogue as the program assembles them: es_419 is Spanish
// overlaid with its own wording.
QJsonObject assembled(const QString& name)
{
    // es_419 is built by copying Spanish and inserting each of its own messages over it. An
    // override whose key Spanish lacks is reported as a failure but still inserted.
    if (name == QLatin1String("es_419")) {
        QJsonObject base = readResource(QStringLiteral("es"));
        const QJsonObject own = readResource(name);
        for (auto it = own.begin(); it != own.end(); ++it) {
            EXPECT_TRUE(base.contains(it.key())) << "es_419 overrides an unknown message " << it.key().toStdString();
            base.insert(it.key(), it.value());
        }
        return base;
    }
    return readResource(name);
}

// Returns the first plural part among the pattern's top-level parts, or nullptr when there is
// none.
const MessagePattern::Part* pluralPart(const MessagePattern& p)
{
    for (const auto& part : p.parts()) {
        if (part.kind == MessagePattern::Part::Kind::plural) {
            return &part;
        }
    }
    return nullptr;
}

// True when some part is a number placeholder or an argument with the plural's own argument name;
// only the form's top-level parts are searched.
bool showsNumber(const QList<MessagePattern::Part>& parts, const QString& arg)
{
    for (const auto& p : parts) {
        if (p.kind == MessagePattern::Part::Kind::number
            || (p.kind == MessagePattern::Part::Kind::argument && p.text == arg)) {
            return true;
        }
    }
    return false;
}

// Parameterised by catalogue name, so each locale is reported as its own test.
class CatalogueCompleteness : public ::testing::TestWithParam<QString> { };

TEST_P(CatalogueCompleteness, MatchesTheEnglishReference)
{
    const QString name = GetParam();
    const QJsonObject english = readResource(QStringLiteral("en"));
    // Pins the reference size; adding or removing an English message means updating this count.
    ASSERT_EQ(english.size(), 422);
    const QJsonObject messages = assembled(name);
    // The plural rules for the catalogue name give the categories that every counted message must
    // supply.
    const PluralRules rules(name);
    const QStringList needed = rules.categories();

    for (const QString& key : english.keys()) {
        // Tags every failure in the loop with locale and key, such as "ru.subtitlesDeleted".
        SCOPED_TRACE((name + QLatin1Char('.') + key).toStdString());
        ASSERT_TRUE(messages.contains(key)) << "missing message";
        const QString text = messages.value(key).toString();
        EXPECT_FALSE(text.trimmed().isEmpty());
        const auto reference = MessagePattern::parse(english.value(key).toString());
        const auto pattern = MessagePattern::parse(text);
        ASSERT_TRUE(reference.has_value());
        ASSERT_TRUE(pattern.has_value()) << "malformed: " << text.toStdString();

        // Both name lists are sorted, so a translation may place its values in any order but must
        // use the same names as English.
        QStringList expectedArgs = reference->argumentNames();
        QStringList args = pattern->argumentNames();
        expectedArgs.sort();
        args.sort();
        EXPECT_EQ(args, expectedArgs) << text.toStdString();

        // A counted message that English declines by number must be declined in
        // every form the language's rules know; one that English writes in a
        // single form may be declined, and then completely too.
        const auto* plural = pluralPart(*pattern);
        // Runs when either side has a plural. A translation may decline a message that English
        // does not, but then it must supply every form.
        if (pluralPart(*reference) || plural) {
            ASSERT_NE(plural, nullptr) << "needs plural forms: " << text.toStdString();
            QStringList given;
            for (const auto& form : plural->forms) {
                given << form.selector;
                // Explicit selectors such as "=0" match one exact value and are not language
                // categories, so they skip the category check.
                if (!form.selector.startsWith(QLatin1Char('='))) {
                    EXPECT_TRUE(needed.contains(form.selector))
                        << "form " << form.selector.toStdString() << " unknown to the language";
                }
                if (form.selector == QLatin1String("other")) {
                    EXPECT_TRUE(showsNumber(form.parts, plural->text)) << "the other form must show the number";
                }
            }
            for (const QString& category : needed) {
                EXPECT_TRUE(given.contains(category)) << "missing plural form " << category.toStdString();
            }
        }
    }
    // The reverse direction catches messages present in the translation but absent from English.
    for (const QString& key : messages.keys()) {
        EXPECT_TRUE(english.contains(key)) << name.toStdString() << " has an extra message " << key.toStdString();
    }
}

// The name generator turns each parameter into its test name, such as "zh_Hant".
INSTANTIATE_TEST_SUITE_P(AllLocales, CatalogueCompleteness, ::testing::ValuesIn(kCatalogues),
                         [](const auto& info) { return info.param.toStdString(); });

TEST(CatalogueResources, EveryTranslationIsItsOwnText)
{
    // A language that repeats English in most of its messages was not translated.
    const QJsonObject english = readResource(QStringLiteral("en"));
    for (const QString& name : kCatalogues) {
        // English is the reference, and es_419's own resource holds only its rewordings of
        // Spanish, so both are skipped.
        if (name == QLatin1String("en") || name == QLatin1String("es_419")) {
            continue;
        }
        const QJsonObject messages = readResource(name);
        int same = 0;
        for (const QString& key : english.keys()) {
            // A key missing from the translation reads as an undefined value and never equals an
            // English string, so only real copies are counted.
            same += messages.value(key) == english.value(key) ? 1 : 0;
        }
        // At most 39 of the 422 English messages may come out identical in a translation.
        EXPECT_LT(same, 40) << name.toStdString() << " repeats English in " << same << " messages";
    }
}

} // namespace
} // namespace lirenna
