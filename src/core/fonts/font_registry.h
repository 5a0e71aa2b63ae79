#pragma once

#include "lir_context.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace lirenna {

// A font the user imported: the copy inside the imported-fonts folder and the
// family read from it.
struct ImportedFont {
    QString path;
    QString family;

    // family + " (" + path + ")"
    QString toString() const;
    bool operator==(const ImportedFont&) const = default;
};

// Where a family's files live; the order ranks them (imported first).
enum class FontSource { imported, bundled, system };

// Scripts a face can cover, each with the bit the native font listing sets in "cov".
enum class FontScript { tr, ru, el, ar, ja, zh };

inline constexpr FontScript allFontScripts[] = {FontScript::tr, FontScript::ru, FontScript::el,
                                                FontScript::ar, FontScript::ja, FontScript::zh};

constexpr int fontScriptBit(FontScript script)
{
    return 1 << static_cast<int>(script);
}

struct FontFamilyInfo {
    QString family; // display name: as spelled by the first face seen
    FontSource source = FontSource::system;
    int scriptMask = 0; // OR of the faces' coverage bits

    // The scripts whose bit is set, in enumeration order.
    QList<FontScript> scripts() const;
    bool operator==(const FontFamilyInfo&) const = default;
};

// Every known font family, from one font scan.
class FontRegistry {
public:
    // Ordered by source, then by the lower-cased name (ordinal).
    QList<FontFamilyInfo> families;
    // Lower-cased family name → its info.
    QHash<QString, FontFamilyInfo> byKey;
    // The scan included the system's fonts.
    bool complete = false;

    static const FontRegistry& empty();

    // Groups the faces by case-folded family (faces without a family are skipped).
    // A family's source is the best of its faces' files: inside importedDir,
    // inside deliveredDir, else the system.
    static FontRegistry fromFaces(const QList<LirFontFace>& faces, const QString& deliveredDir,
                                  const QString& importedDir, bool complete);

    // The family of the trimmed name, ignoring letter case.
    std::optional<FontFamilyInfo> operator[](const QString& name) const;
    bool has(const QString& name) const { return (*this)[name].has_value(); }
    // Families whose name contains the trimmed query ignoring case, in families
    // order; a blank query gives every family.
    QList<FontFamilyInfo> search(const QString& query) const;

    bool operator==(const FontRegistry&) const = default;
};

} // namespace lirenna
