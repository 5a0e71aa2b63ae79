#pragma once

#include "lir_context.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QThread;

namespace lirenna {

enum class EngineStatus { starting, ready, failed };

// "EngineStatus." followed by the value's name.
QString toString(EngineStatus status);

// A rendered picture as the UI receives it: premultiplied RGBA rows of exactly
// 4 * width bytes at (x, y) within the frame; pixels only when result is changed.
struct SubtitleFrame {
    LirResult result = LirResult::empty;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    QByteArray pixels;
    qint64 timeMs = 0;

    static SubtitleFrame empty(qint64 timeMs = 0);
};

class SubtitleRenderWorker;

// Renders ASS scripts with the native renderer on a worker thread named
// "subtitle-render" that owns every native context. The two sides exchange only
// messages (lists whose first element is a tag text) through queued signals;
// rendered pixels travel as shared byte arrays, never copied.
//
// Two services: the overlay's renders of the current document (one in flight,
// later requests coalesced to the newest time) and detached renders of any
// script, each answered through its own future.
class SubtitleEngine : public QObject {
    Q_OBJECT
public:
    explicit SubtitleEngine(QObject* parent = nullptr);
    ~SubtitleEngine() override;

    EngineStatus status() const { return _status; }
    // Whether an overlay render has been sent and not yet answered.
    bool renderInFlight() const { return _inFlight; }

    // Sends the font configuration; the worker brings up a new context when the
    // pair differs from the last one.
    void setConf(const QString& path, int revision);
    void setDocument(const QString& text);
    void setSizes(int frameW, int frameH, int storageW, int storageH);
    // Renders the document at timeMs; the frame arrives through onFrame.
    void requestRender(qint64 timeMs);
    // Renders text alone (its own context, sizes and time). Completes at once
    // with the empty frame when the engine failed or was disposed.
    QFuture<SubtitleFrame> renderDetached(const QString& text, int frameW, int frameH, int storageW, int storageH,
                                          qint64 timeMs);
    // Stops the worker and completes every outstanding detached render empty.
    void dispose();
    bool isDisposed() const { return _disposed; }

    // Receives the overlay's frames on the UI thread.
    std::function<void(const SubtitleFrame&)> onFrame;

    // Decodes a frame list of nine elements; none when it has not that shape.
    static std::optional<SubtitleFrame> _decode(const QVariantList& list);

Q_SIGNALS:
    void statusChanged(lirenna::EngineStatus status);
    // The worker thread has ended (after disposal, or when it died).
    void workerFinished();
    // Towards the worker (queued).
    void _post(const QVariantList& message);

private:
    void _start();
    void _send(QVariantList message);
    void _onMessage(const QVariant& message);
    void _fail(const QString& reason);
    void _setStatus(EngineStatus status);
    void _completeAllEmpty();

    EngineStatus _status = EngineStatus::starting;
    QThread* _thread = nullptr;
    QPointer<SubtitleRenderWorker> _worker;
    bool _endpointKnown = false;
    QList<QVariantList> _waiting; // messages sent before the worker announced itself
    int _docVersion = 0;
    bool _inFlight = false;
    std::optional<qint64> _pendingTimeMs;
    int _detachedCounter = 0;
    std::map<int, std::shared_ptr<QPromise<SubtitleFrame>>> _pending;
    bool _disposed = false;
};

// The worker's side: lives on the "subtitle-render" thread.
class SubtitleRenderWorker : public QObject {
    Q_OBJECT
public:
    SubtitleRenderWorker();
    ~SubtitleRenderWorker() override;

    // Handles one message from the UI; never throws.
    void onMessage(const QVariantList& message);
    // Announces the worker's command endpoint (itself) to the UI.
    void announce();

    // Disposes the native contexts (on the worker's thread, as it ends).
    void releaseContexts();

    int serial() const { return _serial; }

Q_SIGNALS:
    // Towards the UI (queued).
    void message(const QVariant& message);

private:
    void _handle(const QVariantList& m);
    QVariantList _pack(const LirRender& r, int version, qint64 timeMs) const;
    QVariantList _emptyFrame(int version, qint64 timeMs) const;
    void _disposeContexts();

    std::unique_ptr<LirContext> _main;
    std::unique_ptr<LirContext> _detached;
    std::optional<QString> _confPath;
    int _confRevision = 0;
    std::optional<QString> _document;
    std::optional<std::array<int, 4>> _sizes;
    int _serial = 0;
    bool _failed = false;
};

} // namespace lirenna

Q_DECLARE_METATYPE(lirenna::SubtitleFrame)
