#include "lirenna_app.h"

#include "common/theme.h"
#include "features/export/hard_burn_flow.h"
#include "features/main_window/editor_screen.h"
#include "features/preview/mpv_api.h"
#include "state/diagnostic_log.h"
#include "state/first_frame.h"
#include "state/scope.h"
#include "storage/backup_service.h"
#include "window/window_title.h"

#include <QCloseEvent>
#include <QTimer>
#include <QWindow>

#include <exception>

namespace lirenna {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("lirenna"));
    setOrganizationName(QStringLiteral("Lirenna"));
    // No display name: the desktop would append it to every window's and dialog's
    // title ("Lirenna : clip — Lirenna - …"). Each window sets its whole title.
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("Uncaught error"), QString::fromUtf8(e.what()));
    } catch (...) {
        logDiagnostic(QStringLiteral("Uncaught error"), QStringLiteral("unknown exception"),
                      QStringLiteral("Application::notify"));
    }
    return false;
}

namespace {

QtMessageHandler previousHandler = nullptr;

void qtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Our own diagnostic records (lirenna.diagnostic, lirenna.libass) are already
    // formatted; pass them through.
    if (context.category && qstrncmp(context.category, "lirenna.", 8) == 0) {
        if (previousHandler) {
            previousHandler(type, context, message);
        }
        return;
    }
    if (type == QtWarningMsg || type == QtCriticalMsg) {
        QString where;
        if (context.file) {
            where = QStringLiteral("%1:%2").arg(QString::fromUtf8(context.file)).arg(context.line);
        }
        logDiagnostic(QStringLiteral("Qt error: ") + message, message, QString::fromUtf8(context.category), where);
        return;
    }
    if (previousHandler) {
        previousHandler(type, context, message);
    }
}

} // namespace

void installErrorHandlers()
{
    previousHandler = qInstallMessageHandler(qtMessageHandler);
    std::set_terminate([] {
        QString what = QStringLiteral("unknown exception");
        if (auto ex = std::current_exception()) {
            try {
                std::rethrow_exception(ex);
            } catch (const std::exception& e) {
                what = QString::fromUtf8(e.what());
            } catch (...) {
                // Not a standard exception: "unknown exception" is all there is to say.
            }
        }
        logDiagnostic(QStringLiteral("Uncaught error"), what, QStringLiteral("terminate handler"));
        std::abort();
    });
}

void registerVideoBackend(const QString& library)
{
    mpv::setLibrary(library);
}

namespace {

// Watches the window's first exposure: the toolkit paints and flushes the window
// while handling it, so the task posted here runs once the frame is on screen.
class FirstExposure : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, [] { FirstFrame::shown(); });
            deleteLater();
        }
        return false;
    }
};

} // namespace

void releaseAfterFirstFrame(QWidget& window)
{
    window.winId(); // the native window exists from here on
    // A window that is never exposed (started minimised, on another workspace) must
    // still restore its session before anything is edited and saved over it: the
    // held work runs after a second at the latest.
    QTimer::singleShot(1000, [] { FirstFrame::shown(); });
    QWindow* handle = window.windowHandle();
    if (!handle || handle->isExposed()) {
        QTimer::singleShot(0, [] { FirstFrame::shown(); });
        return;
    }
    handle->installEventFilter(new FirstExposure(handle));
}

LirennaApp::LirennaApp(Scope& scope, QWidget* parent) : QMainWindow(parent), _scope(scope)
{
    setObjectName(QStringLiteral("main-window"));
    setWindowTitle(QString::fromUtf16(kApplicationTitle));
    _screen = new EditorScreen(scope, this);
    setCentralWidget(_screen);
    resize(1280, 800);
    setMinimumSize(320, 400);
}

void LirennaApp::closeEvent(QCloseEvent* event)
{
    // A running export is cancelled and cleaned up first, once the user agreed.
    if (!confirmCloseWhileExporting(this, _scope)) {
        event->ignore();
        return;
    }
    if (!_screen->confirmCloseWithoutBackup()) {
        event->ignore();
        return;
    }
    _screen->flushBackup();
    _scope.read(backupServiceProvider)->markCleanExit();
    QMainWindow::closeEvent(event);
}

} // namespace lirenna
