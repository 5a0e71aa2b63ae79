/*
 * Builds the searchable family table from one scan's faces. fromFaces folds the faces into byKey
 * by lower-cased family, ranks each face's source by the folder holding its file, and merges the
 * coverage bits. It then copies the families out and sorts them. Lookups and searches trim and
 * lower-case their input so they match the keys.
 */
#include "fonts/font_registry.h"

#include <QDir>

#include <algorithm>

namespace lirenna {

QString ImportedFont::toString() const
{
    return family + QStringLiteral(" (") + path + QLatin1Char(')');
}

QList<FontScript> FontFamilyInfo::scripts() const
{
    QList<FontScript> out;
    for (FontScript script : allFontScripts) {
        if (scriptMask & fontScriptBit(script)) {
            out << script;
        }
    }
    return out;
}

const FontRegistry& FontRegistry::empty()
{
    // Built once on the first call and shared by every caller.
    static const FontRegistry registry;
    return registry;
}

namespace {

// Whether file is a proper descendant of dir.
bool inside(const QString& file, const QString& dir)
{
    if (dir.isEmpty()) {
        return false;
    }
    // The trailing slash keeps "/fonts2/a.ttf" out of "/fonts", and the size test excludes
    // "/fonts/" itself.
    QString prefix = QDir::cleanPath(dir);
    if (!prefix.endsWith(QLatin1Char('/'))) {
        prefix += QLatin1Char('/');
    }
    const QString path = QDir::cleanPath(file);
    return path.size() > prefix.size() && path.startsWith(prefix);
}

FontSource sourceOf(const QString& file, const QString& deliveredDir, const QString& importedDir)
{
    // Imported is tested first, so a file in an imported folder nested inside the delivered one
    // counts as imported.
    if (inside(file, importedDir)) {
        return FontSource::imported;
    }
    if (inside(file, deliveredDir)) {
        return FontSource::bundled;
    }
    return FontSource::system;
}

} // namespace

FontRegistry FontRegistry::fromFaces(const QList<LirFontFace>& faces, const QString& deliveredDir,
                                     const QString& importedDir, bool complete)
{
    FontRegistry registry;
    registry.complete = complete;
    for (const LirFontFace& face : faces) {
        if (face.family.isEmpty()) {
            continue;
        }
        const QString key = face.family.toLower();
        const FontSource source = sourceOf(face.file, deliveredDir, importedDir);
        auto it = registry.byKey.find(key);
        if (it == registry.byKey.end()) {
            registry.byKey.insert(key, FontFamilyInfo{face.family, source, face.cov});
        } else {
            // The smallest enum value wins: a family with a system face and an imported face ranks
            // as imported. The display name stays that of the first face.
            it->source = std::min(it->source, source);
            it->scriptMask |= face.cov;
        }
    }
    registry.families = registry.byKey.values();
    std::sort(registry.families.begin(), registry.families.end(), [](const FontFamilyInfo& a, const FontFamilyInfo& b) {
        if (a.source != b.source) {
            return a.source < b.source;
        }
        // Ties within a source sort by ordinal comparison of lower-cased names, so "arial" comes
        // before "Zapf" regardless of case.
        return a.family.toLower() < b.family.toLower();
    });
    return registry;
}

std::optional<FontFamilyInfo> FontRegistry::operator[](const QString& name) const
{
    // " ARIAL " finds the key "arial".
    const auto it = byKey.constFind(name.trimmed().toLower());
    if (it == byKey.cend()) {
        return std::nullopt;
    }
    return *it;
}

QList<FontFamilyInfo> FontRegistry::search(const QString& query) const
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) {
        return families;
    }
    QList<FontFamilyInfo> out;
    for (const FontFamilyInfo& info : families) {
        if (info.family.toLower().contains(q)) {
            out << info;
        }
    }
    return out;
}

} // namespace lirenna
