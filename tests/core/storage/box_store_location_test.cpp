/*
 * Tests where BoxStore keeps its box files. init sets the folder. adoptBoxesFrom moves the boxes
 * of an earlier folder into the current one, but only while the current folder has none. An empty
 * folder name selects the program's data folder. Each test works in fresh folders under the test
 * temp folder, so runs do not see each other's boxes.
 */
#include "storage/box_store.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

#include <gtest/gtest.h>

using namespace lirenna;

namespace {

QString freshFolder()
{
    // A new random name each call; the folder itself is not created here.
    return QDir(test::tempDir()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

} // namespace

TEST(BoxStoreLocation, BoxesOfAnEarlierVersionMoveOnceWithTheirContent)
{
    const QString documents = freshFolder();
    const QString data = freshFolder();
    // Boxes are first written in the old folder. The block closes them before init switches
    // folders.
    BoxStore::init(documents);
    {
        auto box = BoxStore::open(QStringLiteral("lirenna_backup"));
        box->put(QStringLiteral("document_ass"), QStringLiteral("old session"));
        auto fonts = BoxStore::open(QStringLiteral("lirenna_fonts"));
        fonts->put(QStringLiteral("imported"), QStringLiteral("[]"));
    }
    BoxStore::init(data);
    // Both boxes move with their content. Afterwards no lirenna_* file is left in the old folder,
    // and each box is a <name>.sqlite file in the new one.
    EXPECT_EQ(BoxStore::adoptBoxesFrom(documents).size(), 2);
    auto moved = BoxStore::open(QStringLiteral("lirenna_backup"));
    EXPECT_EQ(moved->get(QStringLiteral("document_ass")), QStringLiteral("old session"));
    EXPECT_TRUE(QDir(documents).entryList({QStringLiteral("lirenna_*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(QFile::exists(QDir(data).filePath(QStringLiteral("lirenna_fonts.sqlite"))));

    // Once the data folder has boxes, older ones are left where they are.
    BoxStore::init(documents);
    BoxStore::open(QStringLiteral("lirenna_backup"))->put(QStringLiteral("document_ass"), QStringLiteral("stray"));
    BoxStore::init(data);
    EXPECT_TRUE(BoxStore::adoptBoxesFrom(documents).isEmpty());
    EXPECT_EQ(BoxStore::open(QStringLiteral("lirenna_backup"))->get(QStringLiteral("document_ass")),
              QStringLiteral("old session"));
}

TEST(BoxStoreLocation, TheDefaultFolderIsTheProgramsDataFolder)
{
    // An empty string means the default folder, which must be app data and not Documents.
    BoxStore::init(QString());
    EXPECT_EQ(BoxStore::directory(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    EXPECT_NE(BoxStore::directory(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}
