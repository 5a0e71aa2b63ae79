#include "state/diagnostic_log.h"

#include <QMutex>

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

} // namespace

void logDiagnostic(const QString& message, const QString& error, const QString& source, const QString& stackTrace)
{
    const DiagnosticRecord record{message, error, stackTrace, source};
    QString line = message;
    if (!source.isEmpty()) {
        line = QStringLiteral("[%1] %2").arg(source, line);
    }
    if (!error.isEmpty() && !message.contains(error)) {
        line += QStringLiteral(" (%1)").arg(error);
    }
    qCWarning(lcDiagnostic).noquote() << line;
    if (!stackTrace.isEmpty()) {
        qCDebug(lcDiagnostic).noquote() << stackTrace;
    }
    std::map<int, std::function<void(const DiagnosticRecord&)>> copy;
    {
        QMutexLocker lock(&observersMutex);
        copy = observers();
    }
    for (auto& [id, observer] : copy) {
        observer(record);
    }
}

int addDiagnosticObserver(std::function<void(const DiagnosticRecord&)> observer)
{
    QMutexLocker lock(&observersMutex);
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
