#pragma once

#include "fonts/font_box_store.h"
#include "fonts/font_config_files.h"
#include "fonts/font_paths.h"
#include "fonts/font_registry.h"
#include "state/scope.h"

#include <QMap>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace lirenna {

// Asks the user for one font file (".ttf" or ".otf"); none when cancelled.
using FontFilePicker = std::function<std::optional<QString>()>;

// The imported fonts: their list on disk, importing and removing files, and the
// generated font configuration that exposes them (with the delivered and the
// system fonts) to the preview and the export. Used on the UI thread.
// A file the user chose as a font that is not one (or could not be copied).
class FontFileRefused : public std::runtime_error {
public:
    explicit FontFileRefused(const QString& path)
        : std::runtime_error("not an importable font: " + path.toStdString())
        , path(path)
    {
    }
    QString path;
};

class FontLibrary {
public:
    // paths: where the fonts live (the program's own folders when absent).
    explicit FontLibrary(std::shared_ptr<FontBoxStore> store, std::optional<FontPaths> paths = std::nullopt);

    // The stored imported fonts. Throws FontStoreError.
    QList<ImportedFont> imported();
    const FontPaths& paths();
    // The configuration files, written on first use (and after each change).
    // Throws FontConfigError.
    FontConfigFiles confFiles();

    // The family of the first face of the font file, or none when the file has no
    // usable face or the native library is unavailable (logged).
    static std::optional<QString> familyOf(const QString& path);

    // Copies a ".ttf" or ".otf" file into the imported-fonts folder and stores it;
    // none (nothing copied or stored) for another extension, a missing file or a
    // file whose family cannot be read.
    // A file with the same content as an imported one is not copied again: that
    // entry is given back and alreadyImported (when given) is set.
    std::optional<ImportedFont> importFile(const QString& path, bool* alreadyImported = nullptr);
    // Lets the user choose a font file and imports it; none when the choice is cancelled. Throws
    // FontFileRefused when the chosen file cannot be imported.
    std::optional<ImportedFont> pickAndImport(bool* alreadyImported = nullptr);
    // Deletes the copy (when still there) and drops every entry with its path.
    void remove(const ImportedFont& font);
    // Deletes every imported copy of the family (letter case ignored).
    void removeFamily(const QString& family);

    // Old "Custom_<file name>" font names mapped to the imported families.
    QMap<QString, QString> legacyAliases();
    // "Custom_" + the file's base name without extension, every character other
    // than A-Z, a-z and 0-9 replaced by "_".
    static QString legacyAliasOf(const QString& path);

    void setFilePicker(FontFilePicker picker) { _picker = std::move(picker); }

    // Rewrites the configuration and tells the native library that the imported
    // folder changed.
    void _fontsChanged();
    FontConfigFiles _writeConf();

private:
    std::shared_ptr<FontBoxStore> _store;
    std::optional<FontPaths> _paths;
    std::optional<FontConfigFiles> _conf;
    FontFilePicker _picker;
};

extern const Provider<std::shared_ptr<FontLibrary>> fontLibraryProvider;

} // namespace lirenna
