/*
 * Keeps the program's font state and rebuilds it from the font library and two chained scans.
 * refresh() reads the configuration files, paths and imported list at once and publishes them with
 * scanning set. It then scans the local configuration; that result, delivered on this object's
 * thread, publishes a first registry and starts the full scan, which publishes the final registry
 * and clears scanning. Imports and removals go through _changed(), which raises the revision and
 * calls refresh(). Every change passes _setState, which emits changed() only when the state
 * differs, and dispose() stops scan results from being applied.
 */
#include "fonts/fonts_controller.h"

#include "fonts/font_config_writer.h"
#include "state/diagnostic_log.h"
#include "state/first_frame.h"

#include <QFileInfo>
#include <QTimer>

namespace lirenna {

// Builds the controller from the library and scanner providers and forwards its changed signal to
// dependants. When the scope goes away it marks the controller disposed, so late scan callbacks do
// nothing. build() runs before the controller is handed out.
const Provider<std::shared_ptr<FontsController>> fontsProvider{"fontsProvider",
                                                               [](Ref& ref) {
    auto controller = std::make_shared<FontsController>(ref.read(fontLibraryProvider), ref.read(fontScannerProvider));
    ref.notifyOn(controller.get(), &FontsController::changed);
    ref.onDispose([c = controller.get()] { c->dispose(); });
    controller->build();
    return controller;
                                                               }};

// Linear search in import order, so when a family was imported twice the earlier entry wins;
// "Arial" also matches "ARIAL".
std::optional<ImportedFont> FontsState::importedFamily(const QString& family) const
{
    for (const ImportedFont& font : imported) {
        if (font.family.compare(family, Qt::CaseInsensitive) == 0) {
            return font;
        }
    }
    return std::nullopt;
}

FontsController::FontsController(std::shared_ptr<FontLibrary> library, FontScanner scanner, QObject* parent)
    : QObject(parent)
    , _library(std::move(library))
    , _scanner(std::move(scanner))
{
}

void FontsController::build()
{
    // Resets to the defaults: empty registry, no configuration or coverage, scanning true. The
    // refresh waits for the first frame and then for one more event-loop turn through the
    // zero-delay timer.
    _state = FontsState{};
    // The configuration files and the scan threads wait for the window's first frame.
    afterFirstFrame(this, [this] { QTimer::singleShot(0, this, [this] { refresh(); }); });
}

void FontsController::_setState(FontsState state)
{
    // Relies on the defaulted equality of FontsState, so setting an identical state emits nothing.
    if (state == _state) {
        return;
    }
    _state = std::move(state);
    Q_EMIT changed();
}

void FontsController::_setScan(FontRegistry registry, GlyphCoverage glyphs, bool scanning)
{
    FontsState next = _state;
    // A pass that brings the same registry and coverage as before leaves registryRevision alone
    // and only updates scanning.
    if (!(registry == next.registry) || next.glyphs != glyphs) {
        next.registry = std::move(registry);
        next.glyphs = std::move(glyphs);
        next.registryRevision += 1;
    }
    next.scanning = scanning;
    _setState(std::move(next));
}

void FontsController::_scanFailed(const QString& error)
{
    // The failure is logged even after dispose; only the state update is skipped. Scanning is
    // cleared whichever pass failed, and the registry of pass 1 stays if that pass got through.
    logDiagnostic(QStringLiteral("font scan failed: ") + error, error, QStringLiteral("fonts"));
    if (_disposed) {
        return;
    }
    FontsState next = _state;
    next.scanning = false;
    _setState(std::move(next));
}

static QString errorText(const std::exception& e)
{
    // A LirException contributes its own toString() text; any other exception gives what() decoded
    // as UTF-8.
    if (const auto* lir = dynamic_cast<const LirException*>(&e)) {
        return lir->toString();
    }
    return QString::fromUtf8(e.what());
}

void FontsController::refresh()
{
    FontConfigFiles conf;
    FontPaths paths;
    QList<ImportedFont> imported;
    try {
        // If any of the three reads throws, nothing is published and no scan starts; _scanFailed
        // only clears scanning.
        conf = _library->confFiles();
        paths = _library->paths();
        imported = _library->imported();
    } catch (const std::exception& e) {
        _scanFailed(errorText(e));
        return;
    }
    if (_disposed) {
        return;
    }
    FontsState next = _state;
    next.conf = conf;
    next.imported = imported;
    next.scanning = true;
    _setState(std::move(next));

    // Both passes share one failure handler, and a failed pass 1 never starts pass 2.
    const auto failed = [this](const QString& error) { _scanFailed(error); };
    // Pass 1 publishes the delivered and imported fonts before pass 2, which
    // reads the system's fonts too, begins.
    _scanner(
        conf.local(HanFallback::ja), this,
        [this, conf, paths, failed](const FontScanResult& local) {
        // Results come through the queued connection on this object's thread, possibly after
        // dispose(), so each stage checks the flag before touching state.
        if (_disposed) {
            return;
        }
        // Pass 1 keeps scanning true because the full pass is still to come; both passes use the
        // ja Han fallback.
        _setScan(FontRegistry::fromFaces(local.faces, paths.bundledDir, paths.importedDir, false),
                 GlyphCoverage{local.drawable}, true);
        _scanner(
            conf.full(HanFallback::ja), this,
            [this, paths](const FontScanResult& full) {
            if (_disposed) {
                return;
            }
            _setScan(FontRegistry::fromFaces(full.faces, paths.bundledDir, paths.importedDir, true),
                     GlyphCoverage{full.drawable}, false);
            },
            failed);
        },
        failed);
}

void FontsController::_changed()
{
    // Raising revision publishes the change at once, before the rescan it triggers has finished.
    FontsState next = _state;
    next.revision += 1;
    _setState(std::move(next));
    refresh();
}

std::optional<QString> FontsController::importFont()
{
    std::optional<ImportedFont> font;
    // Both flags are reset first so they describe only this call; a cancelled choice leaves the
    // name empty and the flag false.
    _refusedImport.clear();
    _alreadyImported = false;
    try {
        font = _library->pickAndImport(&_alreadyImported);
    } catch (const FontFileRefused& e) {
        logDiagnostic(QStringLiteral("font import failed: ") + errorText(e), errorText(e), QStringLiteral("fonts"));
        // Only the file name part of the refused path is kept.
        _refusedImport = QFileInfo(e.path).fileName();
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("font import failed: ") + errorText(e), errorText(e), QStringLiteral("fonts"));
    }
    // No font means cancelled, refused or failed; the state is then left as it was and no rescan
    // happens.
    if (!font) {
        return std::nullopt;
    }
    _changed();
    return font->family;
}

std::optional<QString> FontsController::importFontFile(const QString& path)
{
    std::optional<ImportedFont> font;
    // Unlike importFont(), this leaves refusedImport as it was.
    _alreadyImported = false;
    try {
        font = _library->importFile(path, &_alreadyImported);
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("font import failed: ") + errorText(e), errorText(e), QStringLiteral("fonts"));
    }
    if (!font) {
        return std::nullopt;
    }
    _changed();
    return font->family;
}

void FontsController::remove(const ImportedFont& font)
{
    try {
        _library->remove(font);
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("font remove failed: ") + errorText(e), errorText(e), QStringLiteral("fonts"));
    }
    // _changed() runs even when the removal threw, so the revision is raised and the fonts are
    // rescanned either way.
    _changed();
}

void FontsController::removeFamily(const QString& family)
{
    try {
        _library->removeFamily(family);
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("font remove failed: ") + errorText(e), errorText(e), QStringLiteral("fonts"));
    }
    _changed();
}

QMap<QString, QString> FontsController::legacyAliases()
{
    try {
        // A failure turns into an empty map, so callers need no error path.
        return _library->legacyAliases();
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("font alias lookup failed: ") + errorText(e), errorText(e),
                      QStringLiteral("fonts"));
        return {};
    }
}

} // namespace lirenna
