#pragma once

#include "fonts/font_registry.h"

#include <QList>
#include <QString>

#include <stdexcept>

namespace lirenna {

// The stored list of imported fonts is not readable (not JSON, members missing).
class FontStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The stored form of the imported fonts: a JSON array of {"path", "family"}
// objects in import order, members in that order.
QString importedFontListText(const QList<ImportedFont>& fonts);

// Reads the stored form back; throws FontStoreError when it is not a JSON array of
// objects that each have a string "path" and "family".
QList<ImportedFont> parseImportedFontList(const QString& stored);

} // namespace lirenna
