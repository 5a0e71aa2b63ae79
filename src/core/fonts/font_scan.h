#pragma once

#include "lir_context.h"
#include "state/scope.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace lirenna {

// What one font scan found: the code point ranges some font can draw and every face.
struct FontScanResult {
    QList<quint32> drawable;
    QList<LirFontFace> faces;
};

// Scans the fonts of a configuration file off the calling thread. Exactly one of
// done and failed is called later, on receiver's thread, unless receiver is gone
// by then.
using FontScanner =
    std::function<void(const QString& confPath, QObject* receiver, std::function<void(FontScanResult)> done,
                       std::function<void(QString error)> failed)>;

// Runs the scan on a short-lived worker thread of its own that creates a native
// context on confPath, lists its fonts and what they can draw, and disposes the
// context on that thread in every case. The result comes back as one message.
void scanFontsInWorker(const QString& confPath, QObject* receiver, std::function<void(FontScanResult)> done,
                       std::function<void(QString)> failed);

// The same work on the calling thread; throws what the native library throws.
FontScanResult scanFonts(const QString& confPath);

extern const Provider<FontScanner> fontScannerProvider;

} // namespace lirenna
