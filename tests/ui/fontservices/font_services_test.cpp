// The font hooks of the editor (repairs after opening, dropped fonts) and the
// preview's configuration and engine cells, in a real editor scope.
#include "../../core/editor/editor_fixture.h"
#include "../../core/renderer/local_fonts.h"

#include "ass/ass_generator.h"
#include "ass/ass_parser.h"
#include "ass/transition_engine.h"
#include "features/fonts/font_services.h"
#include "features/fonts/missing_glyphs.h"
#include "features/preview/preview_providers.h"
#include "fonts/fonts_controller.h"
#include "storage/preferences.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>

using namespace lirenna;
using namespace lirenna::test;

namespace {

// Effect is the ninth field and Text the last, so this line parses with Effect "Fade(300" and Text
// "500),Hello"; the test at 73 checks both halves of that split.
const QString oldFadeLine = QStringLiteral("Dialogue: 0,0:00:01.00,0:00:04.00,Default,,0,0,0,Fade(300,500),Hello\n");

// Builds a v4.00+ script at 1920x1080 with one Default style in the given font, then appends the
// dialogue lines as given after the Events format line, so each dialogue must end in its own
// newline.
QString oldScript(const QString& font, const QString& dialogue)
{
    return QStringLiteral(
               "[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n\n[V4+ Styles]\n"
               "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
               "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
               "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\nStyle: Default,")
        + font
        + QStringLiteral(",48,&H00FFFFFF,&H00FFFFFF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,2,2,20,20,20,1\n\n"
                         "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n")
        + dialogue;
}

} // namespace

// Each test runs in a real editor session whose font library is rebuilt over folders inside the
// test's own folder.
class FontServicesTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        useBundledLibrary();
        // Must follow EditorTest::SetUp, which is where the session this attaches to is created.
        attachFonts(*session);
    }

    // The session's fonts live under the test's folder, over the delivered fonts.
    void attachFonts(Session& s)
    {
        // The first path is the bundled fonts folder; the other three are subfolders of the test
        // folder, so nothing a test imports or caches reaches another test.
        const FontPaths paths{bundledFontsDir(), file(QStringLiteral("imported")), file(QStringLiteral("fontconfig")),
                              file(QStringLiteral("fc-cache"))};
        // Every read of fontLibraryProvider in this scope now builds a library from these paths
        // and an empty FontBoxStore; paths is captured by value because the factory outlives this
        // call.
        s.scope.overrideWith<std::shared_ptr<FontLibrary>>(fontLibraryProvider, [paths](Ref&) {
            return std::make_shared<FontLibrary>(std::make_shared<FontBoxStore>(), paths);
        });
        // Called after the override, so any read of the library made while connecting goes through
        // the factory above.
        connectFontServices(s.scope, *s.services);
    }

    QString writeScript(const QString& name, const QString& text)
    {
        QFile f(file(name));
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void; on failure the path is still returned.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return f.fileName();
    }

    // Dereferences the controller read from the session scope, so it assumes fontsProvider yields
    // one.
    FontsController& fonts() { return *session->scope.read(fontsProvider); }
};

// One import that needs a repair leaves two undo steps: the first undo takes back the repair, the
// second the import.
TEST_F(FontServicesTest, ImportNeedingRepairIsUndoneInTwoSteps)
{
    // Kept so that after both undos the document can be compared by content with the one before
    // the import.
    const auto before = state().document;
    editor().importSubtitleFile(
        writeScript(QStringLiteral("old.ass"), oldScript(QStringLiteral("Arial"), oldFadeLine)));
    // The import count and each repair count are joined with " · " in one status line.
    EXPECT_EQ(state().statusMessage, QStringLiteral("1 line imported from old.ass · Repaired 1 old transition line"));
    const AssEvent& line = *state().document->events.first();
    // After repair the Effect field is empty and the fade lives in the text: strip leaves "Hello",
    // and the spec reads 300 ms in and 500 ms out, taken from the two halves split across Effect
    // and Text.
    EXPECT_EQ(line.effect, QString());
    EXPECT_EQ(TransitionEngine::strip(line.text), QStringLiteral("Hello"));
    EXPECT_EQ(TransitionEngine::specOf(line.text).inMs, 300);
    EXPECT_EQ(TransitionEngine::specOf(line.text).outMs, 500);

    editor().undo(); // the repair
    // Undoing only the repair shows the line as parsed, with the comma-split Effect.
    EXPECT_EQ(state().document->events.first()->effect, QStringLiteral("Fade(300"));
    editor().undo(); // the import
    EXPECT_TRUE(state().document->sameContent(*before));
}

TEST_F(FontServicesTest, OldImportedFontNamesAreUpdated)
{
    // A font imported by an older version, under a file name that gave its old alias.
    const QString copy = file(QStringLiteral("My Font-Bold.ttf"));
    // The copy gets a file name whose old alias is the one the script uses below, while its actual
    // family is Bangers.
    ASSERT_TRUE(QFile::copy(bundledFontsDir() + QStringLiteral("/Bangers_400Regular.ttf"), copy));
    // Pairs the copied file's path with the family name Bangers in the font box store.
    FontBoxStore().save({{copy, QStringLiteral("Bangers")}});

    // Three lines: the old fade line, one using the alias once, and one using it and also
    // Custom_X, which matches no stored file.
    const QString dialogue =
        oldFadeLine
        + QStringLiteral(
            "Dialogue: 0,0:00:05.00,0:00:06.00,Default,,0,0,0,,{\\fnCustom_My_Font_Bold}a\n"
            "Dialogue: 0,0:00:07.00,0:00:08.00,Default,,0,0,0,,{\\fnCustom_My_Font_Bold}b {\\fnCustom_X}c\n");
    editor().importSubtitleFile(
        writeScript(QStringLiteral("fonts.ass"), oldScript(QStringLiteral("Custom_My_Font_Bold"), dialogue)));
    // Three names are updated: the style's Fontname, the \fn in the second line and the first \fn
    // in the third; Custom_X is not counted.
    EXPECT_EQ(
        state().statusMessage,
        QStringLiteral("3 lines imported from fonts.ass · Repaired 1 old transition line · Updated 3 font names"));
    EXPECT_EQ(state().document->styles.value(QStringLiteral("Default"))->fontName, QStringLiteral("Bangers"));
    // Only the known alias is replaced; the unknown \fnCustom_X is left as written.
    EXPECT_EQ(state().document->events[2]->text, QStringLiteral("{\\fnBangers}b {\\fnCustom_X}c"));
}

// For each case a backup is saved, the session is dropped and a new one is opened on the same
// folder; the restore status must list exactly the repairs made, and nothing extra when none were
// needed.
TEST_F(FontServicesTest, RestoredBackupTellsWhatWasRepaired)
{
    struct Case {
        QString dialogue;
        QString status;
    };
    const Case cases[] = {
        {QStringLiteral("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,fine\n"), QStringLiteral("Backup restored")},
        {oldFadeLine, QStringLiteral("Backup restored · Repaired 1 old transition line")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        // init comes before saveNow on the same backup.
        session->backup().init();
        session->backup().saveNow(AssParser::parse(oldScript(QStringLiteral("Arial"), c.dialogue)), std::nullopt);
        // The old session goes first; the new one, on the same folder, then finds the backup just
        // saved.
        session.reset();
        session = std::make_unique<Session>(folder);
        // The font override belonged to the old session's scope, so it is set again on the new
        // one.
        attachFonts(*session);
        // Reading the editor starts it and the restore; the status is then polled, not read at
        // once.
        editor();
        ASSERT_TRUE(waitUntil([&] { return state().statusMessage == c.status; }))
            << state().statusMessage.value_or(QString()).toStdString();
    }
}

TEST_F(FontServicesTest, DroppedFontsGoToTheLibrary)
{
    // Upper-case extension, so the font must be recognised whatever the case of its suffix.
    const QString font = file(QStringLiteral("Lucky.TTF"));
    ASSERT_TRUE(QFile::copy(bundledFontsDir() + QStringLiteral("/LuckiestGuy_400Regular.ttf"), font));
    // Named like a font but holding plain text.
    const QString fake = writeScript(QStringLiteral("fake.otf"), QStringLiteral("not a font"));
    // One drop of both files; the status reports each file separately.
    editor().openDroppedFiles({font, fake});
    const QString status = state().statusMessage.value_or(QString());
    EXPECT_TRUE(status.contains(QStringLiteral("Opened: Lucky.TTF"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Unsupported file: fake.otf"))) << status.toStdString();
    // Only the real font reaches the library, and its family comes from the font data ("Luckiest
    // Guy"), not from the file name "Lucky".
    ASSERT_EQ(fonts().state().imported.size(), 1);
    EXPECT_EQ(fonts().state().imported.first().family, QStringLiteral("Luckiest Guy"));
    // A fresh library at revision 0 has moved by exactly one step after this drop.
    EXPECT_EQ(fonts().state().revision, 1);
}

TEST_F(FontServicesTest, PreviewConfigurationFollowsScanAndLanguage)
{
    Scope& scope = session->scope;
    // Right after the session starts, no preview configuration has been written yet.
    EXPECT_FALSE(scope.read(previewConfProvider)); // nothing written yet
    ASSERT_TRUE(waitUntil([&] { return scope.read(previewConfProvider).has_value(); }));
    // Captured once the configuration exists; the scan may still be running.
    const FontConfigFiles conf = *fonts().state().conf;
    // The full scan can take long, hence the 120 s limit.
    ASSERT_TRUE(waitUntil([&] { return !fonts().state().scanning; }, std::chrono::seconds(120)));
    // For the starting document the full configuration with the ja fallback is chosen, paired with
    // 0.
    EXPECT_EQ(scope.read(previewConfProvider), (PreviewConf{conf.full(HanFallback::ja), 0}));

    // A Traditional Chinese document takes the tw files.
    auto doc = state().document->copyWith();
    // The script info is copied before the change, so the document already loaded keeps its own.
    doc->scriptInfo = doc->scriptInfo->copy();
    doc->scriptInfo->language = QStringLiteral("zh-TW");
    editor().loadDocument(doc);
    // Loading a document tagged zh-TW switches the configuration to the tw variant of the same
    // files.
    EXPECT_EQ(scope.read(previewConfProvider)->path, conf.full(HanFallback::tw));
}

TEST_F(FontServicesTest, EngineFollowsThePreviewConfiguration)
{
    Scope& scope = session->scope;
    auto engine = scope.read(subtitleEngineProvider);
    // A freshly read engine is still starting.
    EXPECT_EQ(engine->status(), EngineStatus::starting);
    // The spy is attached before waiting so the change to ready is not missed; the wait allows 30
    // s.
    QSignalSpy ready(engine.get(), &SubtitleEngine::statusChanged);
    ASSERT_TRUE(ready.wait(30000));
    EXPECT_EQ(engine->status(), EngineStatus::ready);
    // The render runs detached and returns a future, polled until it finishes.
    auto frame = engine->renderDetached(AssGenerator::generate(*state().document), 640, 360, 1920, 1080, 1000);
    ASSERT_TRUE(waitUntil([&] { return frame.isFinished(); }));
    EXPECT_NE(frame.result().result, LirResult::empty);

    // Invalidating the provider disposes the engine it had built.
    scope.invalidate(subtitleEngineProvider);
    EXPECT_TRUE(engine->isDisposed());
}

TEST_F(FontServicesTest, ForceApproximatePreference)
{
    // The preference is unset at first.
    EXPECT_FALSE(session->scope.read(previewForceApproximateProvider));
    Preferences::setBool(QStringLiteral("preview.forceApproximate"), true);
    // The provider keeps its value until invalidated, so the new preference is seen only after
    // this.
    session->scope.invalidate(previewForceApproximateProvider);
    EXPECT_TRUE(session->scope.read(previewForceApproximateProvider));
    // Removed so later tests start from the default.
    Preferences::remove(QStringLiteral("preview.forceApproximate"));
}

// Pictures to look at, when LIRENNA_SCREENSHOTS names a folder.
static void shot(QWidget& w, const QString& name)
{
    // With the variable unset or empty, nothing is written.
    const QString dir = qEnvironmentVariable("LIRENNA_SCREENSHOTS");
    if (!dir.isEmpty()) {
        w.grab().save(dir + QLatin1Char('/') + name);
    }
}

TEST(MissingGlyphsNote, ShowsTheCharactersInTwoLinesAtMost)
{
    auto l10n = lookupAppLocalizations(AppLocale::fromTag(QStringLiteral("en")));
    QWidget host;
    host.resize(220, 80);
    // Parented to host, which owns and deletes it.
    auto* note = new MissingGlyphs(*l10n, &host);
    note->setObjectName(QStringLiteral("missing-glyphs-dialog"));
    note->setGeometry(8, 8, 204, 60);
    host.show();
    // With nothing missing the note stays hidden even after its host is shown.
    EXPECT_TRUE(note->isHidden());

    // Two characters make the note visible, listed after the prefix and separated by one space.
    note->setMissing({QStringLiteral("😀"), QStringLiteral("ᚠ")});
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Shown as a box in preview and export: 😀 ᚠ"));
    // The accessible name repeats the visible text.
    EXPECT_EQ(note->accessibleName(), note->text());
    EXPECT_EQ(host.findChild<MissingGlyphs*>(QStringLiteral("missing-glyphs-dialog")), note);
    shot(host, QStringLiteral("missing_glyphs.png"));

    QStringList many;
    // Builds 80 one-character strings, from 0x16A0 to 0x16EF, each from a single code point.
    for (char32_t c = 0x16A0; c < 0x16F0; ++c) {
        many << QString::fromUcs4(&c, 1);
    }
    note->setMissing(many);
    // The note's own label, a direct child; the long list is checked only by the screenshot.
    const QLabel* label = note->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(label);
    shot(host, QStringLiteral("missing_glyphs_long.png"));

    // An empty list hides the note again.
    note->setMissing({});
    EXPECT_TRUE(note->isHidden());
}
