#include "preview/subtitle_engine.h"

#include "state/diagnostic_log.h"

#include <QThread>

namespace lirenna {

namespace {

bool isInt(const QVariant& v)
{
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt || t == QMetaType::ULongLong;
}

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

// Whether m is a list of the given length whose first element is tag.
bool tagged(const QVariantList& m, const char* tag, qsizetype length)
{
    return m.size() == length && isText(m[0]) && m[0].toString() == QLatin1String(tag);
}

bool allInts(const QVariantList& m, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        if (!isInt(m[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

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
    return {};
}

SubtitleFrame SubtitleFrame::empty(qint64 timeMs)
{
    SubtitleFrame frame;
    frame.timeMs = timeMs;
    return frame;
}

// --- the worker -------------------------------------------------------------

SubtitleRenderWorker::SubtitleRenderWorker() = default;

SubtitleRenderWorker::~SubtitleRenderWorker()
{
    _disposeContexts();
}

void SubtitleRenderWorker::announce()
{
    Q_EMIT message(QVariant::fromValue<QObject*>(this));
}

void SubtitleRenderWorker::releaseContexts()
{
    _disposeContexts();
}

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

QVariantList SubtitleRenderWorker::_emptyFrame(int version, qint64 timeMs) const
{
    return {2, 0, 0, 0, 0, QVariant(), version, _serial, timeMs};
}

QVariantList SubtitleRenderWorker::_pack(const LirRender& r, int version, qint64 timeMs) const
{
    if (!r.frame) {
        return {static_cast<int>(r.result), 0, 0, 0, 0, QVariant(), version, _serial, timeMs};
    }
    const LirFrame& f = *r.frame;
    // The byte array is shared with the message, not copied.
    return {static_cast<int>(r.result), f.x, f.y, f.width, f.height, QVariant(f.pixels), version, _serial, timeMs};
}

void SubtitleRenderWorker::onMessage(const QVariantList& m)
{
    if (_failed || QThread::currentThread()->isInterruptionRequested()) {
        return;
    }
    try {
        _handle(m);
    } catch (const LirException& e) {
        _failed = true;
        _disposeContexts();
        Q_EMIT message(QVariantList{QStringLiteral("failed"), e.message()});
    } catch (const std::exception& e) {
        _failed = true;
        _disposeContexts();
        Q_EMIT message(QVariantList{QStringLiteral("failed"), QString::fromUtf8(e.what())});
    } catch (...) {
        // An error of no known kind: the worker reports itself dead.
        _failed = true;
        _disposeContexts();
        Q_EMIT message(QVariantList{QStringLiteral("unknown error"), QString()});
    }
}

void SubtitleRenderWorker::_handle(const QVariantList& m)
{
    if (tagged(m, "conf", 3) && isText(m[1]) && isInt(m[2])) {
        const QString path = m[1].toString();
        const int revision = m[2].toInt();
        if (_confPath == path && _confRevision == revision) {
            return;
        }
        _confPath = path;
        _confRevision = revision;
        _disposeContexts();
        _main = LirContext::create(path);
        if (_document) {
            _main->setDocument(*_document);
        }
        if (_sizes) {
            _main->setSizes((*_sizes)[0], (*_sizes)[1], (*_sizes)[2], (*_sizes)[3]);
        }
        Q_EMIT message(QVariantList{QStringLiteral("ready"), LirContext::versions()});
    } else if (tagged(m, "doc", 3) && isInt(m[1]) && isText(m[2])) {
        _document = m[2].toString();
        if (_main) {
            _main->setDocument(*_document);
        }
    } else if (tagged(m, "sizes", 5) && allInts(m, 1, 5)) {
        _sizes = std::array<int, 4>{m[1].toInt(), m[2].toInt(), m[3].toInt(), m[4].toInt()};
        if (_main) {
            _main->setSizes((*_sizes)[0], (*_sizes)[1], (*_sizes)[2], (*_sizes)[3]);
        }
    } else if (tagged(m, "render", 3) && allInts(m, 1, 3)) {
        const int version = m[1].toInt();
        const qint64 timeMs = m[2].toLongLong();
        if (!_main || !_document || !_sizes) {
            Q_EMIT message(QVariantList{QStringLiteral("frame"), _emptyFrame(version, timeMs)});
            return;
        }
        ++_serial;
        const LirRender r = _main->render(timeMs);
        Q_EMIT message(QVariantList{QStringLiteral("frame"), _pack(r, version, timeMs)});
    } else if (tagged(m, "detached", 8) && isInt(m[1]) && isText(m[2]) && allInts(m, 3, 8)) {
        const int id = m[1].toInt();
        const qint64 timeMs = m[7].toLongLong();
        if (!_confPath) {
            Q_EMIT message(QVariantList{QStringLiteral("detached"), id, _emptyFrame(0, timeMs)});
            return;
        }
        if (!_detached) {
            _detached = LirContext::create(*_confPath);
        }
        _detached->setDocument(m[2].toString());
        _detached->setSizes(m[3].toInt(), m[4].toInt(), m[5].toInt(), m[6].toInt());
        const LirRender r = _detached->render(timeMs);
        Q_EMIT message(QVariantList{QStringLiteral("detached"), id, _pack(r, 0, timeMs)});
    }
}

// --- the UI side ------------------------------------------------------------

SubtitleEngine::SubtitleEngine(QObject* parent) : QObject(parent)
{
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
    _worker = worker;
    connect(_thread, &QThread::started, worker, &SubtitleRenderWorker::announce);
    connect(this, &SubtitleEngine::_post, worker, &SubtitleRenderWorker::onMessage, Qt::QueuedConnection);
    connect(worker, &SubtitleRenderWorker::message, this, &SubtitleEngine::_onMessage, Qt::QueuedConnection);
    // The worker's contexts are released on its own thread before the exit notice
    // goes out; the worker object is deleted there too, the thread object here.
    connect(_thread, &QThread::finished, worker, &SubtitleRenderWorker::releaseContexts, Qt::DirectConnection);
    connect(
        _thread, &QThread::finished, this,
        [this] {
        _onMessage(QVariant());
        Q_EMIT workerFinished();
        },
        Qt::QueuedConnection);
    connect(_thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(_thread, &QThread::finished, _thread, &QObject::deleteLater);
    _thread->start();
}

void SubtitleEngine::_send(QVariantList message)
{
    if (_disposed) {
        return;
    }
    if (!_endpointKnown) {
        _waiting << std::move(message);
        return;
    }
    Q_EMIT _post(message);
}

void SubtitleEngine::setConf(const QString& path, int revision)
{
    _send({QStringLiteral("conf"), path, revision});
}

void SubtitleEngine::setDocument(const QString& text)
{
    _docVersion += 1;
    _send({QStringLiteral("doc"), _docVersion, text});
}

void SubtitleEngine::setSizes(int frameW, int frameH, int storageW, int storageH)
{
    _send({QStringLiteral("sizes"), frameW, frameH, storageW, storageH});
}

void SubtitleEngine::requestRender(qint64 timeMs)
{
    if (_inFlight) {
        _pendingTimeMs = timeMs;
        return;
    }
    _inFlight = true;
    _send({QStringLiteral("render"), _docVersion, timeMs});
}

QFuture<SubtitleFrame> SubtitleEngine::renderDetached(const QString& text, int frameW, int frameH, int storageW,
                                                      int storageH, qint64 timeMs)
{
    if (_status == EngineStatus::failed || _disposed) {
        QPromise<SubtitleFrame> done;
        QFuture<SubtitleFrame> future = done.future();
        done.start();
        done.addResult(SubtitleFrame::empty());
        done.finish();
        return future;
    }
    const int id = ++_detachedCounter;
    auto promise = std::make_shared<QPromise<SubtitleFrame>>();
    promise->start();
    QFuture<SubtitleFrame> future = promise->future();
    _pending.emplace(id, promise);
    _send({QStringLiteral("detached"), id, text, frameW, frameH, storageW, storageH, timeMs});
    return future;
}

void SubtitleEngine::_completeAllEmpty()
{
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
    _disposed = true;
    _waiting.clear();
    if (_thread) {
        // The worker drops whatever is still queued and ends after the current message.
        _thread->requestInterruption();
        _thread->quit();
        _thread = nullptr;
    }
    _completeAllEmpty();
}

void SubtitleEngine::_setStatus(EngineStatus status)
{
    if (_status == status) {
        return;
    }
    _status = status;
    Q_EMIT statusChanged(status);
}

void SubtitleEngine::_fail(const QString& reason)
{
    if (_disposed || _status == EngineStatus::failed) {
        return;
    }
    logDiagnostic(QStringLiteral("subtitle engine failed: ") + reason, reason, QStringLiteral("subtitle-render"));
    _setStatus(EngineStatus::failed);
    _completeAllEmpty();
}

std::optional<SubtitleFrame> SubtitleEngine::_decode(const QVariantList& list)
{
    if (list.size() != 9 || !allInts(list, 0, 5) || !isInt(list[6]) || !isInt(list[7]) || !isInt(list[8])) {
        return std::nullopt;
    }
    const int ordinal = list[0].toInt();
    if (ordinal < 0 || ordinal > 2) {
        return std::nullopt;
    }
    SubtitleFrame frame;
    frame.result = static_cast<LirResult>(ordinal);
    frame.x = list[1].toInt();
    frame.y = list[2].toInt();
    frame.width = list[3].toInt();
    frame.height = list[4].toInt();
    if (list[5].typeId() == QMetaType::QByteArray) {
        frame.pixels = list[5].toByteArray();
    }
    frame.timeMs = list[8].toLongLong();
    return frame;
}

void SubtitleEngine::_onMessage(const QVariant& message)
{
    if (_disposed) {
        return;
    }
    if (!message.isValid()) {
        _fail(QStringLiteral("the render worker exited"));
        return;
    }
    if (message.typeId() == QMetaType::QObjectStar) {
        if (!_endpointKnown) {
            _endpointKnown = true;
            const QList<QVariantList> waiting = std::move(_waiting);
            _waiting.clear();
            for (const QVariantList& m : waiting) {
                Q_EMIT _post(m);
            }
        }
        return;
    }
    const QVariantList m = message.toList();
    if (tagged(m, "ready", 2)) {
        logDiagnostic(QStringLiteral("subtitle engine: ") + m[1].toString(), {}, QStringLiteral("subtitle-render"));
        _setStatus(EngineStatus::ready);
    } else if (tagged(m, "failed", 2)) {
        _fail(m[1].toString());
    } else if (tagged(m, "frame", 2)) {
        const auto frame = _decode(m[1].toList());
        if (!frame) {
            return;
        }
        const std::optional<qint64> next = std::exchange(_pendingTimeMs, std::nullopt);
        _inFlight = next.has_value();
        if (next) {
            _send({QStringLiteral("render"), _docVersion, *next});
        }
        if (onFrame) {
            onFrame(*frame);
        }
    } else if (tagged(m, "detached", 3) && isInt(m[1])) {
        const auto it = _pending.find(m[1].toInt());
        if (it == _pending.end()) {
            return;
        }
        const auto promise = it->second;
        _pending.erase(it);
        promise->addResult(_decode(m[2].toList()).value_or(SubtitleFrame::empty()));
        promise->finish();
    } else if (m.size() == 2) {
        // The worker died of an error it could not report itself: (error, stack trace).
        _fail(QStringLiteral("render worker error: ") + m[0].toString());
    }
}

} // namespace lirenna
