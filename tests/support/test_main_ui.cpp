// Test entry for widget tests: the program's own application object (offscreen
// platform under CTest).
#include "isolated_environment.h"

#include "lirenna_app.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    lirenna::test::isolateUserFolders();
    // Listing the tests (CTest's discovery) needs no display.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--gtest_list_tests") == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    QStandardPaths::setTestModeEnabled(true);
    lirenna::Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
