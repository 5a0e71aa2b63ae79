#include "features/preview/controls_bar.h"

#include "common/icons.h"
#include "common/playhead_value.h"
#include "common/theme.h"
#include "editor/editor_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

namespace lirenna {

namespace {

using namespace std::chrono_literals;

// The length of the time scale: the video when the lines end before it, else the
// last line's end plus five seconds, or two minutes for an empty project.
Duration projectLength(const EditorState& state)
{
    Duration maxEnd{0};
    bool any = false;
    for (const AssEventPtr& e : state.document->events) {
        maxEnd = std::max(maxEnd, e->end);
        any = true;
    }
    if (state.videoDuration && *state.videoDuration > Duration{0}) {
        return std::max(*state.videoDuration, maxEnd);
    }
    if (!any) {
        return 120s;
    }
    return maxEnd + 5s;
}

QToolButton* iconButton(const QString& objectName, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setAutoRaise(true);
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(36, 36);
    return b;
}

} // namespace

// The played part is filled from the slider's start side. Style sheets draw the
// "sub-page" on the left even when the slider runs right to left, so there the
// filled part is the "add-page".
void ControlsBar::styleSlider()
{
    AppTheme::setStyleProperty(_slider, "mirrored", layoutDirection() == Qt::RightToLeft);
}

// Right to left, time runs leftwards on the slider, so the buttons that move
// through time point along it; play keeps its usual shape.
void ControlsBar::placeIcons()
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    _back->setIcon(previewIcon(rtl ? PreviewGlyph::forward : PreviewGlyph::back));
    _forward->setIcon(previewIcon(rtl ? PreviewGlyph::back : PreviewGlyph::forward));
    _frameBack->setIcon(previewIcon(rtl ? PreviewGlyph::frameForward : PreviewGlyph::frameBack));
    _frameForward->setIcon(previewIcon(rtl ? PreviewGlyph::frameBack : PreviewGlyph::frameForward));
}

void ControlsBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LayoutDirectionChange) {
        styleSlider();
        placeIcons();
    }
    QWidget::changeEvent(event);
}

ControlsBar::ControlsBar(Scope& scope, PlayheadValue& playhead, QWidget* parent)
    : QWidget(parent)
    , _scope(scope)
    , _playhead(playhead)
    , _controller(scope.read(editorControllerProvider))
    , _play(iconButton(QStringLiteral("controls-play-pause"), this))
    , _back(iconButton(QStringLiteral("controls-back"), this))
    , _forward(iconButton(QStringLiteral("controls-forward"), this))
    , _frameBack(iconButton(QStringLiteral("controls-frameBack"), this))
    , _frameForward(iconButton(QStringLiteral("controls-frameForward"), this))
    , _slider(new QSlider(Qt::Horizontal, this))
    , _time(new QLabel(this))
{
    setObjectName(QStringLiteral("controls-bar"));
    _play->setAutoRaise(false);
    _play->setProperty("role", "play");
    placeIcons();
    _slider->setObjectName(QStringLiteral("controls-slider"));
    _slider->setMinimum(0);
    _slider->setMaximum(minimumRangeMs);
    _slider->setSingleStep(100);
    _slider->setPageStep(1000);
    _slider->setProperty("role", "seek");
    styleSlider();
    _time->setObjectName(QStringLiteral("controls-time"));
    QFont small = _time->font();
    small.setPixelSize(11);
    _time->setFont(small);
    _time->setMinimumWidth(_time->fontMetrics().horizontalAdvance(QStringLiteral("0:00:00.00")) + 4);
    _time->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    row->addWidget(_play);
    row->addWidget(_back);
    row->addWidget(_frameBack);
    row->addWidget(_frameForward);
    row->addWidget(_forward);
    row->addWidget(_slider, 1);
    row->addWidget(_time);

    std::weak_ptr<EditorController> weak = _controller;
    connect(_play, &QToolButton::clicked, this, [weak] {
        if (auto c = weak.lock()) {
            c->togglePlay();
        }
    });
    connect(_back, &QToolButton::clicked, this, [this, weak] {
        if (auto c = weak.lock()) {
            c->setPlayhead(std::max(Duration{0}, _playhead.value() - Duration{1s}));
        }
    });
    connect(_forward, &QToolButton::clicked, this, [this, weak] {
        if (auto c = weak.lock()) {
            c->setPlayhead(_playhead.value() + Duration{1s});
        }
    });
    connect(_frameBack, &QToolButton::clicked, this, [weak] {
        if (auto c = weak.lock()) {
            c->stepFrame(-1);
        }
    });
    connect(_frameForward, &QToolButton::clicked, this, [weak] {
        if (auto c = weak.lock()) {
            c->stepFrame(1);
        }
    });
    connect(_slider, &QSlider::valueChanged, this, [this, weak](int ms) {
        // Only the user's moves; the refresh below sets the value with signals blocked.
        if (auto c = weak.lock()) {
            c->setPlayhead(std::chrono::milliseconds(ms));
        }
    });
    connect(&_playhead, &PlayheadValue::changed, this, [this] { refresh(); });
    connect(_controller.get(), &EditorController::changed, this, [this](EditorChanges what) {
        if (what.testAnyFlags(EditorChange::document | EditorChange::video | EditorChange::playback)) {
            refresh();
        }
    });
    _localeListener = scope.listen(appLocalizationsProvider, [this] { retranslate(); });
    retranslate();
    refresh();
}

ControlsBar::~ControlsBar()
{
    _scope.unlisten(appLocalizationsProvider, _localeListener);
}

int ControlsBar::sliderMaximumMs(const EditorState& state)
{
    const qint64 lengthMs = std::chrono::duration_cast<std::chrono::milliseconds>(projectLength(state)).count();
    return int(std::clamp<qint64>(lengthMs, minimumRangeMs, std::numeric_limits<int>::max()));
}

void ControlsBar::retranslate()
{
    const auto& l10n = *_scope.read(appLocalizationsProvider);
    const QString playText = _shownPlaying ? l10n.pause() : l10n.play();
    _play->setToolTip(playText);
    _play->setAccessibleName(playText);
    _play->setIcon(previewIcon(_shownPlaying ? PreviewGlyph::pause : PreviewGlyph::play));
    _back->setToolTip(l10n.back1s());
    _back->setAccessibleName(l10n.back1s());
    _forward->setToolTip(l10n.forward1s());
    _forward->setAccessibleName(l10n.forward1s());
    _frameBack->setToolTip(l10n.previousFrame());
    _frameBack->setAccessibleName(l10n.previousFrame());
    _frameForward->setToolTip(l10n.nextFrame());
    _frameForward->setAccessibleName(l10n.nextFrame());
    _slider->setAccessibleName(l10n.timelinePosition());
}

void ControlsBar::refresh()
{
    const EditorState& state = _controller->state();
    if (state.isPlaying != _shownPlaying) {
        _shownPlaying = state.isPlaying;
        retranslate();
    }
    // Frames to step through only while the preview shows a video.
    const bool hasVideo = state.videoDuration.has_value();
    _frameBack->setEnabled(hasVideo);
    _frameForward->setEnabled(hasVideo);
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(_playhead.value()).count();
    const QSignalBlocker block(_slider);
    _slider->setMaximum(sliderMaximumMs(state));
    _slider->setValue(int(std::clamp<qint64>(ms, 0, _slider->maximum())));
    const QString text = formatAssTime(_playhead.value());
    _time->setText(
        _time->fontMetrics().elidedText(text, Qt::ElideRight, std::max(_time->width(), _time->minimumWidth())));
    _slider->setAccessibleDescription(text);
}

} // namespace lirenna
