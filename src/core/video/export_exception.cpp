/*
 * Turns error codes into fixed names, builds the readable text of an ExportException, and turns
 * any caught exception into display text. toString feeds both what() and errorText, so one format
 * serves logs and exception handlers.
 */
#include "video/export_exception.h"

#include "state/diagnostic_log.h"

namespace lirenna {

// Any value not listed, including unknown, falls out of the switch to the fixed text "unknown".
QString exportErrorCodeName(ExportErrorCode code)
{
    switch (code) {
    case ExportErrorCode::fileNotFound:
        return QStringLiteral("fileNotFound");
    case ExportErrorCode::invalidAss:
        return QStringLiteral("invalidAss");
    case ExportErrorCode::codecError:
        return QStringLiteral("codecError");
    case ExportErrorCode::ffmpegMissing:
        return QStringLiteral("ffmpegMissing");
    case ExportErrorCode::cancelled:
        return QStringLiteral("cancelled");
    case ExportErrorCode::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// _what is declared last, so it is initialised after code, message, detail and reason; toString()
// can therefore read them here.
ExportException::ExportException(ExportErrorCode code, QString message, std::optional<QString> detail,
                                 std::optional<QString> reason)
    : _code(code)
    , _message(std::move(message))
    , _detail(std::move(detail))
    , _reason(std::move(reason))
    , _what(toString().toUtf8())
{
}

// The reason comes before the detail: ffmpegMissing, "Bundled FFmpeg not found", detail "/p" gives
// "ExportException(ExportErrorCode.ffmpegMissing): Bundled FFmpeg not found - /p".
QString ExportException::toString() const
{
    QString text = QStringLiteral("ExportException(ExportErrorCode.") + exportErrorCodeName(_code)
        + QStringLiteral("): ") + _message;
    if (_reason) {
        text += QStringLiteral(" (") + *_reason + u')';
    }
    if (_detail) {
        text += QStringLiteral(" - ") + *_detail;
    }
    return text;
}

// A null pointer gives an empty string. ExportException must be caught before std::exception, from
// which it derives, or its toString() text would never be used.
QString errorText(const std::exception_ptr& error)
{
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const ExportException& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        logCaughtException(QStringLiteral("errorText"));
        return QStringLiteral("unknown error");
    }
}

} // namespace lirenna
