/*
 * Draws the document's subtitles over the video with the shared subtitle engine, or with an
 * approximate overlay while the engine has failed or the approximate preference is set. Document
 * changes are debounced by 30 ms and sent to the engine as generated script text, and every
 * playhead change asks for a render at the playhead. Frames come back through the engine's onFrame
 * callback, which the layer takes in its constructor and clears in its destructor only while it
 * still holds it. A generation counter and the frame size discard pictures that a newer frame or
 * size has superseded. rebuild, run on resize, screen change, engine status and preference
 * changes, picks the visible child and gives the engine its sizes.
 */
#include "features/preview/libass_subtitle_layer.h"

#include "common/playhead_value.h"
#include "features/preview/approximate_subtitle_renderer.h"
#include "features/preview/preview_providers.h"
#include "features/preview/subtitle_image.h"
#include "l10n/locale_controller.h"
#include "state/scope.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <utility>

namespace lirenna {

namespace {

constexpr int kDocumentDebounceMs = 30;

// Integer division of the tick count by 1000, truncating toward zero.
qint64 wholeMs(Duration t)
{
    return t.count() / 1000;
}

// The engine's frame callback while a layer owns it; recognisable, so a layer
// clears it on disposal only when no newer layer has taken it.
struct LayerFrameSink {
    // A QPointer, so a frame arriving after the layer is destroyed is dropped instead of reaching
    // freed memory.
    QPointer<LibassSubtitleLayer> layer;
    // Used only to compare against a layer's this; never dereferenced.
    const LibassSubtitleLayer* owner;
    void operator()(const SubtitleFrame& frame) const
    {
        if (layer) {
            layer->_onEngineFrame(frame);
        }
    }
};

} // namespace

LibassSubtitleLayer::LibassSubtitleLayer(Scope& scope, PlayheadValue& playhead, AssDocumentPtr document,
                                         QSize storageSize, QWidget* parent)
    : QWidget(parent)
    , _scope(scope)
    , _playhead(&playhead)
    , _document(std::move(document))
    , _storageSize(storageSize)
    , _engine(scope.read(subtitleEngineProvider))
    , _docDebounce(new QTimer(this))
    , _view(new SubtitleImage(this))
    , _approximate(new ApproximateOverlay(scope.read(appLocalizationsProvider)->previewMayDiffer(), playhead, this))
{
    setObjectName(QStringLiteral("subtitle-overlay"));
    // Clicks pass through to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _docDebounce->setSingleShot(true);
    _docDebounce->setInterval(kDocumentDebounceMs);
    connect(_docDebounce, &QTimer::timeout, this, [this] { _pushDocument(); });
    // Installed before the first push and render so their frames reach this layer; a layer created
    // later replaces it.
    _engine->onFrame = LayerFrameSink{this, this};
    _playheadConnection = connect(_playhead, &PlayheadValue::changed, this, [this] { _render(); });
    _forced = scope.read(previewForceApproximateProvider);
    _forceListener = scope.listen(previewForceApproximateProvider, [this] {
        _forced = _scope.read(previewForceApproximateProvider);
        rebuild();
    });
    connect(_engine.get(), &SubtitleEngine::statusChanged, this, [this] { rebuild(); });
    _approximate->setDocument(_document);
    // The first document goes out at once, not after the debounce; its render request waits until
    // rebuild has set the sizes.
    _pushDocument();
    rebuild();
}

LibassSubtitleLayer::~LibassSubtitleLayer()
{
    _docDebounce->stop();
    disconnect(_playheadConnection);
    _scope.unlisten(previewForceApproximateProvider, _forceListener);
    // Cleared only while the callback is still this layer's; one installed by a newer layer is
    // left in place.
    if (const auto* sink = _engine->onFrame.target<LayerFrameSink>(); sink && sink->owner == this) {
        _engine->onFrame = nullptr;
    }
}

void LibassSubtitleLayer::setDocument(AssDocumentPtr document)
{
    // The same pointer is ignored, so an edit reaches the engine only as a new document object.
    if (document == _document) {
        return;
    }
    _document = std::move(document);
    _approximate->setDocument(_document);
    _docDebounce->start(); // restarts: edits closer than 30 ms send one document
}

void LibassSubtitleLayer::setPlayhead(PlayheadValue& playhead)
{
    // The old connection is dropped so the previous playhead no longer triggers renders.
    if (&playhead == _playhead) {
        return;
    }
    disconnect(_playheadConnection);
    _playhead = &playhead;
    _playheadConnection = connect(_playhead, &PlayheadValue::changed, this, [this] { _render(); });
}

bool LibassSubtitleLayer::showsApproximate() const
{
    return _forced || _engine->status() == EngineStatus::failed;
}

void LibassSubtitleLayer::_pushDocument()
{
    if (_document) {
        // The render after it shows the new document at the current playhead.
        _engine->setDocument(_scriptText.generate(*_document));
    }
    _render();
}

void LibassSubtitleLayer::_render()
{
    // Nothing is asked of the engine until _layout has given it sizes.
    if (_sizes) {
        _engine->requestRender(wholeMs(_playhead->value()));
    }
}

void LibassSubtitleLayer::_layout(QSizeF size, double ratio)
{
    double a = size.width() * ratio;
    double b = size.height() * ratio;
    const double longest = std::max(a, b);
    // Both sides scale by maxFrameSide / longest, keeping the aspect; each side ends up at least 1
    // pixel.
    if (longest > maxFrameSide) {
        a *= maxFrameSide / longest;
        b *= maxFrameSide / longest;
    }
    const std::array<int, 4> sizes{std::max(int(std::lround(a)), 1), std::max(int(std::lround(b)), 1),
                                   std::max(_storageSize.width(), 1), std::max(_storageSize.height(), 1)};
    // Unchanged sizes send nothing, so repeated resize or screen events cost no render.
    if (_sizes == sizes) {
        return;
    }
    _sizes = sizes;
    _frameSize = QSize(sizes[0], sizes[1]);
    ++_generation; // pictures being decoded for the old size are dropped
    // A render already sent answers for the old size: its frame is dropped too.
    // The worker handles calls in order, so every later frame has the new size.
    _dropNextFrame = _engine->renderInFlight();
    // Sizes go to the engine before the render request, so that render is made at the new size.
    _engine->setSizes(sizes[0], sizes[1], sizes[2], sizes[3]);
    _engine->requestRender(wholeMs(_playhead->value()));
}

void LibassSubtitleLayer::_onEngineFrame(const SubtitleFrame& frame)
{
    // exchange reads and clears the flag in one step, so exactly one frame is dropped per size
    // change.
    if (!std::exchange(_dropNextFrame, false)) {
        _onFrame(frame);
    }
}

void LibassSubtitleLayer::_onFrame(const SubtitleFrame& frame)
{
    switch (frame.result) {
    case LirResult::empty:
        // Bumping the generation discards any decode still pending for an older frame; the view is
        // cleared only if it shows a picture.
        ++_generation;
        if (!_view->image().isNull()) {
            _install(QImage(), QRect());
        }
        break;
    case LirResult::changed: {
        // The decode is queued with this generation and size; a later empty or changed frame, or a
        // new size, makes the check below fail.
        const int g = ++_generation;
        const QSize s = _frameSize;
        const QRect rect(frame.x, frame.y, frame.width, frame.height);
        // Decoding only wraps the shared bytes; it completes after the current step,
        // and a newer frame or size change in between wins.
        QTimer::singleShot(0, this, [this, g, s, rect, frame] {
            if (_generation == g && _frameSize == s) {
                _install(subtitleFrameImage(frame), rect);
            }
        });
        break;
    }
    // The picture already shown stays.
    case LirResult::unchanged:
        break;
    }
}

void LibassSubtitleLayer::_install(const QImage& image, const QRect& rect)
{
    _view->setImage(image);
    _view->setBox(rect);
    _view->setFrame(_frameSize);
}

void LibassSubtitleLayer::rebuild()
{
    const bool approximate = showsApproximate();
    // Both children always cover the whole layer; only one of them is visible.
    _approximate->setGeometry(rect());
    _view->setGeometry(rect());
    _approximate->setVisible(approximate);
    _view->setVisible(!approximate);
    // Sizes and renders are requested only while the engine draws.
    if (!approximate) {
        _layout(size(), devicePixelRatioF());
    }
}

void LibassSubtitleLayer::resizeEvent(QResizeEvent*)
{
    rebuild();
}

void LibassSubtitleLayer::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ScreenChangeInternal) {
        rebuild();
    } else if (event->type() == QEvent::LanguageChange) {
        // The notice was read at construction, so it is read again when the language changes.
        _approximate->setNoticeText(_scope.read(appLocalizationsProvider)->previewMayDiffer());
    }
    QWidget::changeEvent(event);
}

} // namespace lirenna
