/*
 * Covers the font data built from scan results. FontRegistry::fromFaces groups faces into one
 * family per case-insensitive name, merges their script bits and picks a source from each file's
 * folder. It orders families by source, then name, and serves lookups and searches. GlyphCoverage
 * reports which characters of subtitle text fall outside its code point ranges, skipping ASS
 * markup and invisible characters. hanFallbackOf picks the Han fallback from the document
 * language, then the UI language.
 */
#include "fonts/font_registry.h"
#include "fonts/glyph_coverage.h"
#include "fonts/han_fallback_choice.h"

#include <gtest/gtest.h>

using namespace lirenna;

namespace {

// Sets only family, file and the coverage bits; cov defaults to 0 where scripts do not matter.
LirFontFace face(const QString& family, const QString& file, int cov = 0)
{
    LirFontFace f;
    f.family = family;
    f.file = file;
    f.cov = cov;
    return f;
}

// Folder prefixes that decide each face's source: files under these count as bundled or imported,
// and anything else as system.
const QString delivered = QStringLiteral("/app/data/assets/subtitle_fonts");
const QString imported = QStringLiteral("/home/u/.local/share/lirenna/fonts");

// Ten faces covering a case-only duplicate family, one family split across system and imported
// folders, a nameless face and a folder that only shares the delivered prefix. The final true
// marks the registry complete.
FontRegistry sample()
{
    return FontRegistry::fromFaces(
        {
            face(QStringLiteral("Noto Sans JP"), delivered + QStringLiteral("/NotoSansJP.ttf"), 16 | 32),
            face(QStringLiteral("DejaVu Sans"), QStringLiteral("/usr/share/fonts/DejaVuSans.ttf"), 1 | 2 | 4),
            face(QStringLiteral("dejavu sans"), QStringLiteral("/usr/share/fonts/DejaVuSans-Bold.ttf"), 8),
            face(QStringLiteral("My Font"), QStringLiteral("/usr/share/fonts/MyFont.ttf"), 1),
            face(QStringLiteral("My Font"), imported + QStringLiteral("/MyFont-Bold.ttf"), 2),
            face(QStringLiteral(""), QStringLiteral("/usr/share/fonts/nameless.ttf"), 63),
            face(QStringLiteral("arimo"), delivered + QStringLiteral("/Arimo.ttf")),
            face(QStringLiteral("Bangers"), delivered + QStringLiteral("/Bangers.ttf")),
            // Only a folder that merely starts like the delivered one: a system font.
            face(QStringLiteral("Zed"), delivered + QStringLiteral("-old/Zed.ttf")),
            face(QStringLiteral("Aardvark"), QStringLiteral("/usr/share/fonts/Aardvark.ttf")),
        },
        delivered, imported, true);
}

} // namespace

TEST(FontRegistry, GroupsRanksAndOrdersFamilies)
{
    const FontRegistry r = sample();
    QStringList names;
    QList<FontSource> sources;
    for (const FontFamilyInfo& info : r.families) {
        names << info.family;
        sources << info.source;
    }
    // Source order first, then the lower-cased name; families differing only in
    // case are one, spelled as first seen; nameless faces are skipped.
    EXPECT_EQ(names, (QStringList{"My Font", "arimo", "Bangers", "Noto Sans JP", "Aardvark", "DejaVu Sans", "Zed"}));
    // One imported family, then three bundled, then three system. "My Font" has a system face and
    // an imported face and is listed as imported.
    EXPECT_EQ(sources,
              (QList<FontSource>{FontSource::imported, FontSource::bundled, FontSource::bundled, FontSource::bundled,
                                 FontSource::system, FontSource::system, FontSource::system}));
    EXPECT_TRUE(r.complete);
    // Seven keys, one per family; the nameless face adds none.
    EXPECT_EQ(r.byKey.size(), 7);

    // DejaVu's faces carry 1|2|4 and 8, which merge to 15; lookup ignores case.
    EXPECT_EQ(r[QStringLiteral("DEJAVU SANS")]->scriptMask, 1 | 2 | 4 | 8);
    // scripts() expands the bits in bit order: 1 tr, 2 ru, 4 el, 8 ar, and below 16 ja, 32 zh.
    EXPECT_EQ(r[QStringLiteral("dejavu sans")]->scripts(),
              (QList<FontScript>{FontScript::tr, FontScript::ru, FontScript::el, FontScript::ar}));
    // Lookup trims surrounding blanks as well as ignoring case.
    EXPECT_EQ(r[QStringLiteral("  noto sans jp ")]->scripts(), (QList<FontScript>{FontScript::ja, FontScript::zh}));
    EXPECT_EQ(r[QStringLiteral("My Font")]->scriptMask, 3);
    EXPECT_TRUE(r.has(QStringLiteral("BANGERS")));
    // An empty name is never found, even though a nameless face was scanned.
    EXPECT_FALSE(r.has(QStringLiteral("")));
    EXPECT_FALSE(r.has(QStringLiteral("Comic")));
}

TEST(FontRegistry, Search)
{
    const FontRegistry r = sample();
    struct Case {
        const char* query;
        QStringList expected;
    };
    // Blank queries return every family; other queries match a trimmed, case-insensitive substring
    // and keep registry order. "a" finds five families but not "My Font" or "Zed".
    const Case cases[] = {
        {"", {"My Font", "arimo", "Bangers", "Noto Sans JP", "Aardvark", "DejaVu Sans", "Zed"}},
        {"   ", {"My Font", "arimo", "Bangers", "Noto Sans JP", "Aardvark", "DejaVu Sans", "Zed"}},
        {"ARIMO", {"arimo"}},
        {" sans ", {"Noto Sans JP", "DejaVu Sans"}},
        {"a", {"arimo", "Bangers", "Noto Sans JP", "Aardvark", "DejaVu Sans"}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        QStringList got;
        for (const FontFamilyInfo& info : r.search(QString::fromUtf8(c.query))) {
            got << info.family;
        }
        EXPECT_EQ(got, c.expected) << c.query;
    }
    // The empty registry has no families and is not complete.
    EXPECT_TRUE(FontRegistry::empty().families.isEmpty());
    EXPECT_FALSE(FontRegistry::empty().complete);
}

TEST(GlyphCoverage, MissingCodePoints)
{
    // Basic Latin letters and digits, and the CJK block.
    const GlyphCoverage latin{{0x30, 0x39, 0x41, 0x5A, 0x61, 0x7A, 0x4E00, 0x9FFF}};
    // Override blocks and \N are not checked: '{' and '\' lie outside these ranges and would
    // otherwise be reported.
    EXPECT_EQ(latin.missingIn(QStringLiteral("{\\b1}Hello\\Nworld")), QStringList());
    // The \h and \n escapes are skipped the same way.
    EXPECT_EQ(latin.missingIn(QStringLiteral("a\\hb\\nc")), QStringList());
    // ж occurs three times but is reported once.
    EXPECT_EQ(latin.missingIn(QStringLiteral("ж1ж2ж")), QStringList{QStringLiteral("ж")});
    // Blanks and invisible format characters never count, even with nothing drawable.
    const QString invisible = QStringLiteral("\u200D\uFE0F\u00A0\u3000\uFEFF \t\u2028\u202F\u007F\u200B");
    // This covers zero-width joiner, variation selector, several spaces, tab, line separator, DEL
    // and zero-width space.
    EXPECT_EQ(latin.missingIn(invisible), QStringList());
    // Even with no ranges at all, none of these is reported.
    EXPECT_EQ(GlyphCoverage{}.missingIn(invisible), QStringList());
    // A code point outside the BMP is one character; order of first occurrence.
    EXPECT_EQ(latin.missingIn(QStringLiteral("x😀é中😀é")), (QStringList{QStringLiteral("😀"), QStringLiteral("é")}));
    // With no ranges, each character is reported once in first-seen order, and the blank is
    // skipped.
    EXPECT_EQ(GlyphCoverage{}.missingIn(QStringLiteral("ab a")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Range edges.
    for (char32_t c : {U'0', U'9', U'A', U'Z', U'a', U'z', char32_t(0x4E00), char32_t(0x9FFF)}) {
        // Both bounds of each pair are inclusive.
        EXPECT_TRUE(latin.covers(c)) << unsigned(c);
    }
    for (char32_t c : {U'/', U':', U'@', U'[', U'`', U'{', char32_t(0x4DFF), char32_t(0xA000), char32_t(0x10FFFF)}) {
        // One past each bound, the gaps between ranges and the last Unicode code point are all
        // outside.
        EXPECT_FALSE(latin.covers(c)) << unsigned(c);
    }
}

TEST(HanFallback, ChosenFromDocumentAndUiLanguage)
{
    struct Case {
        const char* document;
        const char* ui;
        HanFallback expected;
    };
    // A document naming Chinese decides, and a region (TW, HK, MO) or Hant gives tw. Explicit Hans
    // wins over the HK region, and zh-CN wins over a zh_Hant UI. Plain "zh" defers to the UI's
    // script. A non-Chinese document gives ja whatever the UI. A blank document falls back to the
    // UI, then ja. Case, '-' or '_', and an empty subtag ("zh--mo") do not matter.
    const Case cases[] = {
        {"zh-TW", "en", HanFallback::tw},
        {"zh-Hans-HK", "en", HanFallback::zh},
        {"zh", "zh_Hant", HanFallback::tw},
        {"zh", "en", HanFallback::zh},
        {"ja", "zh_Hant", HanFallback::ja},
        {"", "zh_Hant", HanFallback::tw},
        {"", "en", HanFallback::ja},
        {"ZH_hk", "en", HanFallback::tw},
        {"  ", "", HanFallback::ja},
        {"zh", "zh", HanFallback::zh},
        {"zh-Hant", "zh_Hans", HanFallback::tw},
        {"zh-CN", "zh_Hant", HanFallback::zh},
        {"zh--mo", "en", HanFallback::tw},
        {"en", "zh_Hant", HanFallback::ja},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hanFallbackOf(QString::fromUtf8(c.document), QString::fromUtf8(c.ui)), c.expected)
            << c.document << " / " << c.ui;
    }
}
