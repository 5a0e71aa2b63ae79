// Spelling with the installed Hunspell dictionaries: the words of a line (tags and
// escapes left out), a known misspelling and its suggestion, the personal list
// across a restart, words ignored for the session, and the choice of dictionary.
#include "spell/spell_checker.h"
#include "spell/spell_dictionaries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include "qt_printers.h"

namespace lirenna {
namespace {

// Turns the ranges from spellableWords into their text, so expectations read as words in order.
QStringList wordsOf(const QString& text)
{
    QStringList out;
    for (const TextRange& r : spellableWords(text)) {
        out << text.mid(r.start, r.length);
    }
    return out;
}

TEST(SpellableWords, SkipTagsEscapesAndNumbers)
{
    // \N and \h split words, tag blocks are skipped, anything with a digit ("3rd", "42") is
    // dropped, and an inner apostrophe stays part of the word.
    EXPECT_EQ(wordsOf("{\\b1}Helo{\\b0} wrld\\Nnext\\hword 3rd 42 don't"),
              (QStringList{"Helo", "wrld", "next", "word", "don't"}));
    // Arabic script counts as word characters too, split at the space.
    EXPECT_EQ(wordsOf(QString::fromUtf8("{\\fs20}مرحبا بالعالم")),
              (QStringList{QString::fromUtf8("مرحبا"), QString::fromUtf8("بالعالم")}));
    EXPECT_EQ(wordsOf("Helo there"), (QStringList{"Helo", "there"}));
    // An unclosed brace is text.
    EXPECT_EQ(wordsOf("{word"), QStringList{"word"});
}

// Empty when no installed dictionary matches "en"; the tests using it assert that first.
std::optional<SpellDictionary> english()
{
    return spellDictionaryFor(QStringLiteral("en"), findSpellDictionaries());
}

TEST(SpellChecker, FlagsAKnownMisspellingAndSuggestsTheWord)
{
    const auto dictionary = english();
    ASSERT_TRUE(dictionary) << "the English dictionary is installed by the setup";
    QTemporaryDir dir;
    // The personal list lives in a temporary folder, so the test never reads or changes a real
    // list.
    SpellChecker checker(*dictionary, dir.filePath("words.txt"));
    EXPECT_TRUE(checker.isCorrect("receive"));
    EXPECT_FALSE(checker.isCorrect("recieve"));
    EXPECT_TRUE(checker.suggestions("recieve").contains("receive"));
    // The typographic apostrophe must be accepted like the ASCII one.
    EXPECT_TRUE(checker.isCorrect(QString::fromUtf8("don\u2019t")));

    const QString line = QStringLiteral("{\\i1}I recieve{\\i0} the\\Nmesage");
    // Ranges index into the whole line, tags included, and come back in text order.
    const QList<TextRange> wrong = checker.misspelt(line);
    ASSERT_EQ(wrong.size(), 2);
    EXPECT_EQ(line.mid(wrong[0].start, wrong[0].length), "recieve");
    EXPECT_EQ(line.mid(wrong[1].start, wrong[1].length), "mesage");
}

TEST(SpellChecker, PersonalWordsOutliveARestartAndIgnoredOnesDoNot)
{
    const auto dictionary = english();
    ASSERT_TRUE(dictionary);
    QTemporaryDir dir;
    // The list sits in a subfolder that does not exist yet, and addToPersonalList must still
    // succeed.
    const QString list = dir.filePath("spelling/words.txt");
    {
        SpellChecker checker(*dictionary, list);
        EXPECT_FALSE(checker.isCorrect("Lirennaverse"));
        EXPECT_TRUE(checker.addToPersonalList("Lirennaverse"));
        checker.ignoreForSession("Zorblax");
        EXPECT_TRUE(checker.isCorrect("Lirennaverse"));
        EXPECT_TRUE(checker.isCorrect("Zorblax"));
    }
    SpellChecker restarted(*dictionary, list);
    EXPECT_TRUE(restarted.isCorrect("Lirennaverse"));
    // Words ignored for the session are kept in memory only and are gone in a new checker.
    EXPECT_FALSE(restarted.isCorrect("Zorblax"));
}

TEST(SpellDictionaries, TheLanguagePicksItsDictionary)
{
    QTemporaryDir dir;
    // Empty files suffice: only the .aff/.dic pairs are looked for. "broken" has no .dic.
    for (const char* tag : {"en_GB", "en_US", "de_AT", "de_DE", "fr", "pt_BR", "broken"}) {
        QFile aff(dir.filePath(QString::fromLatin1(tag) + ".aff"));
        ASSERT_TRUE(aff.open(QIODevice::WriteOnly));
        if (QString::fromLatin1(tag) != "broken") {
            QFile dic(dir.filePath(QString::fromLatin1(tag) + ".dic"));
            ASSERT_TRUE(dic.open(QIODevice::WriteOnly));
        }
    }
    const QList<SpellDictionary> found = findSpellDictionaries({dir.path()});
    ASSERT_EQ(found.size(), 6); // the one without a .dic is left out
    const auto tagFor = [&found](const char* language) {
        const auto d = spellDictionaryFor(QString::fromLatin1(language), found);
        return d ? d->tag : QStringLiteral("none");
    };
    // Matching ignores case and treats "-" like "_". A bare language picks a regional form (de_DE
    // over de_AT, pt_BR), a region with no dictionary of its own falls back to the bare language,
    // and an unknown or empty language finds nothing.
    EXPECT_EQ(tagFor("en-US"), "en_US");
    EXPECT_EQ(tagFor("en_gb"), "en_GB");
    EXPECT_EQ(tagFor("de"), "de_DE");
    EXPECT_EQ(tagFor("fr-CA"), "fr");
    EXPECT_EQ(tagFor("pt"), "pt_BR");
    EXPECT_EQ(tagFor("ja"), "none");
    EXPECT_EQ(tagFor(""), "none");
}

TEST(SpellDictionaries, TheSystemHasTheDictionariesTheSetupInstalls)
{
    // Searches the default places, so this test depends on what the machine has installed.
    const QList<SpellDictionary> found = findSpellDictionaries();
    for (const char* language : {"en", "de", "fr", "es", "ru", "ar"}) {
        EXPECT_TRUE(spellDictionaryFor(QString::fromLatin1(language), found)) << language;
    }
}

} // namespace
} // namespace lirenna
