/*
 * Persists the imported-font list in one box, which is opened lazily on first use and kept open
 * afterwards. load prefers the "imported" value. When it is absent, load migrates the older
 * "|"-joined paths: it reads each file's family, drops files without one, saves the new format and
 * deletes the old keys, so a second load finds "imported". A box with neither value therefore
 * stores an empty list on its first load.
 */
#include "fonts/font_box_store.h"

#include "fonts/font_library.h"
#include "state/diagnostic_log.h"
#include "storage/box_store.h"

namespace lirenna {

namespace {
const QString importedKey = QStringLiteral("imported");
const QString legacyPathsKey = QStringLiteral("paths");
const QString legacyFamiliesKey = QStringLiteral("families");
} // namespace

FontBoxStore::FontBoxStore() = default;
FontBoxStore::~FontBoxStore() = default;

Box& FontBoxStore::_open()
{
    if (!_box) {
        const QString name = QString::fromLatin1(boxName);
        try {
            // A busy box is rethrown with the box still unset, so the next call tries again.
            _box = BoxStore::open(name);
        } catch (const BoxBusyError&) {
            // Another copy of the program is writing: the file is fine, try again later.
            throw;
        } catch (const BoxError& e) {
            // A file that is not a database holds nothing worth keeping.
            logDiagnostic(QStringLiteral("font box unreadable, recreating: ") + QString::fromUtf8(e.what()),
                          QString::fromUtf8(e.what()), QStringLiteral("fonts"));
            // Recreating erases every stored key, so the imported list starts empty. A failure of
            // the second open propagates.
            BoxStore::deleteBox(name);
            _box = BoxStore::open(name);
        }
    }
    return *_box;
}

QList<ImportedFont> FontBoxStore::load()
{
    Box& box = _open();
    if (const auto stored = box.get(importedKey)) {
        return parseImportedFontList(*stored);
    }

    QStringList paths;
    if (const auto legacy = box.get(legacyPathsKey)) {
        // "a.ttf||b.ttf" gives two paths because empty parts are skipped.
        paths = legacy->split(QLatin1Char('|'), Qt::SkipEmptyParts);
    }
    QList<ImportedFont> fonts;
    for (const QString& path : paths) {
        if (const auto family = FontLibrary::familyOf(path)) {
            fonts << ImportedFont{path, *family};
        }
    }
    // The new value is saved before the old keys are removed, so a failing save leaves the legacy
    // data for the next attempt.
    save(fonts);
    box.remove(legacyPathsKey);
    box.remove(legacyFamiliesKey);
    return fonts;
}

void FontBoxStore::save(const QList<ImportedFont>& fonts)
{
    _open().put(importedKey, importedFontListText(fonts));
}

} // namespace lirenna
