#include "features/edit_dialog/line_preview_box.h"

#include "ass/ass_generator.h"
#include "ass/transition_engine.h"
#include "features/preview/preview_providers.h"
#include "state/scope.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace lirenna {

namespace {

constexpr int maxLongSide = 1920;

std::int64_t previewTimeMs(const AssEvent& event)
{
    const TransitionSpec spec = TransitionEngine::specOf(event.text);
    const std::int64_t inMs = spec.inPreset == TransitionPreset::none ? 0 : spec.inMs;
    const std::int64_t outMs = spec.outPreset == TransitionPreset::none ? 0 : spec.outMs;
    const auto lineMs = std::chrono::duration_cast<std::chrono::milliseconds>(event.end - event.start).count();
    return TransitionEngine::clampDurations(inMs, outMs, lineMs).first;
}

} // namespace

LinePreviewBox::LinePreviewBox(Scope& scope, QWidget* parent)
    : QFrame(parent), _scope(scope), _debounce(new QTimer(this))
{
    setObjectName(QStringLiteral("edit-preview"));
    setFrameShape(QFrame::NoFrame);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumHeight(60);
    _debounce->setSingleShot(true);
    _debounce->setInterval(30);
    connect(_debounce, &QTimer::timeout, this, &LinePreviewBox::_request);
}

LinePreviewBox::~LinePreviewBox() = default;

double LinePreviewBox::_aspect() const
{
    return (!_info || _info->playResY < 1) ? 16.0 / 9.0 : double(_info->playResX) / double(_info->playResY);
}

int LinePreviewBox::heightForWidth(int width) const
{
    return std::max(minimumHeight(), int(std::lround(width / _aspect())));
}

QSize LinePreviewBox::sizeHint() const
{
    return {520, heightForWidth(520)};
}

void LinePreviewBox::setLine(AssEventPtr event, AssStylePtr style, std::shared_ptr<const AssScriptInfo> scriptInfo)
{
    const bool same = _event && event && _event->text == event->text && _event->duration() == event->duration()
                      && _style == style && _info == scriptInfo;
    const bool reshaped = !_info || !scriptInfo || _info->playResX != scriptInfo->playResX
                          || _info->playResY != scriptInfo->playResY;
    _event = std::move(event);
    _style = std::move(style);
    _info = std::move(scriptInfo);
    if (reshaped) {
        updateGeometry();
    }
    if (!same) {
        _debounce->start();
    }
}

void LinePreviewBox::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    _debounce->start();
}

void LinePreviewBox::_request()
{
    if (!_event || !_style || !_info) {
        return;
    }
    // Keep the script's aspect ratio inside the box.
    const double aspect = _aspect();
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    QSizeF fit(area.width(), area.width() / aspect);
    if (fit.height() > area.height()) {
        fit = QSizeF(area.height() * aspect, area.height());
    }
    const double ratio = devicePixelRatioF();
    QSize size(int(std::lround(fit.width() * ratio)), int(std::lround(fit.height() * ratio)));
    if (std::max(size.width(), size.height()) > maxLongSide) {
        size = size.scaled(maxLongSide, maxLongSide, Qt::KeepAspectRatio);
    }
    if (size.width() <= 0 || size.height() <= 0) {
        return;
    }
    SubtitleEngine* engine = _scope.read(subtitleEngineProvider).get();
    const int generation = ++_generation;
    Duration d = _event->end - _event->start;
    if (d < Duration(1)) {
        d = std::chrono::seconds(2);
    }
    auto document = AssDocument::empty();
    document->scriptInfo = _info->copy();
    AssStyleMap styles;
    styles.insert(_style->name, _style);
    document->styles = styles;
    AssEventPtr line = _event->copyWith({.start = Duration(0), .end = d, .style = _style->name});
    document->events.append(line);
    const QString text = AssGenerator::generate(*document);
    const qint64 t = previewTimeMs(*line);
    QPointer<LinePreviewBox> self(this);
    engine->renderDetached(text, size.width(), size.height(), int(_info->playResX), int(_info->playResY), t)
        .then(this, [self, generation, size](const SubtitleFrame& frame) {
            if (!self || self->_generation != generation) {
                return;
            }
            self->_renders++;
            if (frame.result == LirResult::changed && frame.width > 0 && frame.height > 0
                && frame.pixels.size() >= qsizetype(frame.width) * frame.height * 4) {
                const QByteArray pixels = frame.pixels;
                self->_image = QImage(reinterpret_cast<const uchar*>(pixels.constData()), frame.width, frame.height,
                                      frame.width * 4, QImage::Format_RGBA8888_Premultiplied,
                                      [](void* p) { delete static_cast<QByteArray*>(p); }, new QByteArray(pixels));
                self->_box = QRect(frame.x, frame.y, frame.width, frame.height);
            } else if (frame.result == LirResult::empty) {
                self->_image = QImage();
                self->_box = QRect();
            }
            self->_frame = size;
            self->update();
            Q_EMIT self->rendered();
        });
}

void LinePreviewBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setPen(QColor(255, 255, 255, 60));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    if (_image.isNull() || _frame.isEmpty()) {
        return;
    }
    const double ratio = devicePixelRatioF();
    const QSizeF shown(_frame.width() / ratio, _frame.height() / ratio);
    const QPointF origin((width() - shown.width()) / 2, (height() - shown.height()) / 2);
    const double sx = shown.width() / _frame.width();
    const double sy = shown.height() / _frame.height();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(origin.x() + _box.left() * sx, origin.y() + _box.top() * sy, _box.width() * sx,
                       _box.height() * sy),
                _image);
}

} // namespace lirenna
