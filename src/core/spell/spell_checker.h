#pragma once

#include "find/text_search.h"
#include "spell/spell_dictionaries.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;

namespace lirenna {

// The words of a line's ASS text that a spell checker looks at, where they stand in
// that text: override blocks and the "\N", "\n", "\h" escapes are not words, nor is
// anything holding a digit.
QList<TextRange> spellableWords(const QString& assText);

// Checks words against one Hunspell dictionary, the user's personal word list (a
// file of one word a line that outlives the session) and the words ignored for the
// session. Results are remembered per word, so checking a line again as the user
// types costs a look-up for the words already seen.
class SpellChecker {
public:
    // personalListPath: where the personal words are read from and added to.
    SpellChecker(const SpellDictionary& dictionary, QString personalListPath);
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    const SpellDictionary& dictionary() const { return _dictionary; }
    bool isCorrect(const QString& word) const;
    QStringList suggestions(const QString& word) const;
    // The misspelt words of a line's ASS text.
    QList<TextRange> misspelt(const QString& assText) const;

    // Adds the word to the personal list on disk; false when the file could not be written.
    bool addToPersonalList(const QString& word);
    void ignoreForSession(const QString& word);

    // The personal list's file in the user's data folder.
    static QString defaultPersonalListPath();

private:
    std::string encode(const QString& word) const;
    QString decode(const std::string& bytes) const;

    SpellDictionary _dictionary;
    QString _personalPath;
    std::unique_ptr<Hunspell> _hunspell;
    bool _utf8 = true;
    QSet<QString> _personal;
    QSet<QString> _ignored;
    mutable QHash<QString, bool> _known;
};

} // namespace lirenna
