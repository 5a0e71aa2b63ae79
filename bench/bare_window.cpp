// The least a Qt Widgets program does to show a window: the yardstick for the editor's start.
// Shows one empty top-level window of the size given on the command line (1280x800 by default).
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int width = args.size() > 2 ? args.at(1).toInt() : 1280;
    const int height = args.size() > 2 ? args.at(2).toInt() : 800;
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.resize(width, height);
    window.show();
    return app.exec();
}
