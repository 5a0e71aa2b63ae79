// Test entry for widget tests: a QApplication (offscreen platform under CTest).
#include "isolated_environment.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    lirenna::test::isolateUserFolders();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Lirenna"));
    app.setApplicationName(QStringLiteral("lirenna"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
