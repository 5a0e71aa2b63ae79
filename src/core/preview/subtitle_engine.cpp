/*
 * Runs the native subtitle renderer on its own thread: SubtitleEngine, on the UI thread, turns
 * each call into a queued signal, and a SubtitleRenderWorker moved to that thread keeps the
 * configuration, document and sizes and answers with readiness, frames or failure. Every worker
 * slot runs inside _guarded, so the first exception disposes the contexts and silences the worker
 * for good. The engine keeps at most one overlay render in flight and remembers only the newest
 * time asked for since. Detached renders are matched to their futures by id, and both disposal and
 * failure complete every one still waiting with an empty frame.
 */
#include "preview/subtitle_engine.h"

#include "state/diagnostic_log.h"

#include "state/first_frame.h"

#include <QThread>

namespace lirenna {

QString toString(EngineStatus status)
{
    switch (status) {
    case EngineStatus::starting:
        return QStringLiteral("EngineStatus.starting");
    case EngineStatus::ready:
        return QStringLiteral("EngineStatus.ready");
    case EngineStatus::failed:
        return QStringLiteral("EngineStatus.failed");
    }
    // Reached only for a value outside the three enumerators, which then yields an empty string.
    return {};
}

SubtitleFrame SubtitleFrame::empty(qint64 timeMs)
{
    SubtitleFrame frame;
    frame.timeMs = timeMs;
    return frame;
}

// --- the worker -------------------------------------------------------------

namespace {

// A render with no frame keeps its result, but position, size and pixels stay at the empty frame's
// zeros.
SubtitleFrame frameOf(const LirRender& r, qint64 timeMs)
{
    SubtitleFrame frame = SubtitleFrame::empty(timeMs);
    frame.result = r.result;
    if (r.frame) {
        const LirFrame& f = *r.frame;
        frame.x = f.x;
        frame.y = f.y;
        frame.width = f.width;
        frame.height = f.height;
        frame.pixels = f.pixels; // shared, not copied
    }
    return frame;
}

} // namespace

SubtitleRenderWorker::SubtitleRenderWorker() = default;

SubtitleRenderWorker::~SubtitleRenderWorker()
{
    _disposeContexts();
}

void SubtitleRenderWorker::releaseContexts()
{
    _disposeContexts();
}

// Each context is disposed before its pointer is dropped, and the null checks turn repeated calls
// into no-ops (for example the destructor after releaseContexts or _die).
void SubtitleRenderWorker::_disposeContexts()
{
    if (_main) {
        _main->dispose();
        _main.reset();
    }
    if (_detached) {
        _detached->dispose();
        _detached.reset();
    }
}

void SubtitleRenderWorker::_die(const QString& reason)
{
    // The flag is set before anything else, so every later call returns at the top of _guarded
    // without running.
    _failed = true;
    _disposeContexts();
    Q_EMIT failed(reason);
}

template <typename Op>
void SubtitleRenderWorker::_guarded(const char* where, Op&& op)
{
    // After dispose requests interruption, calls still queued return here without running and
    // without emitting.
    if (_failed || QThread::currentThread()->isInterruptionRequested()) {
        return;
    }
    try {
        op();
    } catch (const LirException& e) {
        _die(e.message());
    } catch (const std::exception& e) {
        _die(QString::fromUtf8(e.what()));
    } catch (...) {
        // An error of no known kind: the worker reports itself dead.
        logCaughtException(QStringLiteral("SubtitleRenderWorker::") + QLatin1String(where));
        _die(QStringLiteral("render worker error: unknown error"));
    }
}

void SubtitleRenderWorker::setConf(const QString& path, int revision)
{
    _guarded("setConf", [&] {
        // The same path and revision change nothing and emit no second ready().
        if (_confPath == path && _confRevision == revision) {
            return;
        }
        _confPath = path;
        _confRevision = revision;
        // Dropping the detached context as well makes the next detached render build a fresh one
        // from the new path.
        _disposeContexts();
        _main = LirContext::create(path);
        // The stored document and sizes are replayed, so they may arrive before or after the
        // configuration.
        if (_document) {
            _main->setDocument(*_document);
        }
        if (_sizes) {
            _main->setSizes(_sizes->frameW, _sizes->frameH, _sizes->storageW, _sizes->storageH);
        }
        Q_EMIT ready(LirContext::versions());
    });
}

void SubtitleRenderWorker::setDocument(int /*version*/, const QString& text)
{
    _guarded("setDocument", [&] {
        // The document is kept even with no context yet, ready for the context that setConf
        // builds.
        _document = text;
        if (_main) {
            _main->setDocument(text);
        }
    });
}

void SubtitleRenderWorker::setSizes(const RenderSizes& sizes)
{
    _guarded("setSizes", [&] {
        _sizes = sizes;
        if (_main) {
            _main->setSizes(sizes.frameW, sizes.frameH, sizes.storageW, sizes.storageH);
        }
    });
}

void SubtitleRenderWorker::render(int version, qint64 timeMs)
{
    _guarded("render", [&] {
        // Even the empty case answers through frameReady, because the engine clears its in-flight
        // flag only when a frame comes back.
        if (!_main || !_document || !_sizes) {
            Q_EMIT frameReady(version, SubtitleFrame::empty(timeMs));
            return;
        }
        // Counts only renders that reach the native renderer, not the empty answers above.
        ++_serial;
        Q_EMIT frameReady(version, frameOf(_main->render(timeMs), timeMs));
    });
}

void SubtitleRenderWorker::renderDetached(int id, const QString& text, const RenderSizes& sizes, qint64 timeMs)
{
    _guarded("renderDetached", [&] {
        if (!_confPath) {
            Q_EMIT detachedReady(id, SubtitleFrame::empty(timeMs));
            return;
        }
        // The detached context is created lazily from the current path and then reused; document
        // and sizes are set on every call because each request brings its own.
        if (!_detached) {
            _detached = LirContext::create(*_confPath);
        }
        _detached->setDocument(text);
        _detached->setSizes(sizes.frameW, sizes.frameH, sizes.storageW, sizes.storageH);
        Q_EMIT detachedReady(id, frameOf(_detached->render(timeMs), timeMs));
    });
}

// --- the UI side ------------------------------------------------------------

SubtitleEngine::SubtitleEngine(QObject* parent) : QObject(parent)
{
    // The types are registered so queued connections can carry them between the threads.
    qRegisterMetaType<SubtitleFrame>();
    qRegisterMetaType<RenderSizes>();
    _start();
}

SubtitleEngine::~SubtitleEngine()
{
    dispose();
}

void SubtitleEngine::_start()
{
    _thread = new QThread;
    _thread->setObjectName(QStringLiteral("subtitle-render"));
    auto* worker = new SubtitleRenderWorker;
    worker->moveToThread(_thread);
    // Calls made before the thread runs wait in its queue and are handled first,
    // in the order sent.
    connect(this, &SubtitleEngine::confPosted, worker, &SubtitleRenderWorker::setConf, Qt::QueuedConnection);
    connect(this, &SubtitleEngine::documentPosted, worker, &SubtitleRenderWorker::setDocument, Qt::QueuedConnection);
    connect(this, &SubtitleEngine::sizesPosted, worker, &SubtitleRenderWorker::setSizes, Qt::QueuedConnection);
    connect(this, &SubtitleEngine::renderPosted, worker, &SubtitleRenderWorker::render, Qt::QueuedConnection);
    connect(this, &SubtitleEngine::detachedPosted, worker, &SubtitleRenderWorker::renderDetached, Qt::QueuedConnection);
    connect(worker, &SubtitleRenderWorker::ready, this, &SubtitleEngine::_onReady, Qt::QueuedConnection);
    connect(worker, &SubtitleRenderWorker::failed, this, &SubtitleEngine::_fail, Qt::QueuedConnection);
    connect(worker, &SubtitleRenderWorker::frameReady, this, &SubtitleEngine::_onFrame, Qt::QueuedConnection);
    connect(worker, &SubtitleRenderWorker::detachedReady, this, &SubtitleEngine::_onDetached, Qt::QueuedConnection);
    // The worker's contexts are released on its own thread before the exit notice
    // goes out; the worker object is deleted there too, the thread object here.
    connect(_thread, &QThread::finished, worker, &SubtitleRenderWorker::releaseContexts, Qt::DirectConnection);
    // Whatever ends the thread, the engine is marked failed (ignored once disposed) before
    // workerFinished goes out.
    connect(
        _thread, &QThread::finished, this,
        [this] {
        _fail(QStringLiteral("the render worker exited"));
        Q_EMIT workerFinished();
        },
        Qt::QueuedConnection);
    connect(_thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(_thread, &QThread::finished, _thread, &QObject::deleteLater);
    // At start-up the thread starts once the window has shown its first frame.
    afterFirstFrame(this, [this] { _startThread(); });
}

void SubtitleEngine::_startThread()
{
    // Starts the thread at most once; after dispose the thread pointer is null and a late
    // first-frame call does nothing.
    if (_thread && !_threadStarted) {
        _threadStarted = true;
        _thread->start();
    }
}

void SubtitleEngine::setConf(const QString& path, int revision)
{
    if (!_disposed) {
        Q_EMIT confPosted(path, revision);
    }
}

void SubtitleEngine::setDocument(const QString& text)
{
    // Counts every call, including those after disposal.
    _docVersion += 1;
    if (!_disposed) {
        Q_EMIT documentPosted(_docVersion, text);
    }
}

void SubtitleEngine::setSizes(int frameW, int frameH, int storageW, int storageH)
{
    if (!_disposed) {
        Q_EMIT sizesPosted(RenderSizes{frameW, frameH, storageW, storageH});
    }
}

void SubtitleEngine::requestRender(qint64 timeMs)
{
    // While a render is out, only the newest time is kept: with 1000 sent and 1040 then 1080
    // requested, 1080 alone is sent when the frame for 1000 arrives.
    if (_inFlight) {
        _pendingTimeMs = timeMs;
        return;
    }
    _inFlight = true;
    if (!_disposed) {
        Q_EMIT renderPosted(_docVersion, timeMs);
    }
}

QFuture<SubtitleFrame> SubtitleEngine::renderDetached(const QString& text, int frameW, int frameH, int storageW,
                                                      int storageH, qint64 timeMs)
{
    // The returned future has already finished with an empty frame at time 0.
    if (_status == EngineStatus::failed || _disposed) {
        QPromise<SubtitleFrame> done;
        QFuture<SubtitleFrame> future = done.future();
        done.start();
        done.addResult(SubtitleFrame::empty());
        done.finish();
        return future;
    }
    // Ids start at 1 and tie each worker answer to its promise.
    const int id = ++_detachedCounter;
    auto promise = std::make_shared<QPromise<SubtitleFrame>>();
    promise->start();
    QFuture<SubtitleFrame> future = promise->future();
    _pending.emplace(id, promise);
    Q_EMIT detachedPosted(id, text, RenderSizes{frameW, frameH, storageW, storageH}, timeMs);
    return future;
}

void SubtitleEngine::_completeAllEmpty()
{
    // Taking the map out first means any detached render requested while these promises finish
    // lands in the fresh map, not the one being iterated.
    auto pending = std::move(_pending);
    _pending.clear();
    for (auto& [id, promise] : pending) {
        promise->addResult(SubtitleFrame::empty());
        promise->finish();
    }
}

void SubtitleEngine::dispose()
{
    if (_disposed) {
        return;
    }
    // Setting the flag first makes later calls to dispose, _fail and the handlers return at once.
    _disposed = true;
    // A thread that never ran still ends the usual way, which releases the worker.
    _startThread();
    if (_thread) {
        // The worker ignores whatever is still queued and ends after the current call.
        _thread->requestInterruption();
        _thread->quit();
        // The engine lets go of the thread here; the thread object deletes itself once it
        // finishes.
        _thread = nullptr;
    }
    _completeAllEmpty();
}

void SubtitleEngine::_setStatus(EngineStatus status)
{
    // statusChanged is emitted only for a real change.
    if (_status == status) {
        return;
    }
    _status = status;
    Q_EMIT statusChanged(status);
}

void SubtitleEngine::_fail(const QString& reason)
{
    // Logs and completes pending renders only once: repeated failures, and the thread-end notice
    // after a failure or disposal, are ignored.
    if (_disposed || _status == EngineStatus::failed) {
        return;
    }
    logDiagnostic(QStringLiteral("subtitle engine failed: ") + reason, reason, QStringLiteral("subtitle-render"));
    _setStatus(EngineStatus::failed);
    _completeAllEmpty();
}

void SubtitleEngine::_onReady(const QString& versions)
{
    if (_disposed) {
        return;
    }
    logDiagnostic(QStringLiteral("subtitle engine: ") + versions, {}, QStringLiteral("subtitle-render"));
    _setStatus(EngineStatus::ready);
}

void SubtitleEngine::_onFrame(int /*version*/, const SubtitleFrame& frame)
{
    if (_disposed) {
        return;
    }
    // Taking the waiting time also clears it; if one was waiting, the engine stays in flight and
    // sends it before handing this frame to onFrame.
    const std::optional<qint64> next = std::exchange(_pendingTimeMs, std::nullopt);
    _inFlight = next.has_value();
    if (next) {
        Q_EMIT renderPosted(_docVersion, *next);
    }
    if (onFrame) {
        onFrame(frame);
    }
}

void SubtitleEngine::_onDetached(int id, const SubtitleFrame& frame)
{
    if (_disposed) {
        return;
    }
    const auto it = _pending.find(id);
    // An answer for an id already completed, for example emptied by _fail, is dropped.
    if (it == _pending.end()) {
        return;
    }
    // The shared pointer is copied before erase so the promise outlives its map entry until it is
    // finished.
    const auto promise = it->second;
    _pending.erase(it);
    promise->addResult(frame);
    promise->finish();
}

} // namespace lirenna
