#pragma once

#include <QLoggingCategory>
#include <QString>

#include <functional>

namespace lirenna {

Q_DECLARE_LOGGING_CATEGORY(lcDiagnostic)

// A diagnostic record: for developers only, never shown to the user.
struct DiagnosticRecord {
    QString message;
    QString error;
    QString stackTrace;
    QString source;
};

// Writes a record to the developer log (and to any observers).
void logDiagnostic(const QString& message, const QString& error = {}, const QString& source = {},
                   const QString& stackTrace = {});

// Observers see every record; tests use this to check what was logged.
// Returns an id for removeDiagnosticObserver.
int addDiagnosticObserver(std::function<void(const DiagnosticRecord&)> observer);
void removeDiagnosticObserver(int id);

} // namespace lirenna
