/*
 * Manages the user's imported font files. An import copies the file into the imported folder, the
 * list lives in the FontBoxStore, and each change rewrites the fontconfig files and tells the
 * native library the imported folder changed. Paths are resolved on first use and then kept. The
 * configuration files are written on the first confFiles call and cached until _fontsChanged
 * clears them. familyOf asks the native library for a file's faces.
 */
#include "fonts/font_library.h"

#include "fonts/font_config_writer.h"
#include "lir_context.h"
#include "state/diagnostic_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lirenna {

const Provider<std::shared_ptr<FontLibrary>> fontLibraryProvider{
    "fontLibraryProvider", [](Ref&) { return std::make_shared<FontLibrary>(std::make_shared<FontBoxStore>()); }};

FontLibrary::FontLibrary(std::shared_ptr<FontBoxStore> store, std::optional<FontPaths> paths)
    : _store(std::move(store))
    , _paths(std::move(paths))
{
}

QList<ImportedFont> FontLibrary::imported()
{
    return _store->load();
}

const FontPaths& FontLibrary::paths()
{
    // Platform paths are computed once; paths given to the constructor are never replaced.
    if (!_paths) {
        _paths = FontPaths::platformDefault();
    }
    return *_paths;
}

FontConfigFiles FontLibrary::confFiles()
{
    if (!_conf) {
        _conf = _writeConf();
    }
    return *_conf;
}

FontConfigFiles FontLibrary::_writeConf()
{
    const FontPaths& p = paths();
    // The imported folder is created before any file is written; if that fails, FontConfigError is
    // thrown and nothing is written.
    if (!QDir().mkpath(p.importedDir)) {
        throw FontConfigError(("cannot create " + p.importedDir).toStdString());
    }
    // The platform is fixed to "linux" whatever the host.
    const FontConfigWriter writer(p.bundledDir, p.importedDir, p.cacheDir, QStringLiteral("linux"),
                                  FontConfigWriter::processEnvironment());
    return writer.writeAll(p.configRoot);
}

std::optional<QString> FontLibrary::familyOf(const QString& path)
{
    std::optional<QList<LirFontFace>> faces;
    try {
        faces = LirContext::queryFile(path);
    } catch (const LirException& e) {
        logDiagnostic(QStringLiteral("font query unavailable: ") + e.message(), e.message(), QStringLiteral("fonts"));
        return std::nullopt;
    }
    // A face without a family name could never be chosen by name.
    if (!faces || faces->isEmpty() || faces->first().family.isEmpty()) {
        return std::nullopt;
    }
    return faces->first().family;
}

namespace {

bool sameContent(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    // Sizes are compared first, so files of different length are never opened. A file that cannot
    // be opened counts as different.
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)) {
        return false;
    }
    constexpr qint64 chunk = 1 << 16;
    while (!first.atEnd()) {
        // Both files are read in 64 KiB steps. Equal sizes make them end together, and the last
        // check guards the case where they do not.
        if (first.read(chunk) != second.read(chunk)) {
            return false;
        }
    }
    return second.atEnd();
}

} // namespace

std::optional<ImportedFont> FontLibrary::importFile(const QString& path, bool* alreadyImported)
{
    // The flag is cleared first so that every early return reports false.
    if (alreadyImported) {
        *alreadyImported = false;
    }
    const QFileInfo source(path);
    const QString ext = source.suffix().toLower();
    // The extension test ignores case: "Font.TTF" is accepted, and the lower-cased "ttf" is used
    // for a renamed copy.
    if (ext != QStringLiteral("ttf") && ext != QStringLiteral("otf")) {
        return std::nullopt;
    }
    if (!source.isFile()) {
        return std::nullopt;
    }
    const auto family = familyOf(path);
    if (!family) {
        return std::nullopt;
    }
    // Read the list first: a store that cannot be read leaves nothing copied.
    QList<ImportedFont> fonts = _store->load();
    for (const ImportedFont& font : fonts) {
        // A stored copy that has since vanished compares as different, so the file is imported
        // again.
        if (sameContent(path, font.path)) {
            if (alreadyImported) {
                *alreadyImported = true;
            }
            return font;
        }
    }
    const QDir folder(paths().importedDir);
    if (!QDir().mkpath(folder.path())) {
        logDiagnostic(QStringLiteral("font import failed: cannot create ") + folder.path(), {},
                      QStringLiteral("fonts"));
        return std::nullopt;
    }
    QString target = folder.filePath(source.fileName());
    // If "Foo.ttf" already exists, the copy becomes "Foo_<ms>.ttf". completeBaseName keeps inner
    // dots, so "a.b.otf" becomes "a.b_<ms>.otf".
    if (QFileInfo::exists(target)) {
        // Keep both files: the newer one gets a time stamp (moved on when two
        // imports fall into the same millisecond).
        qint64 ms = QDateTime::currentMSecsSinceEpoch();
        do {
            target = folder.filePath(source.completeBaseName() + QLatin1Char('_') + QString::number(ms++)
                                     + QLatin1Char('.') + ext);
        } while (QFileInfo::exists(target));
    }
    if (!QFile::copy(path, target)) {
        logDiagnostic(QStringLiteral("font import failed: cannot copy to ") + target, {}, QStringLiteral("fonts"));
        return std::nullopt;
    }
    const ImportedFont font{target, *family};
    fonts << font;
    // The entry is saved before the configuration is rewritten, so a FontConfigError from
    // _fontsChanged leaves the font stored.
    _store->save(fonts);
    _fontsChanged();
    return font;
}

std::optional<ImportedFont> FontLibrary::pickAndImport(bool* alreadyImported)
{
    if (!_picker) {
        return std::nullopt;
    }
    const auto path = _picker();
    // An empty path counts as a cancelled choice, not a refusal.
    if (!path || path->isEmpty()) {
        return std::nullopt;
    }
    std::optional<ImportedFont> font = importFile(*path, alreadyImported);
    if (!font) {
        // Every failure of importFile becomes a refusal, including a folder or copy failure.
        throw FontFileRefused(*path);
    }
    return font;
}

void FontLibrary::remove(const ImportedFont& font)
{
    QFile file(font.path);
    // A missing copy is not an error. A failed delete is only logged, and the entry is dropped
    // anyway.
    if (file.exists() && !file.remove()) {
        logDiagnostic(QStringLiteral("font delete failed: ") + file.errorString(), file.errorString(),
                      QStringLiteral("fonts"));
    }
    QList<ImportedFont> fonts = _store->load();
    // Every entry with that path is dropped, including duplicates.
    fonts.removeIf([&](const ImportedFont& f) { return f.path == font.path; });
    _store->save(fonts);
    _fontsChanged();
}

void FontLibrary::removeFamily(const QString& family)
{
    QList<ImportedFont> fonts = _store->load();
    const auto ofFamily = [&](const ImportedFont& f) { return f.family.compare(family, Qt::CaseInsensitive) == 0; };
    for (const ImportedFont& font : fonts) {
        QFile file(font.path);
        // The family test comes first, so files of other families are never touched.
        if (ofFamily(font) && file.exists() && !file.remove()) {
            logDiagnostic(QStringLiteral("font delete failed: ") + file.errorString(), file.errorString(),
                          QStringLiteral("fonts"));
        }
    }
    fonts.removeIf(ofFamily);
    _store->save(fonts);
    _fontsChanged();
}

void FontLibrary::_fontsChanged()
{
    // Clearing the cache forces writeAll to run again, which rewrites only files whose text
    // changed.
    _conf.reset();
    const FontConfigFiles conf = confFiles();
    try {
        // Only the full Japanese-fallback file is passed for invalidation. A native failure is
        // logged, not thrown.
        LirContext::invalidateDir(conf.full(HanFallback::ja), paths().importedDir);
    } catch (const LirException& e) {
        logDiagnostic(QStringLiteral("font cache invalidation unavailable: ") + e.message(), e.message(),
                      QStringLiteral("fonts"));
    }
}

QString FontLibrary::legacyAliasOf(const QString& path)
{
    QString base = QFileInfo(path).completeBaseName();
    for (QChar& c : base) {
        const char16_t u = c.unicode();
        // Only ASCII letters and digits survive: "My Font-1.ttf" gives "Custom_My_Font_1", and
        // non-ASCII letters also become "_".
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))) {
            c = QLatin1Char('_');
        }
    }
    return QStringLiteral("Custom_") + base;
}

QMap<QString, QString> FontLibrary::legacyAliases()
{
    QMap<QString, QString> aliases;
    for (const ImportedFont& font : imported()) {
        // Two files with the same alias keep only the later entry's family.
        aliases.insert(legacyAliasOf(font.path), font.family);
    }
    return aliases;
}

} // namespace lirenna
