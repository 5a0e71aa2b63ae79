#include "features/preview/libass_line_preview.h"

#include "ass/ass_generator.h"
#include "ass/transition_engine.h"
#include "common/theme.h"
#include "features/preview/approximate_subtitle_renderer.h"
#include "features/preview/preview_providers.h"
#include "features/preview/subtitle_image.h"
#include "state/scope.h"

#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace lirenna {

namespace {

constexpr int kDebounceMs = 30;
// A dark backdrop so light text with a dark outline reads as on a video.
const QColor kBackdrop = QColor::fromRgba(AppTheme::lineBackdrop);
constexpr qreal kBackdropRadius = 8;

// The detached renderer is shared, so an "unchanged" answer means "the same as its
// previous render", which may have been made for another line preview. The last
// picture it produced for a line preview stands in for it.
struct LastDetached {
    QImage image;
    QRect box;
};

LastDetached& lastDetached()
{
    static LastDetached last;
    return last;
}

} // namespace

LibassLinePreview::LibassLinePreview(Scope& scope, QWidget* parent)
    : QWidget(parent)
    , _scope(scope)
    , _engine(scope.read(subtitleEngineProvider))
    , _debounce(new QTimer(this))
    , _view(new SubtitleImage(this))
    , _approximate(new ApproximateSubtitleRenderer(this))
{
    setObjectName(QStringLiteral("line-preview"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _debounce->setSingleShot(true);
    _debounce->setInterval(kDebounceMs);
    // A coarse timer may fire a few per cent early or late; the pause is meant to be 30 ms.
    _debounce->setTimerType(Qt::PreciseTimer);
    connect(_debounce, &QTimer::timeout, this, [this] {
        if (_stale) {
            _request(_lastSize);
        }
    });
    _forced = scope.read(previewForceApproximateProvider);
    _forceListener = scope.listen(previewForceApproximateProvider, [this] {
        _forced = _scope.read(previewForceApproximateProvider);
        rebuild();
    });
    _statusConnection = connect(_engine.get(), &SubtitleEngine::statusChanged, this, [this](EngineStatus status) {
        rebuild();
        // A render asked before the engine had its fonts came back empty: ask again.
        if (status == EngineStatus::ready) {
            _request(_lastSize);
        }
    });
    rebuild();
}

LibassLinePreview::~LibassLinePreview()
{
    _scope.unlisten(previewForceApproximateProvider, _forceListener);
}

void LibassLinePreview::setLine(AssEventPtr event, AssStylePtr style, const AssScriptInfo& scriptInfo)
{
    const bool sameRatio = _scriptInfo.playResX == scriptInfo.playResX && _scriptInfo.playResY == scriptInfo.playResY;
    _scriptInfo = scriptInfo;
    const bool same =
        _event && event && _event->text == event->text && _event->duration() == event->duration() && style == _style;
    _event = std::move(event);
    _style = std::move(style);
    _script.reset();
    _approximate->setLine(_event, _style);
    if (!sameRatio) {
        updateGeometry();
        rebuild();
    }
    if (same) {
        return;
    }
    // The script is written now, while the debounce waits, not once it has run out.
    if (_event && _style) {
        _script = scriptOf(*_event, _style, _scriptInfo);
    }
    _stale = true;
    if (_heldForInput && _debounce->isActive()) {
        return; // the pause began with the keystroke that made this change
    }
    _startPause();
}

void LibassLinePreview::holdForInput()
{
    _startPause();
    if (!_heldForInput) {
        _heldForInput = true;
        // The key's own handling, and the change it makes, end within this pass.
        QMetaObject::invokeMethod(
            this, [this] { _heldForInput = false; }, Qt::QueuedConnection);
    }
}

bool LibassLinePreview::pauseRunning() const
{
    return _debounce->isActive();
}

void LibassLinePreview::_startPause()
{
    _debounce->start();
    _pauseStarted = std::chrono::steady_clock::now();
}

qint64 LibassLinePreview::previewTimeMs(const AssEvent& event)
{
    const TransitionSpec spec = TransitionEngine::specOf(event.text);
    const std::int64_t inMs = spec.inPreset == TransitionPreset::none ? 0 : spec.inMs;
    const std::int64_t outMs = spec.outPreset == TransitionPreset::none ? 0 : spec.outMs;
    const std::int64_t lineMs = std::chrono::duration_cast<std::chrono::milliseconds>(event.duration()).count();
    std::int64_t t = TransitionEngine::clampDurations(inMs, outMs, lineMs).first;
    // A fade written into the text by hand: at the line's start it is still fully
    // transparent. It is fully shown once the fade-in is over, or, when the two fades
    // overlap, as much as it ever is at the line's middle.
    static const QRegularExpression fad(QStringLiteral("\\\\fad\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\)"));
    for (qsizetype open = event.text.indexOf(u'{'); open >= 0; open = event.text.indexOf(u'{', open + 1)) {
        const qsizetype close = event.text.indexOf(u'}', open);
        if (close < 0) {
            break;
        }
        const QRegularExpressionMatch m = fad.match(QStringView(event.text).mid(open, close - open));
        if (m.hasMatch()) {
            const std::int64_t fadeIn = m.captured(1).toLongLong();
            const std::int64_t fadeOut = m.captured(2).toLongLong();
            t = std::max(t, fadeIn + fadeOut <= lineMs ? fadeIn : lineMs / 2);
            break;
        }
    }
    return std::clamp<std::int64_t>(t, 0, std::max<std::int64_t>(lineMs, 0));
}

LibassLinePreview::Script LibassLinePreview::scriptOf(const AssEvent& event, const AssStylePtr& style,
                                                      const AssScriptInfo& scriptInfo)
{
    Duration d = event.duration();
    if (d < Duration{1}) {
        d = std::chrono::seconds(2);
    }
    auto document = std::make_shared<AssDocument>();
    document->scriptInfo = scriptInfo.copy();
    document->styles.insert(style->name, style);
    document->events.append(event.copyWith({.start = Duration{0}, .end = d, .style = style->name}));
    return {AssGenerator::generate(*document), previewTimeMs(*event.copyWith({.end = event.start + d}))};
}

bool LibassLinePreview::showsApproximate() const
{
    return _forced || _engine->status() == EngineStatus::failed;
}

double LibassLinePreview::aspect() const
{
    if (_scriptInfo.playResY < 1) {
        return 16.0 / 9.0;
    }
    return double(std::max<std::int64_t>(_scriptInfo.playResX, 1)) / double(_scriptInfo.playResY);
}

int LibassLinePreview::heightForWidth(int width) const
{
    return int(std::lround(width / aspect()));
}

QSize LibassLinePreview::sizeHint() const
{
    return QSize(320, heightForWidth(320));
}

QRect LibassLinePreview::frameRect() const
{
    const double a = aspect();
    double w = width();
    double h = w / a;
    if (h > height()) {
        h = height();
        w = h * a;
    }
    return QRect(int(std::lround((width() - w) / 2)), int(std::lround((height() - h) / 2)), int(std::lround(w)),
                 int(std::lround(h)));
}

void LibassLinePreview::rebuild()
{
    const QRect frame = frameRect();
    _view->setGeometry(frame);
    _approximate->setGeometry(frame);
    const bool approximate = showsApproximate();
    _approximate->setVisible(approximate);
    _view->setVisible(!approximate);
    if (approximate) {
        return;
    }
    const double ratio = devicePixelRatioF();
    _viewSize = QSize(int(std::lround(frame.width() * ratio)), int(std::lround(frame.height() * ratio)));
    QSize size = _viewSize;
    if (_referenceWidth > frame.width() && frame.width() > 0) {
        const double scale = double(_referenceWidth) / frame.width();
        size = QSize(int(std::lround(_viewSize.width() * scale)), int(std::lround(_viewSize.height() * scale)));
    }
    if (size != _lastSize) {
        _lastSize = size;
        QTimer::singleShot(0, this, [this, size] { _request(size); });
    }
}

void LibassLinePreview::_request(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0 || !_event || !_style) {
        return;
    }
    _stale = false;
    const int g = ++_generation;
    if (!_script) {
        _script = scriptOf(*_event, _style, _scriptInfo);
    }
    const Script& script = *_script;
    _engine
        ->renderDetached(script.text, size.width(), size.height(), int(_scriptInfo.playResX), int(_scriptInfo.playResY),
                         script.timeMs)
        .then(this, [this, g, size](const SubtitleFrame& frame) {
            if (_generation != g) {
                return; // a newer request owns the picture
            }
            if (frame.result == LirResult::changed) {
                QImage image = subtitleFrameImage(frame);
                const QRect box(frame.x, frame.y, frame.width, frame.height);
                lastDetached() = {image, box};
                // Decoding is only a wrap of the shared bytes, so the picture goes up
                // at once: another pass of the event loop would only delay it.
                _install(image, box, size);
            } else if (frame.result == LirResult::unchanged && !lastDetached().image.isNull()) {
                _install(lastDetached().image, lastDetached().box, size);
            } else {
                if (frame.result == LirResult::empty) {
                    lastDetached() = {};
                }
                _install(QImage(), QRect(), size);
            }
        });
}

void LibassLinePreview::_install(const QImage& image, const QRect& box, QSize size)
{
    // A frame larger than the view shows the view's size of it, around the line.
    QRect shown = box;
    QSize frame = size;
    if (!_viewSize.isEmpty() && (size.width() > _viewSize.width() || size.height() > _viewSize.height())) {
        const QPoint centre = box.isEmpty() ? QPoint(size.width() / 2, size.height() / 2) : box.center();
        const int x = std::clamp(centre.x() - _viewSize.width() / 2, 0, std::max(size.width() - _viewSize.width(), 0));
        const int y =
            std::clamp(centre.y() - _viewSize.height() / 2, 0, std::max(size.height() - _viewSize.height(), 0));
        shown = box.translated(-x, -y);
        frame = _viewSize;
    }
    _view->setImage(image);
    _view->setBox(shown);
    _view->setFrame(frame);
}

void LibassLinePreview::setReferenceWidth(int width)
{
    if (width == _referenceWidth) {
        return;
    }
    _referenceWidth = width;
    rebuild();
}

void LibassLinePreview::resizeEvent(QResizeEvent*)
{
    rebuild();
}

void LibassLinePreview::showEvent(QShowEvent*)
{
    rebuild();
}

void LibassLinePreview::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ScreenChangeInternal) {
        rebuild();
    }
    QWidget::changeEvent(event);
}

void LibassLinePreview::setSurround(const QColor& color)
{
    _view->setBackdrop(kBackdrop, kBackdropRadius, color);
}

void LibassLinePreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(kBackdrop);
    p.drawRoundedRect(frameRect(), kBackdropRadius, kBackdropRadius);
}

} // namespace lirenna
