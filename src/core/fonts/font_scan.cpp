#include "fonts/font_scan.h"

#include "state/diagnostic_log.h"

#include <QThread>

#include <variant>

namespace lirenna {

const Provider<FontScanner> fontScannerProvider{"fontScannerProvider",
                                                [](Ref&) -> FontScanner { return scanFontsInWorker; }};

FontScanResult scanFonts(const QString& confPath)
{
    // The context is disposed by its destructor on every path.
    const std::unique_ptr<LirContext> context = LirContext::create(confPath);
    FontScanResult result;
    result.faces = context->listFonts();
    result.drawable = context->familyCharset().value_or(QList<quint32>{});
    context->dispose();
    return result;
}

void scanFontsInWorker(const QString& confPath, QObject* receiver, std::function<void(FontScanResult)> done,
                       std::function<void(QString)> failed)
{
    // The worker fills the outcome and ends; only then, through the queued
    // finished signal, does the receiver's thread read it. The connection goes
    // away with the receiver, so a result for a receiver that is gone is dropped.
    auto outcome = std::make_shared<std::variant<std::monostate, FontScanResult, QString>>();
    QThread* thread = QThread::create([confPath, outcome]() {
        try {
            *outcome = scanFonts(confPath);
        } catch (const LirException& e) {
            *outcome = e.toString();
        } catch (const std::exception& e) {
            *outcome = QString::fromUtf8(e.what());
        } catch (...) {
            logCaughtException(QStringLiteral("font scan thread"));
            *outcome = QStringLiteral("unknown error");
        }
    });
    thread->setObjectName(QStringLiteral("font-scan"));
    QObject::connect(
        thread, &QThread::finished, receiver,
        [outcome, done = std::move(done), failed = std::move(failed)]() {
        if (auto* result = std::get_if<FontScanResult>(outcome.get())) {
            done(std::move(*result));
        } else if (const auto* error = std::get_if<QString>(outcome.get())) {
            failed(*error);
        }
        },
        Qt::QueuedConnection);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace lirenna
