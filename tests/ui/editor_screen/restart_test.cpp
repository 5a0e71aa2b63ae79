// Edits made in one run of the program come back in the next: two real processes
// over one real box store.
#include "editor/editor_controller.h"
#include "features/main_window/editor_screen_parts.h"
#include "fonts/font_scan.h"
#include "lirenna_app.h"
#include "state/scope.h"
#include "storage/box_store.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdio>

using namespace lirenna;

namespace {

// Checks that edits survive a restart by running this same test binary twice as child processes,
// with the step name and the box folder passed through two environment variables. The parent test,
// EditsComeBackAfterTheProgramRestarts, runs an edit step and then a check step over one fresh
// folder. The edit step replaces the document with two lines of known text and closes the window.
// The check step starts a new app over that folder and prints the line texts and the status
// message to stdout, where the parent searches for them. ChildStep skips itself when the step
// variable is unset, so a normal run executes only the parent.
const char* const kStepVariable = "LIRENNA_RESTART_STEP";
const char* const kFolderVariable = "LIRENNA_RESTART_BOXES";

// Runs one step of the session in a child process and returns what it printed.
QByteArray runStep(const QString& step, const QString& folder)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kStepVariable), step);
    env.insert(QString::fromLatin1(kFolderVariable), folder);
    child.setProcessEnvironment(env);
    // The child reruns this executable filtered to ChildStep alone, so only that test sees the
    // environment set above.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=Restart.ChildStep")});
    EXPECT_TRUE(child.waitForFinished(60000));
    // The child's stderr is printed on failure. These are EXPECTs, so a slow or failing child
    // still returns whatever it wrote.
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
    return child.readAllStandardOutput();
}

} // namespace

TEST(Restart, ChildStep)
{
    const QString step = qEnvironmentVariable(kStepVariable);
    // An ordinary run has no step variable, so this test does nothing there.
    if (step.isEmpty()) {
        GTEST_SKIP() << "runs only as a child of the restart test";
    }
    // Points the box store at the parent's folder, so both child processes read and write one
    // store.
    BoxStore::init(qEnvironmentVariable(kFolderVariable));
    Scope scope;
    // This scanner never calls back, so no font scan runs in the child.
    scope.overrideWith<FontScanner>(fontScannerProvider, [](Ref&) -> FontScanner {
        return [](const QString&, QObject*, std::function<void(FontScanResult)>, std::function<void(QString)>) {};
    });
    // The store answers that the introduction was already seen, and marking it seen does nothing.
    scope.overrideWith<OnboardingStore>(onboardingStoreProvider, [](Ref&) {
        return OnboardingStore{[] { return std::optional<bool>(true); }, [] {}};
    });
    auto window = std::make_unique<LirennaApp>(scope);
    window->show();
    auto controller = scope.read(editorControllerProvider);
    // Twenty passes give work queued during startup a chance to run before the step reads the
    // controller's state.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
    if (step == QLatin1String("edit")) {
        controller->clearAll();
        controller->addSubtitle();
        controller->addSubtitle();
        const auto& events = controller->state().document->events;
        controller->updateEvent(events.at(0)->id, events.at(0)->copyWith({.text = QStringLiteral("kept one")}));
        controller->updateEvent(events.at(1)->id, events.at(1)->copyWith({.text = QStringLiteral("kept two")}));
        // Closed at once, well inside the backup's delay: the close itself saves.
        window->close();
    } else {
        QStringList texts;
        for (const auto& e : controller->state().document->events) {
            texts << e->text;
        }
        // Texts are joined with '|', so two lines print as "kept one|kept two". A missing status
        // prints as empty.
        std::printf("texts: %s\nstatus: %s\n", qPrintable(texts.join(QLatin1Char('|'))),
                    qPrintable(controller->state().statusMessage.value_or(QString())));
        window->close();
    }
    window.reset();
    // stdout goes to a pipe here, so it is flushed explicitly before the process ends.
    std::fflush(stdout);
}

TEST(Restart, EditsComeBackAfterTheProgramRestarts)
{
    // A new UUID-named folder per run keeps boxes from earlier runs out of the check.
    const QString folder = QDir(test::tempDir()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    runStep(QStringLiteral("edit"), folder);
    const QByteArray out = runStep(QStringLiteral("check"), folder);
    EXPECT_TRUE(out.contains("texts: kept one|kept two\n")) << out.constData();
    // The check step must report that a backup was restored, not just show the texts.
    EXPECT_TRUE(out.contains("status: Backup restored")) << out.constData();
}
