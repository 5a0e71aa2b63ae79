// Writes the program's logo as the desktop's PNG icons:
//   render_icons OUT_DIR NAME SIDE...
// gives OUT_DIR/hicolor/<SIDE>x<SIDE>/apps/NAME.png for each side.
#include "common/app_logo.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

// The argument list includes the program's name at index 0, so a valid call needs at least four
// entries: OUT_DIR, NAME and one SIDE. Usage errors exit with 2, and write failures exit with 1.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: render_icons OUT_DIR NAME SIDE...\n");
        return 2;
    }
    // The sides are handled in order, and the first bad or unwritable one stops the run, so the
    // icons for earlier sides stay on disk.
    for (qsizetype i = 3; i < args.size(); ++i) {
        bool ok = false;
        const int side = args[i].toInt(&ok);
        if (!ok || side < 8 || side > 1024) {
            std::fprintf(stderr, "render_icons: not a size: %s\n", qPrintable(args[i]));
            return 2;
        }
        // Both %2 take the one side, so OUT_DIR "out" with side 48 gives "out/hicolor/48x48/apps".
        const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(args[1]).arg(side);
        const QString file = QStringLiteral("%1/%2.png").arg(dir, args[2]);
        // Because of the short-circuit, the logo is not rendered when the folder cannot be made;
        // the .png suffix chooses the format.
        if (!QDir().mkpath(dir) || !lirenna::appLogoImage(side).save(file)) {
            std::fprintf(stderr, "render_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
