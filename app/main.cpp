// Lirenna: a desktop subtitle editor.
#include "lirenna_app.h"

#include "common/theme.h"
#include "features/export/export_save_dialog.h"
#include "features/fonts/font_services.h"
#include "features/fonts/licenses_dialog.h"
#include "features/main_window/qt_file_dialogs.h"
#include "features/locale/ui_locale.h"
#include "state/scope.h"
#include "storage/box_store.h"

#include <QDir>
#include <QStandardPaths>

#include <clocale>

int main(int argc, char** argv)
{
    using namespace lirenna;
    // 1. The toolkit first.
    Application app(argc, argv);
    // The video player refuses locales whose decimal separator is a comma.
    std::setlocale(LC_NUMERIC, "C");

    // 2. Error handlers before anything else can fail.
    installErrorHandlers();

    // 3. The UI typeface comes from the delivered assets only, never the network.
    const QString assets = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/assets"));
    AppTheme::loadUiTypeface(assets);
    AppTheme::apply(app);
    loadUiScriptFonts(assets);

    // 4. The delivered fonts' licences, read only when the licences are shown.
    registerBundledFontLicenses();

    // 5. The video back end: a failure is logged and the program starts without a player.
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
    return app.exec();
}
