/*
 * Locates installed Hunspell dictionaries and picks one for a language tag. spellDictionaryFolders
 * lists where to look. findSpellDictionaries turns each readable .aff file with a matching .dic
 * file into a SpellDictionary. spellDictionaryFor searches that list with progressively looser
 * matches.
 */
#include "spell/spell_dictionaries.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace lirenna {

QStringList spellDictionaryFolders()
{
    QStringList folders;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        folders << QDir(data).filePath(QStringLiteral("hunspell"));
    }
    const QString system = QStringLiteral("/usr/share/hunspell");
    // Skipped when the XDG list already holds it, so no folder is searched twice.
    if (!folders.contains(system)) {
        folders << system;
    }
    return folders;
}

QList<SpellDictionary> findSpellDictionaries(const QStringList& folders)
{
    QList<SpellDictionary> found;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const QStringList affs = dir.entryList({QStringLiteral("*.aff")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& aff : affs) {
            // "en_US.aff" gives the tag "en_US", and the .dic must sit in the same folder under
            // the same base name.
            const QString tag = QFileInfo(aff).completeBaseName();
            const QString dic = dir.filePath(tag + QStringLiteral(".dic"));
            // A tag already found in an earlier folder is not replaced, which is why folder order
            // matters.
            if (seen.contains(tag) || !QFileInfo(dic).isReadable()) {
                continue;
            }
            seen.insert(tag);
            found.append({tag, dir.filePath(aff), dic});
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
    return found;
}

std::optional<SpellDictionary> spellDictionaryFor(const QString& language, const QList<SpellDictionary>& available)
{
    QString tag = language.trimmed();
    // "en-US" becomes "en_US", and base is the lower-case language part, "en".
    tag.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (tag.isEmpty()) {
        return std::nullopt;
    }
    const QString base = tag.section(QLatin1Char('_'), 0, 0).toLower();
    const auto find = [&available](const QString& wanted) -> std::optional<SpellDictionary> {
        for (const SpellDictionary& d : available) {
            if (d.tag.compare(wanted, Qt::CaseInsensitive) == 0) {
                return d;
            }
        }
        return std::nullopt;
    };
    if (auto exact = find(tag)) {
        return exact;
    }
    // "de" tries "de_DE", then a bare "de".
    if (auto own = find(base + QLatin1Char('_') + base.toUpper())) {
        return own;
    }
    if (auto bare = find(base)) {
        return bare;
    }
    // As a last resort, takes the first dictionary in available's order with the same language.
    // With a sorted list holding en_GB and en_US, "en" gets en_GB.
    for (const SpellDictionary& d : available) {
        if (d.tag.section(QLatin1Char('_'), 0, 0).compare(base, Qt::CaseInsensitive) == 0) {
            return d;
        }
    }
    return std::nullopt;
}

} // namespace lirenna
