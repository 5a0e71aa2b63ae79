/*
 * Drives FontsController on top of the fixture and the real worker scanner unless a test swaps it.
 * build() first publishes the written fontconfig, then a local pass over delivered and imported
 * fonts, then a complete pass that includes system fonts. Each step emits changed, which watch
 * records as a Snapshot. Other tests check that import and remove raise the revision and rescan,
 * that a failed pass keeps the last registry, and that results arriving after dispose() are
 * dropped.
 */
#include "fontlib_fixture.h"

#include "fonts/fonts_controller.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace lirenna;
using namespace lirenna::test;

namespace {

// A copy of the state fields taken at each changed signal, because state() only shows the latest.
struct Snapshot {
    bool scanning;
    bool complete;
    qsizetype families;
    bool hasGlyphs;
    bool hasConf;
    int revision;
    quint64 registryRevision;
};

} // namespace

class FontsControllerTest : public FontLibFixture {
protected:
    void watch(FontsController& c)
    {
        // Using c as context ties the connection to the controller; snapshots are appended in
        // signal order.
        QObject::connect(&c, &FontsController::changed, &c, [this, &c] {
            const FontsState& s = c.state();
            states.push_back({s.scanning, s.registry.complete, s.registry.families.size(), s.glyphs.has_value(),
                              s.conf.has_value(), s.revision, s.registryRevision});
        });
    }
    std::vector<Snapshot> states;
};

TEST_F(FontsControllerTest, FirstPassPublishesDeliveredFontsBeforeTheSystemPass)
{
    auto library = makeLibrary();
    ASSERT_TRUE(library->importFile(sourceFont(QStringLiteral("Bangers_400Regular.ttf"), QStringLiteral("Mine.ttf"))));
    FontsController c(library, scanFontsInWorker);
    watch(c);
    c.build();
    // build() returns at once: scanning is set while no registry, conf or glyphs exist yet.
    EXPECT_TRUE(c.state().scanning);
    EXPECT_TRUE(c.state().registry.families.isEmpty());
    EXPECT_FALSE(c.state().conf);
    EXPECT_FALSE(c.state().glyphs);

    ASSERT_TRUE(waitUntil([&] { return !c.state().scanning; }, std::chrono::seconds(120)));
    // conf written → pass 1 (local, incomplete) → pass 2 (complete).
    ASSERT_EQ(states.size(), 3u);
    // The first signal carries only the conf, with no families.
    EXPECT_TRUE(states[0].hasConf && states[0].scanning && states[0].families == 0);
    EXPECT_TRUE(states[1].scanning && !states[1].complete && states[1].families > 0 && states[1].hasGlyphs);
    EXPECT_TRUE(!states[2].scanning && states[2].complete && states[2].families >= states[1].families);
    // Each pass brings a registry of its own: consumers see the revision grow with it.
    EXPECT_EQ(states[0].registryRevision, 0u);
    EXPECT_EQ(states[1].registryRevision, 1u);
    EXPECT_EQ(states[2].registryRevision, 2u);

    const FontsState& s = c.state();
    EXPECT_EQ(s.imported.size(), 1);
    // importedFamily ignores case and gives the stored record, here with the name the file was
    // imported under.
    EXPECT_EQ(s.importedFamily(QStringLiteral("BANGERS"))->path, paths.importedDir + QStringLiteral("/Mine.ttf"));
    // Arimo is delivered, not imported, so it has no record.
    EXPECT_FALSE(s.importedFamily(QStringLiteral("Arimo")));
    EXPECT_EQ(s.registry[QStringLiteral("bangers")]->source, FontSource::imported);
    EXPECT_EQ(s.registry[QStringLiteral("Noto Sans JP")]->source, FontSource::bundled);
    EXPECT_TRUE(s.registry[QStringLiteral("Noto Sans JP")]->scripts().contains(FontScript::ja));
    // The delivered fonts cover Latin, Japanese and Arabic together, and ASS markup is ignored.
    EXPECT_EQ(s.glyphs->missingIn(QStringLiteral("{\\b1}Hello\\Nworld 日本語 عربى")), QStringList());
    EXPECT_FALSE(logged(QStringLiteral("font scan failed: ")));
}

TEST_F(FontsControllerTest, ImportAndRemoveRaiseRevisionAndRescan)
{
    FontsController c(makeLibrary(), scanFontsInWorker);
    c.build();
    ASSERT_TRUE(waitUntil([&] { return !c.state().scanning; }, std::chrono::seconds(120)));
    // The renamed family is absent because nothing has been imported yet.
    EXPECT_FALSE(c.state().registry.has(QStringLiteral("Lu&<\"{}' Guy")));

    const auto family =
        c.importFontFile(sourceFont(QStringLiteral("LuckiestGuy_400Regular.ttf"), QStringLiteral("lucky.otf")));
    // The family comes from the file, not from the name lucky.otf.
    ASSERT_EQ(family, QStringLiteral("Luckiest Guy"));
    EXPECT_EQ(c.state().revision, 1);
    // The rescan after import starts before importFontFile returns.
    EXPECT_TRUE(c.state().scanning);
    ASSERT_TRUE(waitUntil([&] { return !c.state().scanning; }, std::chrono::seconds(120)));
    EXPECT_EQ(c.state().registry[QStringLiteral("luckiest guy")]->source, FontSource::imported);
    ASSERT_EQ(c.state().imported.size(), 1);

    // A refused file leaves the revision where it was.
    EXPECT_FALSE(c.importFontFile(dataPath(QStringLiteral("fontlib/not_a_font.ttf"))));
    EXPECT_EQ(c.state().revision, 1);

    c.remove(c.state().imported.first());
    EXPECT_EQ(c.state().revision, 2);
    ASSERT_TRUE(
        waitUntil([&] { return !c.state().scanning && c.state().imported.isEmpty(); }, std::chrono::seconds(120)));
    // After removal the family is still found, now from the delivered fonts.
    EXPECT_EQ(c.state().registry[QStringLiteral("luckiest guy")]->source, FontSource::bundled);
}

TEST_F(FontsControllerTest, PickedFileThatIsNoFontIsNamedAndImportsNothing)
{
    auto library = makeLibrary();
    std::optional<QString> picked;
    // The picker returns an empty optional for a cancelled choice.
    library->setFilePicker([&] { return picked; });
    FontsController c(library, scanFontsInWorker);

    picked = dataPath(QStringLiteral("fontlib/not_a_font.ttf"));
    EXPECT_FALSE(c.importFont());
    // Only the file name of the refused choice is kept, not its folder.
    EXPECT_EQ(c.refusedImport(), QStringLiteral("not_a_font.ttf"));
    EXPECT_TRUE(c.state().imported.isEmpty());
    EXPECT_TRUE(QDir(paths.importedDir).entryList(QDir::Files).isEmpty());

    // A cancelled choice and a good font leave nothing to report.
    picked.reset();
    EXPECT_FALSE(c.importFont());
    EXPECT_TRUE(c.refusedImport().isEmpty());
    picked = sourceFont(QStringLiteral("Bangers_400Regular.ttf"), QStringLiteral("b.ttf"));
    EXPECT_EQ(c.importFont(), QStringLiteral("Bangers"));
    EXPECT_TRUE(c.refusedImport().isEmpty());
}

TEST_F(FontsControllerTest, FailedScanKeepsThePreviousRegistry)
{
    // Pass 1 works, pass 2 fails.
    int calls = 0;
    // The second call fails through a queued call, so the failure arrives later on the event loop
    // like a worker's would.
    FontScanner scanner = [&calls](const QString& conf, QObject* receiver, std::function<void(FontScanResult)> done,
                                   std::function<void(QString)> failed) {
        if (++calls == 2) {
            QMetaObject::invokeMethod(
                receiver, [failed] { failed(QStringLiteral("LirException: boom")); }, Qt::QueuedConnection);
            return;
        }
        scanFontsInWorker(conf, receiver, std::move(done), std::move(failed));
    };
    FontsController c(makeLibrary(), scanner);
    c.build();
    ASSERT_TRUE(waitUntil([&] { return !c.state().scanning; }, std::chrono::seconds(60)));
    // The complete pass failed, so the incomplete registry and glyph coverage from pass 1 stay
    // published.
    EXPECT_FALSE(c.state().registry.complete);
    EXPECT_TRUE(c.state().registry.has(QStringLiteral("Arimo")));
    EXPECT_TRUE(c.state().glyphs);
    EXPECT_TRUE(logged(QStringLiteral("font scan failed: LirException: boom")));
}

TEST_F(FontsControllerTest, MissingNativeLibraryEndsTheScan)
{
    LirLibrary::setPath(root + QStringLiteral("/no/liblirenna_ass.so"));
    FontsController c(makeLibrary(), scanFontsInWorker);
    c.build();
    ASSERT_TRUE(waitUntil([&] { return !c.state().scanning; }, std::chrono::seconds(60)));
    EXPECT_TRUE(c.state().registry.families.isEmpty());
    // The conf is still written, but no pass yields families or glyph coverage.
    EXPECT_TRUE(c.state().conf);
    EXPECT_FALSE(c.state().glyphs);
    EXPECT_TRUE(logged(QStringLiteral("font scan failed: LirException: native library unavailable: ")));
}

TEST_F(FontsControllerTest, UnreadableStoreIsAScanFailure)
{
    // An unparsable "imported" value.
    BoxStore::open(QStringLiteral("lirenna_fonts"))->put(QStringLiteral("imported"), QStringLiteral("{"));
    FontsController c(makeLibrary(), scanFontsInWorker);
    c.build();
    ASSERT_TRUE(waitUntil([&] { return !c.state().scanning; }));
    EXPECT_TRUE(c.state().registry.families.isEmpty());
    // The store error surfaces as a scan failure rather than escaping build().
    EXPECT_TRUE(logged(QStringLiteral("font scan failed: ")));
}

TEST_F(FontsControllerTest, ResultsAfterDisposalAreDropped)
{
    FontsController c(makeLibrary(), scanFontsInWorker);
    QSignalSpy spy(&c, &FontsController::changed);
    c.refresh();
    // Counts what refresh published before disposal.
    const int published = spy.count();
    c.dispose();
    // Lets queued events run once after dispose().
    QTest::qWait(0);
    // Both passes may still finish on their threads; nothing more is published.
    EXPECT_FALSE(waitUntil([&] { return spy.count() > published; }, std::chrono::seconds(3)));
}
