// The delivered fonts: where they are, their manifest and their licences.
#include "fonts/bundled_font_manifest.h"
#include "fonts/bundled_fonts_locator.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace lirenna;
using namespace lirenna::test;

TEST(BundledFontsLocator, FontsLiveUnderDataBesideTheExecutable)
{
    EXPECT_EQ(bundledAssetDir(QStringLiteral("/opt/lirenna/lirenna")),
              QStringLiteral("/opt/lirenna/data/assets/subtitle_fonts"));
    EXPECT_EQ(bundledAssetDir(QStringLiteral("/opt/./lirenna/bin/../lirenna")),
              QStringLiteral("/opt/lirenna/data/assets/subtitle_fonts"));
    EXPECT_EQ(bundledAssetRoot(QStringLiteral("/opt/lirenna/lirenna")), QStringLiteral("/opt/lirenna/data"));
}

TEST(BundledFontManifest, ReadsTheDeliveredManifest)
{
    const QString root = bundleDir() + QStringLiteral("/data");
    const BundledFontManifest manifest = BundledFontManifest::load(root);
    QStringList families;
    for (const BundledFontFamily& f : manifest.families) {
        families << f.family;
        EXPECT_FALSE(f.license.isEmpty());
        EXPECT_TRUE(QFile::exists(root + QStringLiteral("/assets/subtitle_fonts/") + f.licenseFile));
        EXPECT_FALSE(f.files.isEmpty());
        for (const BundledFontFile& file : f.files) {
            EXPECT_TRUE(QFile::exists(root + QStringLiteral("/assets/subtitle_fonts/") + file.file))
                << file.file.toStdString();
        }
    }
    for (const char* name :
         {"Arimo", "Tinos", "Cousine", "Bangers", "Luckiest Guy", "Noto Sans JP", "Noto Sans SC", "Noto Sans TC",
          "Noto Sans KR", "Noto Sans Arabic", "Noto Sans Devanagari", "Noto Sans Thai"}) {
        EXPECT_TRUE(families.contains(QString::fromLatin1(name))) << name;
    }

    const QList<BundledFontLicense> licenses = loadBundledFontLicenses(root);
    ASSERT_EQ(licenses.size(), manifest.families.size());
    EXPECT_EQ(licenses.first().description,
              manifest.families.first().family + QStringLiteral(" (") + manifest.families.first().license
                  + QStringLiteral(")"));
    for (const BundledFontLicense& l : licenses) {
        EXPECT_GT(l.text.size(), 500) << l.description.toStdString();
    }
}

TEST(BundledFontManifest, KeepsFamiliesInOrderAndChecksEveryMember)
{
    const QByteArray good = R"({"source":"s","families":[
        {"family":"B","group":"g","license":"OFL-1.1","licenseFile":"B.txt","scripts":["latin"],
         "files":[{"file":"B-1.ttf","weight":400,"bytes":10,"sha256":"x"},{"file":"B-2.ttf","weight":700,"bytes":1,"sha256":"y"}]},
        {"family":"A","group":"g","license":"Apache-2.0","licenseFile":"A.txt","scripts":[],"files":[]}]})";
    const BundledFontManifest m = BundledFontManifest::parse(good);
    ASSERT_EQ(m.families.size(), 2);
    EXPECT_EQ(m.families[0].family, QStringLiteral("B"));
    EXPECT_EQ(m.families[0].licenseFile, QStringLiteral("B.txt"));
    EXPECT_EQ(m.families[0].files.size(), 2);
    EXPECT_EQ(m.families[0].files[1].file, QStringLiteral("B-2.ttf"));
    EXPECT_EQ(m.families[1].license, QStringLiteral("Apache-2.0"));

    const struct {
        const char* from;
        const char* to;
    } breakages[] = {
        {R"("source":"s",)", ""}, // source missing
        {R"("group":"g",)", R"("group":1,)"}, // checked-only member of the wrong type
        {R"("scripts":["latin"])", R"("scripts":"latin")"},
        {R"("scripts":["latin"])", R"("scripts":[1])"},
        {R"("weight":400)", R"("weight":"400")"},
        {R"("bytes":10)", R"("bytes":10.5)"},
        {R"("sha256":"x")", R"("sha":"x")"},
        {R"("file":"B-1.ttf")", R"("file":"../B-1.ttf")"}, // not a file name inside the fonts folder
        {R"("licenseFile":"B.txt")", R"("licenseFile":"/etc/passwd")"},
        {R"("family":"B")", R"("family":null)"},
        {R"("files":[{)", R"("files":[7,{)"},
    };
    for (const auto& b : breakages) {
        QByteArray bad = good;
        ASSERT_TRUE(bad.contains(b.from)) << b.from;
        bad.replace(bad.indexOf(b.from), qstrlen(b.from), b.to);
        EXPECT_THROW(BundledFontManifest::parse(bad), BundledFontManifestError) << b.to;
    }
    for (const char* text : {"", "[]", "{", "null", R"({"source":"s","families":{}})"}) {
        EXPECT_THROW(BundledFontManifest::parse(text), BundledFontManifestError) << text;
    }
    EXPECT_THROW(BundledFontManifest::load(tempDir() + QStringLiteral("/nowhere")), BundledFontManifestError);
}
