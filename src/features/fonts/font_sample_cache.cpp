/*
 * Renders each font family's name in that family through a subtitle engine and keeps the pictures
 * in a least-recently-used cache. get() answers from peek() when it can; otherwise it adds a
 * waiter under the family in _underWay, and only the first waiter starts _render. _render asks
 * _acquire for a slot, which lets at most maxConcurrent renders run and queues the rest first in,
 * first out. When a frame arrives, the continuation releases the slot, wraps the pixels in a
 * QImage, stores it with _store and hands it to every waiter through _finish. _order and _images
 * stay in step: each key in _images holds the one iterator to its entry in _order.
 */
#include "features/fonts/font_sample_cache.h"

#include "ass/ass_generator.h"
#include "features/preview/preview_providers.h"
#include "preview/subtitle_engine.h"
#include "state/diagnostic_log.h"

#include <QFuture>

namespace lirenna {

FontSampleCache::FontSampleCache(QObject* parent) : QObject(parent)
{
}

FontSampleCache::~FontSampleCache()
{
    // Clears the pictures and sets _disposed; waiters still listed in _underWay are not called
    // here.
    dispose();
}

QString FontSampleCache::textFor(const QString& family)
{
    QString text = family;
    // Backslashes and braces open override tags in ASS text, so they are swapped for look-alikes
    // and the name is drawn literally: "A{b}" becomes "A(b)".
    text.replace(QLatin1Char('\\'), QChar(0x29F5));
    text.replace(QLatin1Char('{'), QLatin1Char('('));
    text.replace(QLatin1Char('}'), QLatin1Char(')'));
    return text;
}

QString FontSampleCache::sampleScript(const QString& family)
{
    auto document = AssDocument::empty();
    auto info = document->scriptInfo->copy();
    // Setting the play resolution to the render size maps script coordinates one to one onto the
    // 960 x 64 frame.
    info->playResX = width;
    info->playResY = height;
    document->scriptInfo = info;
    AssStyle style;
    style.name = QStringLiteral("S");
    style.fontName = family;
    style.fontSize = 44;
    style.primaryColour = Color(0xFFFFFFFFu);
    style.secondaryColour = Color(0xFFFFFFFFu);
    style.outlineColour = Color(0xFF000000u);
    style.backColour = Color(0x80000000u);
    style.outline = 0;
    style.shadow = 0;
    // ASS uses keypad alignment: 4 is middle-left, so the name starts at the left margin and is
    // centred vertically.
    style.alignment = 4;
    style.marginL = 2;
    style.marginR = 20;
    style.marginV = 20;
    AssStyleMap styles;
    styles.insert(style.name, std::make_shared<const AssStyle>(style));
    document->styles = styles;
    // The event runs from 0 to 1 s, so the render at time 0 falls inside it.
    document->events.append(AssEvent::make(QStringLiteral("s"), Duration(0), std::chrono::seconds(1), textFor(family),
                                           QStringLiteral("S")));
    return AssGenerator::generate(*document);
}

QImage FontSampleCache::peek(const QString& family)
{
    auto it = _images.find(family);
    if (it == _images.end()) {
        return {};
    }
    // Moving the key to the back of _order makes it the most recently used; the stored iterator
    // must be replaced because erase invalidates the old one.
    _order.erase(it->second);
    _order.push_back(family);
    it->second = std::prev(_order.end());
    return it->first;
}

void FontSampleCache::get(const QString& family, SubtitleEngine* engine, QObject* receiver, Done done)
{
    // A cache hit calls done at once, before get returns.
    if (QImage image = peek(family); !image.isNull()) {
        done(image);
        return;
    }
    if (_disposed || !engine) {
        done({});
        return;
    }
    // start must be read before operator[] below, which creates the entry. If two rows ask for the
    // same family, the first starts the render and the second only appends its waiter.
    const bool start = !_underWay.contains(family);
    _underWay[family].push_back(Waiter{receiver, std::move(done)});
    if (start) {
        _render(family, engine);
    }
}

void FontSampleCache::_acquire(std::function<void()> start)
{
    // Takes a free slot and runs start now, or leaves it in the queue for _release.
    if (_running < maxConcurrent) {
        ++_running;
        start();
        return;
    }
    _queue.push_back(std::move(start));
}

void FontSampleCache::_release()
{
    // A queued start inherits the finishing render's slot, so _running is not decremented. With
    // two running and one queued, a release starts the queued one and _running stays at 2.
    if (!_queue.empty()) {
        auto next = std::move(_queue.front());
        _queue.pop_front();
        next(); // the slot passes on
        return;
    }
    --_running;
}

void FontSampleCache::_render(const QString& family, SubtitleEngine* engine)
{
    // The engine may be destroyed while the start waits in the queue; the QPointer turns null in
    // that case.
    QPointer<SubtitleEngine> guard(engine);
    _acquire([this, family, guard] {
        if (_disposed || !guard || guard->isDisposed()) {
            // The slot is released before _finish, because the waiters' callbacks may call get
            // again and need a free slot.
            _release();
            _finish(family, {});
            return;
        }
        QFuture<SubtitleFrame> frame;
        try {
            frame = guard->renderDetached(sampleScript(family), width, height, width, height, 0);
        } catch (const std::exception& e) {
            logDiagnostic(QStringLiteral("font sample \"%1\" failed: %2").arg(family, QString::fromUtf8(e.what())));
            _release();
            _finish(family, {});
            return;
        }
        // With this as context, the continuation runs in this object's thread and is dropped if
        // the cache is destroyed first.
        frame
            .then(
                this,
                [this, family](const SubtitleFrame& f) {
            _release();
            QImage image;
            // The size check requires width * height * 4 bytes of RGBA. For example, a 200 x 40
            // picture needs at least 32000 bytes.
            if (!_disposed && f.result == LirResult::changed && !f.pixels.isEmpty() && f.width > 0 && f.height > 0
                && f.pixels.size() >= qsizetype(f.width) * f.height * 4) {
                // The frame's bytes are shared, not copied: the image keeps them alive.
                const QByteArray pixels = f.pixels;
                // The cleanup function deletes the heap QByteArray given as its argument, so the
                // pixel buffer lives exactly as long as the image.
                image = QImage(
                    reinterpret_cast<const uchar*>(pixels.constData()), f.width, f.height, f.width * 4,
                    QImage::Format_RGBA8888_Premultiplied, [](void* p) { delete static_cast<QByteArray*>(p); },
                    new QByteArray(pixels));
                image.setOffset(QPoint(f.x, f.y)); // where the name lies in the frame
                _store(family, image);
            }
            // A null image is still passed on, so every waiter gets an answer whether or not the
            // render succeeded.
            _finish(family, image);
                })
            .onFailed(this, [this, family] {
                logDiagnostic(QStringLiteral("font sample \"%1\" failed: render error").arg(family));
                // A failed future must also free its slot, or later renders would queue forever.
                _release();
                _finish(family, {});
            });
    });
}

void FontSampleCache::_store(const QString& family, const QImage& image)
{
    // Removing an existing entry first keeps each family in _order only once.
    if (auto it = _images.find(family); it != _images.end()) {
        _order.erase(it->second);
        _images.erase(it);
    }
    _order.push_back(family);
    _images.insert(family, {image, std::prev(_order.end())});
    // Evicts from the front of _order, the least recently used, until no more than capacity (300)
    // pictures remain.
    while (_images.size() > capacity) {
        _images.remove(_order.front());
        _order.pop_front();
    }
}

void FontSampleCache::_finish(const QString& family, const QImage& image)
{
    // take() removes the family from _underWay, so a later get starts a fresh render. A waiter
    // whose receiver has been destroyed is skipped.
    auto waiters = _underWay.take(family);
    for (auto& w : waiters) {
        if (w.receiver && w.done) {
            w.done(_disposed ? QImage() : image);
        }
    }
}

void FontSampleCache::dispose()
{
    // _underWay and _queue are left as they are; queued starts see _disposed and answer with null
    // images.
    _disposed = true;
    _images.clear();
    _order.clear();
}

QStringList FontSampleCache::families() const
{
    return QStringList(_order.begin(), _order.end());
}

const Provider<std::shared_ptr<FontSampleCache>> fontSampleCacheProvider{"fontSampleCacheProvider", [](Ref& ref) {
                                                                             // Watching the preview configuration makes this
                                                                             // provider build a new cache when that configuration
                                                                             // changes.
                                                                             ref.watch(previewConfProvider);
                                                                             auto cache =
                                                                                 std::make_shared<FontSampleCache>();
                                                                             FontSampleCache* raw = cache.get();
                                                                             // The disposal closure keeps a raw pointer, so it
                                                                             // holds no ownership of the cache.
                                                                             ref.onDispose([raw] { raw->dispose(); });
                                                                             return cache;
                                                                         }};

} // namespace lirenna
