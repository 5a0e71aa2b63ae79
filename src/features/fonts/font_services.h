#pragma once

#include "editor/editor_services.h"
#include "state/scope.h"

#include <QMap>
#include <QString>

namespace lirenna {

struct AssDocument;
class AppLocalizations;

// The repairs after opening: old transition forms, then old imported-font names.
// No document when nothing changed; otherwise the repaired document and the
// messages saying what ("Repaired 1 old transition line", "Updated 3 font names").
DocumentRepair repairOpenedDocument(const AssDocument& document, const QMap<QString, QString>& aliases,
                                    const AppLocalizations& l10n);

// Fills the editor's hooks that belong to the fonts: dropped font files go to the
// font library, opened documents through the repairs with the library's old names.
void connectFontServices(Scope& scope, EditorServices& services);

// At start-up: the font library with the toolkit's file dialog.
void installFontServices(Scope& scope);

} // namespace lirenna
