// Lirenna: a desktop subtitle editor.
#include "lirenna_app.h"

#include "cli/command_line.h"
#include "common/app_logo.h"
#include "common/theme.h"
#include "editor/editor_controller.h"
#include "features/export/export_save_dialog.h"
#include "features/fonts/font_services.h"
#include "features/fonts/licenses_dialog.h"
#include "features/locale/ui_locale.h"
#include "features/main_window/qt_file_dialogs.h"
#include "state/first_frame.h"
#include "state/scope.h"
#include "storage/box_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

#include <clocale>

namespace {

// The commands that need no window run on the core alone, without a display.
int runWithoutWindow(const lirenna::LaunchRequest& request, int argc, char** argv)
{
    using Mode = lirenna::LaunchRequest::Mode;
    QCoreApplication app(argc, argv);
    // The same data folders as the window: imported fonts are found where it keeps them.
    QCoreApplication::setApplicationName(QStringLiteral("lirenna"));
    QCoreApplication::setOrganizationName(QStringLiteral("Lirenna"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    switch (request.mode) {
    case Mode::help:
        out << lirenna::commandLineHelp();
        return 0;
    case Mode::version:
        out << lirenna::versionReport(QStringLiteral(LIRENNA_VERSION));
        return 0;
    case Mode::convert:
        return lirenna::runConvert(request.arguments, out, err);
    case Mode::burn:
        return lirenna::runBurn(request.arguments, out, err);
    case Mode::window:
        break;
    }
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace lirenna;
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const LaunchRequest request = parseLaunchArguments(arguments);
    if (request.mode != LaunchRequest::Mode::window) {
        return runWithoutWindow(request, argc, argv);
    }
    for (const QString& warning : request.warnings) {
        std::fprintf(stderr, "%s\n", qPrintable(warning));
    }

    // 1. The toolkit first.
    Application app(argc, argv);
    // The desktop entry's name ties the windows to the entry's icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.lirenna.Lirenna"));
    QApplication::setWindowIcon(appIcon());
    // The video player refuses locales whose decimal separator is a comma.
    std::setlocale(LC_NUMERIC, "C");

    // 2. Error handlers before anything else can fail.
    installErrorHandlers();
    // What the first frame does not need (the session restore, the font
    // configuration and scan, the render thread) waits until it is on screen.
    FirstFrame::hold();

    // 3. The UI typeface comes from the delivered assets only, never the network.
    const QString assets = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/assets"));
    AppTheme::loadUiTypeface(assets);
    AppTheme::apply(app);
    loadUiScriptFontsAfterFirstFrame(assets);

    // 4. The delivered fonts' licences, read only when the licences are shown.
    registerBundledFontLicenses();

    // 5. The video back end, loaded when the first video opens: a failure is logged
    //    and the program goes on without a player.
    registerVideoBackend();

    // 6. The key-value box store keeps its files in the program's data folder; an
    //    earlier version kept them in the user's documents, from where they move once.
    BoxStore::init(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    BoxStore::adoptBoxesFrom(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));

    // 7. The root scope and the application object.
    Scope scope;
    // The UI language: the toolkit's own texts, layout direction and fonts follow it.
    bindUiLocale(scope);
    // The editor's file dialogs and the font library's hooks in the editor (dropped
    // fonts, repairs after opening); the font library's own file dialog.
    installEditorServices(scope);
    installFontServices(scope);
    // The export service's save dialog.
    installExportServices(scope);
    LirennaApp window(scope);
    window.show();
    releaseAfterFirstFrame(window);
    // Files named on the command line open as dropped files do, after the session is back
    // (which asks before replacing unsaved work).
    if (!request.files.isEmpty()) {
        afterFirstFrame(&window, [&window, &scope, files = request.files] {
            QTimer::singleShot(0, &window,
                               [&scope, files] { scope.read(editorControllerProvider)->openDroppedFiles(files); });
        });
    }
    return app.exec();
}
