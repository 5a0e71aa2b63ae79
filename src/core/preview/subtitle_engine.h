#pragma once

#include "lir_context.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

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

// The frame and storage sizes of a render (device pixels of the picture; video
// or PlayRes size).
struct RenderSizes {
    int frameW = 0;
    int frameH = 0;
    int storageW = 0;
    int storageH = 0;

    bool operator==(const RenderSizes&) const = default;
};

class SubtitleRenderWorker;

// Renders ASS scripts with the native renderer on a worker thread named
// "subtitle-render" that owns every native context. The two sides talk only
// through queued signals carrying value types, handled in the order sent;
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

Q_SIGNALS:
    void statusChanged(lirenna::EngineStatus status);
    // The worker thread has ended (after disposal, or when it died).
    void workerFinished();

    // Towards the worker (queued); nothing is sent after disposal.
    void confPosted(const QString& path, int revision);
    void documentPosted(int version, const QString& text);
    void sizesPosted(const lirenna::RenderSizes& sizes);
    void renderPosted(int version, qint64 timeMs);
    void detachedPosted(int id, const QString& text, const lirenna::RenderSizes& sizes, qint64 timeMs);

private:
    void _start();
    void _startThread();
    void _onReady(const QString& versions);
    void _onFrame(int version, const lirenna::SubtitleFrame& frame);
    void _onDetached(int id, const lirenna::SubtitleFrame& frame);
    void _fail(const QString& reason);
    void _setStatus(EngineStatus status);
    void _completeAllEmpty();

    EngineStatus _status = EngineStatus::starting;
    QThread* _thread = nullptr;
    bool _threadStarted = false;
    int _docVersion = 0;
    bool _inFlight = false;
    std::optional<qint64> _pendingTimeMs;
    int _detachedCounter = 0;
    std::map<int, std::shared_ptr<QPromise<SubtitleFrame>>> _pending;
    bool _disposed = false;
};

// The worker's side: lives on the "subtitle-render" thread. Its slots never
// throw: the first error disposes the contexts, is reported through failed(),
// and every later call is ignored.
class SubtitleRenderWorker : public QObject {
    Q_OBJECT
public:
    SubtitleRenderWorker();
    ~SubtitleRenderWorker() override;

    // Brings up a new main context when the pair differs from the last one,
    // keeping the document and sizes; answers ready().
    void setConf(const QString& path, int revision);
    void setDocument(int version, const QString& text);
    void setSizes(const lirenna::RenderSizes& sizes);
    // Answers frameReady(); empty until configuration, document and sizes are known.
    void render(int version, qint64 timeMs);
    // Renders text in the detached context; answers detachedReady(id, …), empty
    // before any configuration.
    void renderDetached(int id, const QString& text, const lirenna::RenderSizes& sizes, qint64 timeMs);

    // Disposes the native contexts (on the worker's thread, as it ends).
    void releaseContexts();

    // How many overlay renders reached the native renderer.
    int serial() const { return _serial; }

Q_SIGNALS:
    // Towards the UI (queued).
    void ready(const QString& versions);
    void failed(const QString& reason);
    void frameReady(int version, const lirenna::SubtitleFrame& frame);
    void detachedReady(int id, const lirenna::SubtitleFrame& frame);

private:
    template <typename Op>
    void _guarded(const char* where, Op&& op);
    void _die(const QString& reason);
    void _disposeContexts();

    std::unique_ptr<LirContext> _main;
    std::unique_ptr<LirContext> _detached;
    std::optional<QString> _confPath;
    int _confRevision = 0;
    std::optional<QString> _document;
    std::optional<RenderSizes> _sizes;
    int _serial = 0;
    bool _failed = false;
};

} // namespace lirenna

Q_DECLARE_METATYPE(lirenna::SubtitleFrame)
Q_DECLARE_METATYPE(lirenna::RenderSizes)
