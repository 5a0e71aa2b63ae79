/*
 * Tests BoxStore boxes, stored as <name>.sqlite files in the folder given to init, and Preferences
 * values looked up by exact key. Before each box test, the fixture makes a folder named after the
 * test under the test temp folder and points BoxStore at it, so tests never share box files.
 */
#include "storage/box_store.h"
#include "storage/preferences.h"

#include "test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace lirenna;

namespace {

struct BoxStoreTest : ::testing::Test {
    void SetUp() override
    {
        // The test name keeps each fixture test in its own folder; mkpath creates it before init.
        dir = QDir(test::tempDir())
                  .filePath(QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        QDir().mkpath(dir);
        BoxStore::init(dir);
    }
    QString dir;
};

} // namespace

TEST_F(BoxStoreTest, StoresAndReopens)
{
    {
        auto box = BoxStore::open(QStringLiteral("lirenna_test"));
        EXPECT_FALSE(box->get(QStringLiteral("missing")).has_value());
        // putAll writes both values and the later put replaces video_path. Non-ASCII text and
        // values with quotes and semicolons must come back exactly.
        box->putAll({{QStringLiteral("document_ass"), QStringLiteral("[Script Info]\nTitle: ü ✓ 字幕")},
                     {QStringLiteral("video_path"), QStringLiteral("/tmp/a'b;DROP TABLE entries;--.mp4")}});
        box->put(QStringLiteral("video_path"), QStringLiteral("/tmp/b.mp4"));
    }
    // By now the first box is closed, and its file must be on disk under the box name.
    EXPECT_TRUE(QFile::exists(QDir(dir).filePath(QStringLiteral("lirenna_test.sqlite"))));
    auto box = BoxStore::open(QStringLiteral("lirenna_test"));
    EXPECT_EQ(box->get(QStringLiteral("document_ass")), QStringLiteral("[Script Info]\nTitle: ü ✓ 字幕"));
    EXPECT_EQ(box->get(QStringLiteral("video_path")), QStringLiteral("/tmp/b.mp4"));
    box->remove(QStringLiteral("video_path"));
    // After the remove, only document_ass is left.
    EXPECT_EQ(box->entries().size(), 1);
}

TEST_F(BoxStoreTest, GarbageFileIsReportedAndCanBeRecreated)
{
    // pathOf gives the file a box of that name uses, here filled with 8192 bytes that are no
    // database.
    QFile f(BoxStore::pathOf(QStringLiteral("damaged")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, '\x5a'));
    f.close();
    // Opening the unreadable file throws. deleteBox then clears the name, so a fresh box with the
    // same name opens and works.
    EXPECT_THROW(BoxStore::open(QStringLiteral("damaged")), BoxError);
    BoxStore::deleteBox(QStringLiteral("damaged"));
    auto box = BoxStore::open(QStringLiteral("damaged"));
    box->put(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(box->get(QStringLiteral("k")), QStringLiteral("v"));
}

TEST(Preferences, KeepValuesByExactKey)
{
    EXPECT_FALSE(Preferences::getString(QStringLiteral("appLocale")).has_value());
    // Dotted keys are plain strings, with no sections. remove makes getString empty again.
    Preferences::setString(QStringLiteral("appLocale"), QStringLiteral("es-419"));
    Preferences::setBool(QStringLiteral("editDialog.hideTags"), false);
    EXPECT_EQ(Preferences::getString(QStringLiteral("appLocale")), QStringLiteral("es-419"));
    EXPECT_EQ(Preferences::getBool(QStringLiteral("editDialog.hideTags")), false);
    Preferences::remove(QStringLiteral("appLocale"));
    EXPECT_FALSE(Preferences::getString(QStringLiteral("appLocale")).has_value());
}
