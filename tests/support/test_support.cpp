/*
 * Shared test helpers: one temporary folder per program, paths into the test data and the bundle
 * taken from build macros, and a polling wait that keeps the Qt event loop running.
 */
#include "test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace lirenna::test {

QString tempDir()
{
    // Created on the first call and removed when the program exits.
    static QTemporaryDir dir;
    return dir.path();
}

QString dataPath(const QString& relative)
{
    return QDir(QStringLiteral(LIRENNA_TEST_DATA)).filePath(relative);
}

QByteArray readData(const QString& relative)
{
    QFile f(dataPath(relative));
    if (!f.open(QIODevice::ReadOnly)) {
        // qFatal ends the program, so callers never see an empty result for missing data.
        qFatal("missing test data %s", qPrintable(relative));
    }
    return f.readAll();
}

QString bundleDir()
{
    return QStringLiteral(LIRENNA_BUNDLE_DIR);
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Each pass handles events for up to 20 ms and then sleeps 1 ms, so queued signals and
        // process output are delivered between checks.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

} // namespace lirenna::test
