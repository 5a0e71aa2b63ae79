#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lirenna {

// A Hunspell dictionary on the system: "en_US" with its .aff and .dic files.
struct SpellDictionary {
    QString tag; // en_US, de_DE, fr, ar
    QString affPath;
    QString dicPath;
    friend bool operator==(const SpellDictionary&, const SpellDictionary&) = default;
};

// The folders Hunspell dictionaries are installed in: hunspell/ under every XDG
// data folder (the user's first), then /usr/share/hunspell.
QStringList spellDictionaryFolders();

// Every dictionary with both files in folders, by tag (the first folder holding a
// tag wins), sorted by tag.
QList<SpellDictionary> findSpellDictionaries(const QStringList& folders = spellDictionaryFolders());

// The dictionary for a language tag ("en-US", "en", "pt_BR"): the same tag, else
// the language's own country (de_DE for "de"), else its first dictionary. None for a
// language with no dictionary installed.
std::optional<SpellDictionary> spellDictionaryFor(const QString& language, const QList<SpellDictionary>& available);

} // namespace lirenna
