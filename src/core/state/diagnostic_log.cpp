/*
 * Formats diagnostic records into one log line under a Qt logging category and passes each record
 * to registered observers. Observers sit in a map guarded by a mutex and keyed by increasing ids.
 * Notification runs on a copy of that map, on the application's thread, and is queued there when
 * the record is logged on another thread. logCaughtException turns the exception being handled
 * into such a record.
 */
#include "state/diagnostic_log.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <exception>
#include <map>

namespace lirenna {

Q_LOGGING_CATEGORY(lcDiagnostic, "lirenna.diagnostic")

namespace {

QMutex observersMutex;
std::map<int, std::function<void(const DiagnosticRecord&)>>& observers()
{
    static std::map<int, std::function<void(const DiagnosticRecord&)>> map;
    return map;
}
int nextObserver = 1;

void notifyObservers(const DiagnosticRecord& record)
{
    // Observers run outside the lock, on a copy, so one of them can add or remove observers
    // without deadlocking on observersMutex.
    std::map<int, std::function<void(const DiagnosticRecord&)>> copy;
    {
        QMutexLocker lock(&observersMutex);
        copy = observers();
    }
    for (auto& [id, observer] : copy) {
        observer(record);
    }
}

} // namespace

void logDiagnostic(const QString& message, const QString& error, const QString& source, const QString& stackTrace)
{
    logDiagnostic(DiagnosticRecord{message, error, stackTrace, source}, lcDiagnostic());
}

void logDiagnostic(const DiagnosticRecord& record, const QLoggingCategory& category)
{
    QString line = record.message;
    if (!record.source.isEmpty()) {
        line = QStringLiteral("[%1] %2").arg(record.source, line);
    }
    // The error is appended only when the message does not already contain it. logCaughtException
    // passes the same text in both, so that text appears once.
    if (!record.error.isEmpty() && !record.message.contains(record.error)) {
        line += QStringLiteral(" (%1)").arg(record.error);
    }
    if (record.level == DiagnosticLevel::warning) {
        qCWarning(category).noquote() << line;
    } else {
        qCInfo(category).noquote() << line;
    }
    if (!record.stackTrace.isEmpty()) {
        qCDebug(category).noquote() << record.stackTrace;
    }
    QCoreApplication* app = QCoreApplication::instance();
    // With no application instance there is no event loop to queue on, so observers run on the
    // calling thread.
    if (!app || QThread::currentThread() == app->thread()) {
        notifyObservers(record);
    } else {
        QMetaObject::invokeMethod(
            app, [record] { notifyObservers(record); }, Qt::QueuedConnection);
    }
}

void logCaughtException(const QString& where)
{
    QString what = QStringLiteral("unknown exception");
    // Outside a catch block current_exception() is null, and the text stays "unknown exception".
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            what = QString::fromUtf8(e.what());
        } catch (...) {
            // Not a standard exception: "unknown exception" is all there is to say.
        }
    }
    logDiagnostic(where + QStringLiteral(": ") + what, what);
}

int addDiagnosticObserver(std::function<void(const DiagnosticRecord&)> observer)
{
    QMutexLocker lock(&observersMutex);
    // Ids start at 1 and are not reused while the process runs.
    const int id = nextObserver++;
    observers().emplace(id, std::move(observer));
    return id;
}

void removeDiagnosticObserver(int id)
{
    QMutexLocker lock(&observersMutex);
    observers().erase(id);
}

} // namespace lirenna
