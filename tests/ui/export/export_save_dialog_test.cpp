// The export service's save dialog in the program: the toolkit's dialog, answered
// the way a user would, through the service's pickDestination.
#include "features/export/export_save_dialog.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

#include <gtest/gtest.h>

namespace lirenna {
namespace {

QFileDialog* openSaveDialog()
{
    QFileDialog* found = nullptr;
    test::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("export-save-dialog") && w->isVisible()) {
                found = qobject_cast<QFileDialog*>(w);
            }
        }
        return found != nullptr;
    });
    return found;
}

TEST(QtExportSaveDialog, AnswersThroughTheServiceWithoutBlocking)
{
    Scope scope;
    installExportServices(scope);
    auto service = scope.read(videoExportServiceProvider);
    const QString dir = QDir(test::tempDir()).filePath(QStringLiteral("export-dialog"));
    QDir().mkpath(dir);

    struct Case {
        const char* what;
        QString typed; // empty: the user cancels
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"a name without extension gets the container's", QDir(dir).filePath(QStringLiteral("holiday")),
         QDir(dir).filePath(QStringLiteral("holiday.mkv"))},
        {"a name with an extension is kept", QDir(dir).filePath(QStringLiteral("holiday.mov")),
         QDir(dir).filePath(QStringLiteral("holiday.mov"))},
        {"cancel gives nothing", QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<Outcome<std::optional<ExportDestination>>> answer;
        service->pickDestination(ExportContainer::mkv, QStringLiteral("Save video"), QStringLiteral("clip.mkv"),
                                 [&](Outcome<std::optional<ExportDestination>> o) { answer = std::move(o); });
        // The call returned with the dialog still open: nothing answered yet.
        EXPECT_FALSE(answer) << c.what;
        QFileDialog* dialog = openSaveDialog();
        ASSERT_NE(dialog, nullptr) << c.what;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save video"));
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        if (c.typed.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(c.typed);
            QMetaObject::invokeMethod(dialog, "accept");
        }
        ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); })) << c.what;
        ASSERT_TRUE(answer->ok()) << c.what;
        const auto& chosen = answer->value();
        EXPECT_EQ(chosen ? std::optional<QString>(chosen->path) : std::nullopt, c.expected) << c.what;
    }
}

} // namespace
} // namespace lirenna
