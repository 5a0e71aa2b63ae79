// Test entry for core tests: a QCoreApplication so timers, signals and the event
// loop work, with the user's folders redirected to a temporary folder.
#include "isolated_environment.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    lirenna::test::isolateUserFolders();
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Lirenna"));
    app.setApplicationName(QStringLiteral("lirenna"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
