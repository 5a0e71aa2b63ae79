// The export service's save dialog in the program: the toolkit's dialog, answered
// the way a user would, through the service's pickDestination.
#include "features/export/export_save_dialog.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

#include <gtest/gtest.h>

namespace lirenna {
namespace {

// Polls the top-level widgets until a visible one has the name and casts to T; within one pass a
// later match overwrites an earlier one.
template <typename T>
T* waitForVisible(const QString& name)
{
    T* found = nullptr;
    test::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == name && w->isVisible()) {
                found = qobject_cast<T*>(w);
            }
        }
        return found != nullptr;
    });
    return found;
}

// The save dialog the service opens, found by its object name.
QFileDialog* openSaveDialog()
{
    return waitForVisible<QFileDialog>(QStringLiteral("export-save-dialog"));
}

// Types text into the dialog's name field, as it stands, and presses Save.
void typeAndSave(QFileDialog* dialog, const QString& typed)
{
    // fileNameEdit is the name field of Qt's widget-based file dialog; setting its text directly
    // keeps the name exactly as typed, bypassing selectFile.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(typed);
    // accept is invoked as a slot, as if Save were pressed, so the dialog reads the name field
    // itself.
    QMetaObject::invokeMethod(dialog, "accept");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT_TRUE here only leaves this helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(QtExportSaveDialog, AnswersThroughTheServiceWithoutBlocking)
{
    // A fresh Scope with the real export services, so pickDestination shows the toolkit's dialog.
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
    // "holiday" gets the container's .mkv added; "holiday.MKV" is kept as typed, so the extension
    // check ignores case.
    const Case cases[] = {
        {"a name without extension gets the container's", QDir(dir).filePath(QStringLiteral("holiday")),
         QDir(dir).filePath(QStringLiteral("holiday.mkv"))},
        {"a name with the container's extension is kept", QDir(dir).filePath(QStringLiteral("holiday.MKV")),
         QDir(dir).filePath(QStringLiteral("holiday.MKV"))},
        {"cancel gives nothing", QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        // Stays empty until the callback runs; this is how the test tells a call that returns at
        // once from one that blocks.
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
            // selectFile and then accept answer the dialog as a user would.
            dialog->selectFile(c.typed);
            QMetaObject::invokeMethod(dialog, "accept");
        }
        ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); })) << c.what;
        ASSERT_TRUE(answer->ok()) << c.what;
        const auto& chosen = answer->value();
        // A cancel is a successful outcome with no destination, not an error.
        EXPECT_EQ(chosen ? std::optional<QString>(chosen->path) : std::nullopt, c.expected) << c.what;
    }
}

TEST(QtExportSaveDialog, TheTypedNameIsTheNameChosenWithTheContainersExtension)
{
    Scope scope;
    installExportServices(scope);
    auto service = scope.read(videoExportServiceProvider);
    const QString dir = QDir(test::tempDir()).filePath(QStringLiteral("export-names"));
    QDir().mkpath(dir);

    // Every character the file system allows is part of the name: quotes (which the
    // toolkit's dialog reads as separators of several names), colons, shell syntax,
    // a leading dash, backslashes, non-Latin text.
    const std::vector<std::pair<QString, QString>> cases{
        {R"(my "best" cut)", R"(my "best" cut.mp4)"},
        {R"("quoted.mp4")", R"("quoted.mp4".mp4)"},
        {R"(a: b, [c] 'd'.mp4)", R"(a: b, [c] 'd'.mp4)"},
        {"$(touch pwned) `x` ;|&", "$(touch pwned) `x` ;|&.mp4"},
        {"-y -i", "-y -i.mp4"},
        {R"(back\slash%d)", R"(back\slash%d.mp4)"},
        {QStringLiteral("字幕 ñandú العربية"), QStringLiteral("字幕 ñandú العربية.mp4")},
        {"cut.v2", "cut.v2.mp4"},
        {"Loud.MP4", "Loud.MP4"},
    };
    // Each typed name must come back as one path in dir: quotes do not split it into several
    // names, and .mp4 is added unless the name already ends in it, in any case. "cut.v2" becomes
    // "cut.v2.mp4" because another extension does not count, and "\"quoted.mp4\"" ends in a quote,
    // so .mp4 is added after it.
    for (const auto& [typed, written] : cases) {
        SCOPED_TRACE(typed.toStdString());
        std::optional<Outcome<std::optional<ExportDestination>>> answer;
        service->pickDestination(ExportContainer::mp4, QStringLiteral("Save video"), QStringLiteral("clip.mp4"),
                                 [&](Outcome<std::optional<ExportDestination>> o) { answer = std::move(o); });
        QFileDialog* dialog = openSaveDialog();
        ASSERT_NE(dialog, nullptr);
        // The directory is set before typing so the bare name is resolved inside it.
        dialog->setDirectory(dir);
        typeAndSave(dialog, typed);
        ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
        ASSERT_TRUE(answer->ok());
        ASSERT_TRUE(answer->value().has_value());
        EXPECT_EQ(answer->value()->path, QDir(dir).filePath(written));
    }
}

TEST(QtExportSaveDialog, AsksAboutTheFileWithTheExtensionBeforeReplacingIt)
{
    Scope scope;
    installExportServices(scope);
    auto service = scope.read(videoExportServiceProvider);
    const QString dir = QDir(test::tempDir()).filePath(QStringLiteral("export-replace"));
    QDir().mkpath(dir);
    // The file at stake once .mp4 is added to the typed name.
    const QString precious = QDir(dir).filePath(QStringLiteral("precious.mp4"));
    writeFile(precious, "the only copy");
    // A file named as typed, without the extension, is not the one at stake.
    writeFile(QDir(dir).filePath(QStringLiteral("precious")), "another file");

    // Runs once answering No, then once answering Yes, against the same existing file.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "keep");
        std::optional<Outcome<std::optional<ExportDestination>>> answer;
        service->pickDestination(ExportContainer::mp4, QStringLiteral("Save video"), QStringLiteral("clip.mp4"),
                                 [&](Outcome<std::optional<ExportDestination>> o) { answer = std::move(o); });
        QFileDialog* dialog = openSaveDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(dir);
        typeAndSave(dialog, QStringLiteral("precious"));
        QPointer<QMessageBox> box = waitForVisible<QMessageBox>(QStringLiteral("export-replace-confirm"));
        ASSERT_NE(box, nullptr);
        // The question names the file with the extension added, not the name as typed.
        EXPECT_TRUE(box->text().contains(QStringLiteral("precious.mp4")));
        box->findChild<QAbstractButton*>(replace ? QStringLiteral("export-replace-yes")
                                                 : QStringLiteral("export-replace-no"))
            ->click();
        if (replace) {
            ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
            ASSERT_TRUE(answer->value().has_value());
            EXPECT_EQ(answer->value()->path, precious);
        } else {
            // "No" goes back to the dialog, which still waits for a name.
            ASSERT_TRUE(test::waitUntil([&] { return !box || !box->isVisible(); }));
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_FALSE(answer.has_value());
            dialog->reject();
            ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
            EXPECT_FALSE(answer->value().has_value());
        }
    }
}

} // namespace
} // namespace lirenna
