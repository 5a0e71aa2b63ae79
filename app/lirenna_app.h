#pragma once

#include <QApplication>
#include <QMainWindow>

#include <memory>

namespace lirenna {

class EditorScreen;
class Scope;

// The process's application object: exceptions escaping an event handler are
// logged as "Uncaught error" and the program keeps running.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Installs the message handler that turns Qt's own warnings and errors into
// diagnostic records.
void installErrorHandlers();

// Chooses the video back end (libmpv). It loads when the first video opens; a
// failure then is logged and the editor goes on without a player.
void registerVideoBackend(const QString& library = QStringLiteral("mpv"));

// Lets the work kept for after the first frame (FirstFrame) run once the window
// has painted for the first time.
void releaseAfterFirstFrame(QWidget& window);

// The main window hosting the editor screen.
class LirennaApp : public QMainWindow {
    Q_OBJECT
public:
    explicit LirennaApp(Scope& scope, QWidget* parent = nullptr);

    EditorScreen* screen() const { return _screen; }

protected:
    // Saves the session before the window goes; asks first while an export runs.
    void closeEvent(QCloseEvent* event) override;

private:
    Scope& _scope;
    EditorScreen* _screen;
};

} // namespace lirenna
