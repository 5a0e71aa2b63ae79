#include "fonts/font_scan.h"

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
    QThread* thread = QThread::create([confPath, receiver, done = std::move(done), failed = std::move(failed)]() {
        std::variant<FontScanResult, QString> outcome;
        try {
            outcome = scanFonts(confPath);
        } catch (const LirException& e) {
            outcome = e.toString();
        } catch (const std::exception& e) {
            outcome = QString::fromUtf8(e.what());
        } catch (...) {
            outcome = QStringLiteral("unknown error");
        }
        // The one message back: queued to the receiver's thread, dropped if it is gone.
        QMetaObject::invokeMethod(
            receiver,
            [outcome = std::move(outcome), done, failed]() {
                if (const auto* result = std::get_if<FontScanResult>(&outcome)) {
                    done(*result);
                } else {
                    failed(std::get<QString>(outcome));
                }
            },
            Qt::QueuedConnection);
    });
    thread->setObjectName(QStringLiteral("font-scan"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace lirenna
