/*
 * Fills FontPaths from Qt's per-user writable data and cache locations and the delivered-fonts
 * folder beside the executable. Imported fonts and the generated configuration share the data
 * folder, while fontconfig's cache goes under the cache folder.
 */
#include "font_paths.h"

#include "bundled_fonts_locator.h"

#include <QDir>
#include <QStandardPaths>

namespace lirenna {

FontPaths FontPaths::platformDefault()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    FontPaths paths;
    paths.bundledDir = BundledFontsLocator::resolve();
    paths.importedDir = QDir::cleanPath(data + QStringLiteral("/fonts"));
    paths.configRoot = QDir::cleanPath(data + QStringLiteral("/fontconfig"));
    paths.cacheDir = QDir::cleanPath(cache + QStringLiteral("/fontconfig"));
    return paths;
}

} // namespace lirenna
