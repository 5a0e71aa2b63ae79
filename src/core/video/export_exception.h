#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace lirenna {

// Why an export (or a remux) failed; the order is fixed.
enum class ExportErrorCode {
    fileNotFound,
    invalidAss,
    codecError,
    ffmpegMissing,
    cancelled,
    unknown,
};

// "fileNotFound", "codecError", ...
QString exportErrorCodeName(ExportErrorCode code);

// The error type of the FFmpeg runner and the export service. `message` is English
// text for logs; `detail` carries a path or the tail of FFmpeg's output; `reason`,
// when known, says in a few words why ("No space left on device").
class ExportException : public std::exception {
public:
    ExportException(ExportErrorCode code, QString message, std::optional<QString> detail = std::nullopt,
                    std::optional<QString> reason = std::nullopt);

    ExportErrorCode code() const { return _code; }
    const QString& message() const { return _message; }
    const std::optional<QString>& detail() const { return _detail; }
    const std::optional<QString>& reason() const { return _reason; }

    // "ExportException(ExportErrorCode.<code>): <message>[ (<reason>)][ - <detail>]"
    QString toString() const;
    const char* what() const noexcept override { return _what.constData(); }

private:
    ExportErrorCode _code;
    QString _message;
    std::optional<QString> _detail;
    std::optional<QString> _reason;
    QByteArray _what;
};

// The text of a caught error: toString() of an ExportException, what() of any other
// standard exception, a fixed text otherwise.
QString errorText(const std::exception_ptr& error);

} // namespace lirenna
