/*
 * Checks the counted messages of the generated catalogues. Each Case pairs a message accessor with
 * a count and the expected UTF-8 text, and check runs a table of them against one AppLocalizations
 * object. The lambdas give individual accessors one shared signature, so a table can mix messages.
 * Further tests cover Arabic's six plural forms and digit style, the placement of plain values,
 * and MessagePattern parsing and formatting on their own.
 */
#include "l10n/app_localizations_catalogues.h"

#include <gtest/gtest.h>

#include <functional>

namespace lirenna {
namespace {

// expected is UTF-8 text; check converts it with QString::fromUtf8 so non-Latin expectations can
// be written as literals.
struct Case {
    std::function<QString(const AppLocalizations&, qint64)> message;
    qint64 count;
    const char* expected;
};

void check(const AppLocalizations& l10n, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // A failure names the locale and the count, since one table mixes many counts.
        EXPECT_EQ(c.message(l10n, c.count), QString::fromUtf8(c.expected))
            << l10n.localeName().toStdString() << " " << c.count;
    }
}

// Each lambda adapts one member of AppLocalizations to the (localizations, count) signature stored
// in Case::message.
const auto deleted = [](const AppLocalizations& l, qint64 n) { return l.subtitlesDeleted(n); };
const auto selected = [](const AppLocalizations& l, qint64 n) { return l.selectedCount(n); };
const auto repaired = [](const AppLocalizations& l, qint64 n) { return l.repairedTransitions(n); };
const auto migrated = [](const AppLocalizations& l, qint64 n) { return l.migratedFontNames(n); };
const auto active = [](const AppLocalizations& l, qint64 n) { return l.activeCount(n); };

TEST(CountedMessages, English)
{
    // In English only 1 takes the singular; 0 takes the plural form just as 2 and 12345 do.
    check(AppLocalizationsEn(),
          {
              {deleted, 1, "1 subtitle deleted"},
              {deleted, 0, "0 subtitles deleted"},
              {deleted, 2, "2 subtitles deleted"},
              {deleted, 12345, "12345 subtitles deleted"},
              {selected, 1, "1 selected"},
              {active, 1, "1 active"},
              {repaired, 1, "Repaired 1 old transition line"},
              {repaired, 3, "Repaired 3 old transition lines"},
              {migrated, 1, "Updated 1 font name"},
              {migrated, 21, "Updated 21 font names"},
          });
}

TEST(CountedMessages, Russian)
{
    // Russian picks its form from the last digits: 1 and 21 share one form, 2 and 4 another, and
    // 5, 11, 0 and 1000 a third. The verb changes along with the noun.
    check(AppLocalizationsRu(),
          {
              {deleted, 1, "Удалён 1 субтитр"},
              {deleted, 21, "Удалён 21 субтитр"},
              {deleted, 2, "Удалено 2 субтитра"},
              {deleted, 4, "Удалено 4 субтитра"},
              {deleted, 5, "Удалено 5 субтитров"},
              {deleted, 11, "Удалено 11 субтитров"},
              {deleted, 0, "Удалено 0 субтитров"},
              {deleted, 1000, "Удалено 1000 субтитров"},
          });
}

// Unlike Russian, 21 falls in the many form here, because the rule above limits one to 1 alone.
TEST(CountedMessages, Polish)
{
    // one: 1; few: 2-4, 22-24, … but not 12-14; many: the other integers.
    check(AppLocalizationsPl(),
          {
              {deleted, 1, "Usunięto 1 napis"},
              {deleted, 2, "Usunięto 2 napisy"},
              {deleted, 24, "Usunięto 24 napisy"},
              {deleted, 12, "Usunięto 12 napisów"},
              {deleted, 21, "Usunięto 21 napisów"},
              {deleted, 0, "Usunięto 0 napisów"},
              {deleted, 5, "Usunięto 5 napisów"},
          });
}

TEST(CountedMessages, ArabicUsesAllSixFormsWithLatinDigits)
{
    const AppLocalizationsAr ar;
    // Two takes its own dual wording, and the expected text contains no numeral.
    EXPECT_EQ(ar.selectedCount(2), QStringLiteral("عنصران محددان"));
    QStringList forms;
    // 0, 1, 2, 3, 11 and 100 fall one each into zero, one, two, few, many and other, so removing
    // duplicates must leave six distinct strings.
    for (qint64 n : {0, 1, 2, 3, 11, 100}) {
        forms << ar.subtitlesDeleted(n);
    }
    forms.removeDuplicates();
    EXPECT_EQ(forms.size(), 6) << forms.join(QLatin1Char('|')).toStdString();
    // few (3..10), many (11..99) and other (100..102) show the number in Latin digits.
    EXPECT_TRUE(ar.subtitlesDeleted(7).contains(QLatin1Char('7')));
    EXPECT_TRUE(ar.subtitlesDeleted(42).contains(QStringLiteral("42")));
    EXPECT_TRUE(ar.subtitlesDeleted(101).contains(QStringLiteral("101")));
    EXPECT_TRUE(ar.subtitlesHeader(1234).contains(QStringLiteral("1234")));
    // 0x0660 to 0x0669 is the Arabic-Indic digit block; neither a count nor a percentage may use
    // it.
    for (QChar c : ar.subtitlesDeleted(1234) + ar.opacityPercent(50)) {
        EXPECT_FALSE(c.unicode() >= 0x0660 && c.unicode() <= 0x0669) << "Arabic-Indic digit";
    }
}

TEST(Messages, ValuesGoWhereTheTextPutsThem)
{
    const AppLocalizationsEn en;
    // Values land where the English text places them: after a colon, inside quotes, before a
    // percent sign or inside parentheses.
    EXPECT_EQ(en.filesOpened(QStringLiteral("a.ass, b.mp4")), QStringLiteral("Opened: a.ass, b.mp4"));
    EXPECT_EQ(en.applyToAllSubtitlesHint(QStringLiteral("Default")),
              QStringLiteral("Edits the style \"Default\": every subtitle using it changes"));
    EXPECT_EQ(en.opacityPercent(80), QStringLiteral("80% opaque"));
    EXPECT_EQ(en.subtitlesHeader(1000), QStringLiteral("Subtitles (1000)"));
    // A value is inserted as it is, even when it looks like message syntax.
    EXPECT_EQ(en.fontLoaded(QStringLiteral("{count} #")), QStringLiteral("Font loaded: {count} #"));
    EXPECT_EQ(en.noSubtitlesBody(), QStringLiteral("Add one with + on the timeline\nor import an ASS/SRT file."));
    // Only the first 14 characters are compared. "\\N" in the C++ literal is a backslash followed
    // by N, so the message holds the ASS line-break escape as plain text.
    EXPECT_EQ(en.editTip().left(14), QStringLiteral("Tip: use \\N fo"));
    EXPECT_EQ(en.demoWelcome(), QStringLiteral("Welcome to Lirenna!"));
    EXPECT_EQ(en.onboardingTitle(), QStringLiteral("Welcome to Lirenna"));
    EXPECT_EQ(en.backgroundBoxStyleOnly(),
              QStringLiteral("The box is part of the style: turn on “Apply to all subtitles” to change it."));
    EXPECT_EQ(en.importFontEllipsis(), QStringLiteral("Import TTF/OTF…"));
    EXPECT_EQ(en.localeName(), QStringLiteral("en"));
}

TEST(MessagePattern, RejectsBrokenSyntax)
{
    // parse must return an empty optional for every one of these inputs, the select form included.
    for (const char* bad : {"{count", "a}b", "{count, plural, one{x}", "{count, select, a{x} other{y}}", "{}"}) {
        EXPECT_FALSE(MessagePattern::parse(QString::fromLatin1(bad)).has_value()) << bad;
    }
    const auto ok = MessagePattern::parse(QStringLiteral("{n, plural, =0{none} one{# item} other{{n} items}} left"));
    ASSERT_TRUE(ok.has_value());
    const PluralRules rules(QStringLiteral("en"));
    // For 0 the exact "=0" form is used rather than a category. "#" prints the count in the one
    // form, and "{n}" does the same inside other.
    EXPECT_EQ(formatMessage(*ok, {{QStringLiteral("n"), 0}}, rules), QStringLiteral("none left"));
    EXPECT_EQ(formatMessage(*ok, {{QStringLiteral("n"), 1}}, rules), QStringLiteral("1 item left"));
    EXPECT_EQ(formatMessage(*ok, {{QStringLiteral("n"), 7}}, rules), QStringLiteral("7 items left"));
}

} // namespace
} // namespace lirenna
