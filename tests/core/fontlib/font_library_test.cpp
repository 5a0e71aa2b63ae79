/*
 * Exercises FontLibrary against the fixture's private box and folders. Importing copies a font
 * file into the imported folder and records its path and family in FontBoxStore. The same content
 * is kept once, and a different font under a taken name is stored with a time stamp. Removal
 * deletes files and records, and refused inputs leave no file or record. An old two-key store
 * layout is migrated, a malformed store throws, and a missing native library yields no family.
 * Persistence is checked by reading a fresh FontBoxStore over the same box.
 */
#include "fontlib_fixture.h"

#include "fonts/fonts_controller.h"

#include <QFileInfo>

using namespace lirenna;
using namespace lirenna::test;

namespace {

// The Luckiest Guy file with its family renamed, byte for byte, to a name of
// the same length holding characters that need escaping in XML and ASS.
QByteArray renamedFont(const QString& fontsDir, const QString& newName)
{
    // Reads the delivered Luckiest Guy file.
    QFile f(fontsDir + QStringLiteral("/LuckiestGuy_400Regular.ttf"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    const QString oldName = QStringLiteral("Luckiest Guy");
    // The rename is a byte-for-byte replacement in place, so the new name must have the same
    // length; any other length would move every later byte of the file.
    EXPECT_EQ(oldName.size(), newName.size());
    // Encodes each UTF-16 code unit high byte first, so 'L' (0x004C) becomes the bytes 00 4C.
    auto utf16be = [](const QString& s) {
        QByteArray out;
        for (QChar c : s) {
            out += char(c.unicode() >> 8);
            out += char(c.unicode() & 0xFF);
        }
        return out;
    };
    // Both the UTF-16BE and the one-byte spellings are replaced, so every name record holding the
    // family changes; the names used here are ASCII, so toLatin1 loses nothing.
    bytes.replace(utf16be(oldName), utf16be(newName));
    bytes.replace(oldName.toLatin1(), newName.toLatin1());
    return bytes;
}

} // namespace

// The same content is imported once, whatever its file is called; another font
// under a name already taken is kept beside it with a time stamp.
TEST_F(FontLibFixture, ImportingTheSameContentTwiceAddsNothing)
{
    auto library = makeLibrary();
    // The source name has a space, a hyphen and an upper-case extension, which later show up in
    // the stored name and the aliases.
    const QString source = sourceFont(QStringLiteral("Bangers_400Regular.ttf"), QStringLiteral("My Font-Bold.TTF"));

    // Starts true so the check below proves importFile cleared it for a new import.
    bool again = true;
    const auto first = library->importFile(source, &again);
    ASSERT_TRUE(first);
    EXPECT_FALSE(again);
    EXPECT_EQ(first->family, QStringLiteral("Bangers"));
    // The imported copy keeps the source's file name exactly, extension case included.
    EXPECT_EQ(first->path, paths.importedDir + QStringLiteral("/My Font-Bold.TTF"));
    // The first repeat reuses the name and the second uses another; both return the first record,
    // because identity follows the content, not the name.
    for (const QString& name : {QStringLiteral("My Font-Bold.TTF"), QStringLiteral("renamed.ttf")}) {
        const auto repeated = library->importFile(sourceFont(QStringLiteral("Bangers_400Regular.ttf"), name), &again);
        ASSERT_TRUE(repeated);
        EXPECT_EQ(*repeated, *first) << name.toStdString();
        EXPECT_TRUE(again);
    }
    // Three imports of one content leave one file.
    EXPECT_EQ(QDir(paths.importedDir).entryList(QDir::Files).size(), 1);

    // A different font, Tinos, arrives under the name Bangers already holds in the imported
    // folder.
    QDir().mkpath(root + QStringLiteral("/other"));
    const QString otherSource = root + QStringLiteral("/other/My Font-Bold.TTF");
    ASSERT_TRUE(QFile::copy(bundledFontsDir() + QStringLiteral("/Tinos_400Regular.ttf"), otherSource));
    const auto second = library->importFile(otherSource, &again);
    ASSERT_TRUE(second);
    EXPECT_FALSE(again);
    EXPECT_EQ(second->family, QStringLiteral("Tinos"));
    // The clash is resolved as base name, "_", a 13-digit time stamp and a lower-case ".ttf", even
    // though the source ended in ".TTF".
    EXPECT_TRUE(
        QFileInfo(second->path).fileName().contains(QRegularExpression(QStringLiteral("^My Font-Bold_\\d{13}\\.ttf$"))))
        << second->path.toStdString();
    // The earlier file is not touched by the clash.
    EXPECT_TRUE(QFileInfo::exists(first->path));
    EXPECT_TRUE(QFileInfo::exists(second->path));

    // A new store over the same box sees both, in import order; the configuration was written.
    EXPECT_EQ(FontBoxStore().load(), (QList<ImportedFont>{*first, *second}));
    // Importing also writes the fontconfig file for the ja Han fallback under configRoot.
    EXPECT_TRUE(QFileInfo::exists(paths.configRoot + QStringLiteral("/ja/fonts.conf")));
    // Old names: "Custom_" + the file's base name with every other character as "_".
    const QMap<QString, QString> aliases = library->legacyAliases();
    // There is one alias per imported font.
    ASSERT_EQ(aliases.size(), 2);
    // Space and hyphen in "My Font-Bold" became underscores. QMap sorts its keys, so the plain key
    // comes before the time-stamped one that extends it.
    EXPECT_EQ(aliases.firstKey(), QStringLiteral("Custom_My_Font_Bold"));
    EXPECT_TRUE(aliases.lastKey().contains(QRegularExpression(QStringLiteral("^Custom_My_Font_Bold_\\d{13}$"))));
    // Values follow key order, so Bangers comes before Tinos.
    EXPECT_EQ(aliases.values(), (QStringList{QStringLiteral("Bangers"), QStringLiteral("Tinos")}));
    // toString gives "family (path)".
    EXPECT_EQ(first->toString(), QStringLiteral("Bangers (") + first->path + QLatin1Char(')'));
}

// Copies left by earlier imports of one family all go when the family is deleted.
TEST_F(FontLibFixture, RemovingAFamilyRemovesEveryCopy)
{
    auto library = makeLibrary();
    const auto a = library->importFile(sourceFont(QStringLiteral("Bangers_400Regular.ttf"), QStringLiteral("a.ttf")));
    const auto b = library->importFile(sourceFont(QStringLiteral("Tinos_400Regular.ttf"), QStringLiteral("b.ttf")));
    ASSERT_TRUE(a && b);
    // A second Bangers file, a_1.ttf, is put into the store directly, as an older import could
    // have left it.
    const ImportedFont copy{paths.importedDir + QStringLiteral("/a_1.ttf"), a->family};
    ASSERT_TRUE(QFile::copy(a->path, copy.path));
    FontBoxStore().save({*a, *b, copy});
    // The family is given in upper case, so the match ignores case.
    library->removeFamily(QStringLiteral("BANGERS"));
    // Only Tinos is left, and both Bangers files are gone from disk.
    EXPECT_EQ(library->imported(), QList<ImportedFont>{*b});
    EXPECT_FALSE(QFileInfo::exists(a->path));
    EXPECT_FALSE(QFileInfo::exists(copy.path));
    EXPECT_TRUE(QFileInfo::exists(b->path));
}

TEST_F(FontLibFixture, RefusedFilesLeaveNothingBehind)
{
    auto library = makeLibrary();
    QByteArray truncated;
    {
        QFile f(bundledFontsDir() + QStringLiteral("/Arimo_400Regular.ttf"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Only the first 200 bytes of a real font are kept, which is a valid-looking start with
        // the rest cut off.
        truncated = f.read(200);
    }
    // Six inputs: a wrong extension, a missing file, a text file, a truncated font, an empty file
    // and a folder.
    const QString inputs[] = {
        sourceFont(QStringLiteral("Arimo_400Regular.ttf"), QStringLiteral("arimo.woff")), // wrong extension
        root + QStringLiteral("/sources/missing.ttf"), // no such file
        dataPath(QStringLiteral("fontlib/not_a_font.ttf")), // text content
        writeFile(QStringLiteral("truncated.otf"), truncated),
        writeFile(QStringLiteral("empty.ttf"), QByteArray()),
        root + QStringLiteral("/sources"), // a folder
    };
    for (const QString& input : inputs) {
        EXPECT_FALSE(library->importFile(input)) << input.toStdString();
    }
    // No partial copy is left in the imported folder, and nothing is recorded.
    EXPECT_TRUE(QDir(paths.importedDir).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(FontBoxStore().load().isEmpty());
}

TEST_F(FontLibFixture, FamilyNamesWithMarkupCharactersImportAndScan)
{
    auto library = makeLibrary();
    // These are the 12 characters of "Luckiest Guy" with &, <, " and ' (escaped in XML) and braces
    // (special in ASS).
    const QString name = QStringLiteral("Lu&<\"{}' Guy");
    const QString source = writeFile(QStringLiteral("odd.ttf"), renamedFont(bundledFontsDir(), name));
    const auto font = library->importFile(source);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->family, name);
    // The name survives the store's JSON round trip unchanged.
    EXPECT_EQ(FontBoxStore().load(), QList<ImportedFont>{*font});

    // Scans with the local fonts.conf the library wrote for HanFallback::ja. The false argument
    // builds the registry as not complete.
    const FontScanResult scan = scanFonts(library->confFiles().local(HanFallback::ja));
    const FontRegistry registry = FontRegistry::fromFaces(scan.faces, paths.bundledDir, paths.importedDir, false);
    ASSERT_TRUE(registry.has(name));
    EXPECT_EQ(registry[name]->source, FontSource::imported);
    // The family comes first because imported sources sort ahead of the others.
    EXPECT_EQ(registry.families.first().family, name);
}

TEST_F(FontLibFixture, RemovingAFontWhoseFileIsGone)
{
    auto library = makeLibrary();
    const auto a = library->importFile(sourceFont(QStringLiteral("Bangers_400Regular.ttf"), QStringLiteral("a.ttf")));
    const auto b = library->importFile(sourceFont(QStringLiteral("Tinos_400Regular.ttf"), QStringLiteral("b.ttf")));
    ASSERT_TRUE(a && b);
    // The file is deleted without going through the library.
    ASSERT_TRUE(QFile::remove(a->path));
    // Removing a record whose file is already gone still drops the record.
    library->remove(*a);
    EXPECT_EQ(library->imported(), QList<ImportedFont>{*b});
    library->remove(*b);
    EXPECT_FALSE(QFileInfo::exists(b->path));
    EXPECT_TRUE(library->imported().isEmpty());
    // A file that is already missing is not logged as a delete failure.
    EXPECT_FALSE(logged(QStringLiteral("font delete failed: ")));
}

TEST_F(FontLibFixture, LegacyPathsAreMigratedOnFirstLoad)
{
    const QString kept = sourceFont(QStringLiteral("Tinos_400Regular.ttf"), QStringLiteral("kept.ttf"));
    {
        // This is the old layout: a '|'-separated "paths" string and a separate "families" key.
        // The box is opened in an inner scope so it is released before FontBoxStore reads it.
        auto box = BoxStore::open(QStringLiteral("lirenna_fonts"));
        // The fields are empty, kept, empty, a non-font, a missing file and empty. Only the kept
        // font should survive migration.
        box->put(QStringLiteral("paths"),
                 QStringLiteral("|") + kept + QStringLiteral("||") + dataPath(QStringLiteral("fontlib/not_a_font.ttf"))
                     + QStringLiteral("|") + root + QStringLiteral("/gone.ttf|"));
        box->put(QStringLiteral("families"), QStringLiteral("Tinos"));
    }
    FontBoxStore store;
    EXPECT_EQ(store.load(), (QList<ImportedFont>{{kept, QStringLiteral("Tinos")}}));
    auto box = BoxStore::open(QStringLiteral("lirenna_fonts"));
    // Migration removes both old keys and writes the new "imported" JSON array of path and family
    // objects.
    EXPECT_FALSE(box->get(QStringLiteral("paths")));
    EXPECT_FALSE(box->get(QStringLiteral("families")));
    EXPECT_EQ(*box->get(QStringLiteral("imported")),
              QStringLiteral("[{\"path\":\"") + kept + QStringLiteral("\",\"family\":\"Tinos\"}]"));
    // An empty box loads as an empty list and stores that.
    BoxStore::init(root + QStringLiteral("/boxes2"));
    EXPECT_TRUE(FontBoxStore().load().isEmpty());
    // Loading from a box with no key still writes "[]".
    EXPECT_EQ(*BoxStore::open(QStringLiteral("lirenna_fonts"))->get(QStringLiteral("imported")), QStringLiteral("[]"));
}

TEST_F(FontLibFixture, MalformedStoreRaisesAndImportCopiesNothing)
{
    // The values are not JSON, an object instead of an array, an entry without family, a
    // non-object entry, and a numeric path.
    const char* values[] = {"not json", "{\"path\":\"x\"}", "[{\"path\":\"x\"}]", "[1]",
                            "[{\"path\":1,\"family\":\"F\"}]"};
    for (const char* value : values) {
        BoxStore::open(QStringLiteral("lirenna_fonts"))->put(QStringLiteral("imported"), QString::fromUtf8(value));
        FontBoxStore store;
        EXPECT_THROW(store.load(), FontStoreError) << value;
    }
    // The store still holds the last malformed value. The controller catches the store error, logs
    // it and returns no family.
    FontsController controller(makeLibrary(), scanFontsInWorker);
    EXPECT_FALSE(
        controller.importFontFile(sourceFont(QStringLiteral("Bangers_400Regular.ttf"), QStringLiteral("x.ttf"))));
    // The failure happens before anything reaches the imported folder.
    EXPECT_TRUE(QDir(paths.importedDir).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("font import failed: ")));
    // The alias lookup also fails soft: it returns an empty map and logs the error.
    EXPECT_TRUE(controller.legacyAliases().isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("font alias lookup failed: ")));
}

TEST_F(FontLibFixture, MissingNativeLibraryMeansNoFamily)
{
    // Points the native library at a path that does not exist; TearDown restores the bundled one.
    LirLibrary::setPath(root + QStringLiteral("/no/liblirenna_ass.so"));
    auto library = makeLibrary();
    EXPECT_FALSE(library->importFile(sourceFont(QStringLiteral("Bangers_400Regular.ttf"), QStringLiteral("x.ttf"))));
    // The family query needs the native library, so the import is refused and the reason is
    // logged.
    EXPECT_TRUE(logged(QStringLiteral("font query unavailable: native library unavailable: ")));
}
