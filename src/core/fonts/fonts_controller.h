#pragma once

#include "fonts/font_config_files.h"
#include "fonts/font_library.h"
#include "fonts/font_registry.h"
#include "fonts/font_scan.h"
#include "fonts/glyph_coverage.h"
#include "state/scope.h"

#include <QObject>

#include <memory>
#include <optional>

namespace lirenna {

struct FontsState {
    QList<ImportedFont> imported;
    FontRegistry registry = FontRegistry::empty();
    std::optional<FontConfigFiles> conf; // absent until the configuration is written
    bool scanning = true; // the scan with system fonts has not finished
    std::optional<GlyphCoverage> glyphs; // absent until the first scan pass finished
    int revision = 0; // raised on every import or removal
    // Raised each time a scan brings a registry or glyph coverage that differs from
    // the one before; only ever grows, so a consumer compares it with the one it showed.
    quint64 registryRevision = 0;

    // The first imported font of the family, ignoring letter case.
    std::optional<ImportedFont> importedFamily(const QString& family) const;

    bool operator==(const FontsState&) const = default;
};

// The fonts as the program knows them: the imported list, the registry of all
// families and what they can draw, the generated configuration. The registry is
// built in two scan passes on worker threads: delivered and imported fonts
// first, then with the system's fonts.
class FontsController : public QObject {
    Q_OBJECT
public:
    FontsController(std::shared_ptr<FontLibrary> library, FontScanner scanner, QObject* parent = nullptr);

    const FontsState& state() const { return _state; }
    const std::shared_ptr<FontLibrary>& library() const { return _library; }

    // The initial state; schedules refresh() right after the current event (at
    // start-up, after the window's first frame).
    void build();
    // Rewrites the configuration if needed and scans again (two passes).
    void refresh();
    // Lets the user pick a font file and imports it; the family, or none.
    std::optional<QString> importFont();
    // The file name of the file the last importFont() was given and could not import; empty after an
    // import or a cancelled choice.
    const QString& refusedImport() const { return _refusedImport; }
    // Whether the last importFont() or importFontFile() was given a file already
    // imported (same content): it gave that family and added nothing.
    bool alreadyImported() const { return _alreadyImported; }
    // Imports a font file (a dropped one); the family, or none when refused.
    std::optional<QString> importFontFile(const QString& path);
    void remove(const ImportedFont& font);
    // Removes every imported copy of the family.
    void removeFamily(const QString& family);
    // Old "Custom_…" names of imported fonts mapped to their families; empty (and
    // logged) when the imported list cannot be read.
    QMap<QString, QString> legacyAliases();

    // Stops applying results (the cell is being thrown away).
    void dispose() { _disposed = true; }

Q_SIGNALS:
    // After every change of the state; never when nothing changed.
    void changed();

private:
    void _changed();
    void _setState(FontsState state);
    // Publishes a scan pass's registry and coverage, raising the registry revision when they differ.
    void _setScan(FontRegistry registry, GlyphCoverage glyphs, bool scanning);
    void _scanFailed(const QString& error);

    std::shared_ptr<FontLibrary> _library;
    FontScanner _scanner;
    FontsState _state;
    bool _disposed = false;
    QString _refusedImport;
    bool _alreadyImported = false;
};

extern const Provider<std::shared_ptr<FontsController>> fontsProvider;

} // namespace lirenna
