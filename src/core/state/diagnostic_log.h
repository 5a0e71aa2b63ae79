#pragma once

#include <QLoggingCategory>
#include <QString>

#include <functional>

namespace lirenna {

Q_DECLARE_LOGGING_CATEGORY(lcDiagnostic)

enum class DiagnosticLevel { info, warning };

// A diagnostic record: for developers only, never shown to the user.
struct DiagnosticRecord {
    QString message;
    QString error;
    QString stackTrace;
    QString source;
    DiagnosticLevel level = DiagnosticLevel::warning;
};

// Writes a warning to the developer log (and to any observers).
void logDiagnostic(const QString& message, const QString& error = {}, const QString& source = {},
                   const QString& stackTrace = {});
// Writes the record at its level under category (and to any observers).
// Safe to call from any thread.
void logDiagnostic(const DiagnosticRecord& record, const QLoggingCategory& category);

// Logs the exception being handled (call it inside a catch block) with where it
// was caught, a short location such as "LocaleController::set":
// "<where>: <what the exception says>".
void logCaughtException(const QString& where);

// Observers see every record, on the application's thread: records logged on
// another thread reach them through its event loop. Tests use this to check
// what was logged. Returns an id for removeDiagnosticObserver.
int addDiagnosticObserver(std::function<void(const DiagnosticRecord&)> observer);
void removeDiagnosticObserver(int id);

} // namespace lirenna
