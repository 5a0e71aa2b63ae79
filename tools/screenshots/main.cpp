// Writes pictures of screens for a person to look at, offscreen:
//
//   lirenna_screenshots <folder> [generator...]
//
// Without generators it runs them all. The windows are dressed as the program
// dresses them; settings and files go to a temporary home, never the user's.
#include "shots.h"

#include "lirenna_app.h"

#include "common/theme.h"
#include "features/locale/ui_locale.h"
#include "lir_library.h"

#include <QCommandLineParser>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace lirenna;

namespace {

// Settings, data and caches of this run go to a temporary home.
void isolateUserFolders(const QTemporaryDir& home)
{
    // All six variables point inside the temporary folder, which is removed when home goes out of
    // scope at the end of main.
    const QByteArray root = home.path().toUtf8();
    setenv("HOME", root.constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root + "/Documents").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").constData(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    // A std::map keeps the names sorted, so the help text, the error list and the default run
    // order are alphabetical.
    const std::map<QString, bool (*)(const QDir&, const QString&)> generators{
        {QStringLiteral("edit_dialog"), &shots::editDialog},       {QStringLiteral("font_picker"), &shots::fontPicker},
        {QStringLiteral("editor_layout"), &shots::editorLayout},   {QStringLiteral("timing_keys"), &shots::timingKeys},
        {QStringLiteral("reading_badges"), &shots::readingBadges}, {QStringLiteral("format_loss"), &shots::formatLoss},
        {QStringLiteral("style_tools"), &shots::styleTools},       {QStringLiteral("placement"), &shots::placement},
        {QStringLiteral("sync_dialog"), &shots::syncDialog},       {QStringLiteral("text_tools"), &shots::textTools},
    };
    // The environment must be set before Application is built, since Qt reads the platform and
    // folder variables as it starts.
    QTemporaryDir home;
    isolateUserFolders(home);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    // On Unix, QCoreApplication sets the C locale from the environment. Resetting numbers to C
    // after it keeps a point as the decimal separator in C formatting and parsing.
    std::setlocale(LC_NUMERIC, "C");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes PNG pictures of the program's screens into a folder."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Where the pictures go."));
    QStringList names;
    for (const auto& [name, run] : generators) {
        names << name;
    }
    parser.addPositionalArgument(QStringLiteral("generator"),
                                 QStringLiteral("Only these (of: %1).").arg(names.join(QStringLiteral(", "))),
                                 QStringLiteral("[generator...]"));
    parser.process(app);
    QStringList wanted = parser.positionalArguments();
    if (wanted.isEmpty()) {
        // showHelp prints the help and exits with code 2, so the folder argument is always present
        // past this point.
        parser.showHelp(2);
    }
    // The first positional argument is the folder; what remains are generator names.
    const QDir out(wanted.takeFirst());
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 2;
    }
    // Every name is checked before any generator runs, so a misspelled name writes no pictures at
    // all.
    for (const QString& name : std::as_const(wanted)) {
        if (!generators.contains(name)) {
            std::fprintf(stderr, "no generator %s (there are: %s)\n", qPrintable(name),
                         qPrintable(names.join(QStringLiteral(", "))));
            return 2;
        }
    }
    if (wanted.isEmpty()) {
        // With only the folder given, all generators run, in the map's order.
        wanted = names;
    }

    // Theme, typefaces and the native library path are set once, before any generator builds a
    // window.
    const QString assets = shots::bundleDir() + QStringLiteral("/data/assets");
    AppTheme::loadUiTypeface(assets);
    AppTheme::apply(app);
    loadUiScriptFonts(assets);
    LirLibrary::setPath(shots::bundleDir() + QStringLiteral("/lib/liblirenna_ass.so"));

    int failed = 0;
    for (const QString& name : std::as_const(wanted)) {
        // Each generator gets its own temporary work folder, removed as soon as the generator
        // returns.
        QTemporaryDir work;
        const bool ok = generators.at(name)(out, work.path());
        std::printf("%s: %s\n", qPrintable(name), ok ? "written" : "FAILED");
        failed += ok ? 0 : 1;
    }
    std::printf("pictures in %s\n", qPrintable(QDir(out).absolutePath()));
    // Exits 0 when all succeeded and 1 when any failed; 2 was returned above for argument errors.
    return failed == 0 ? 0 : 1;
}
