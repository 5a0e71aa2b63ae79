/*
 * Forwards button clicks and slider moves to the editor controller, and redraws itself from the
 * controller's state and the shared playhead value. The constructor builds the widgets, places
 * them in one row, wires the signals and then runs retranslate and refresh. refresh is the one
 * path that writes the slider's range and value, the play icon and the time label, and it does so
 * with the slider's signals blocked, so only the user's moves reach setPlayhead. resizeEvent picks
 * one row or two through arrange, which rebuilds the grid only when that choice changes. The
 * locale listener registered in the constructor is removed in the destructor.
 */
#include "features/preview/controls_bar.h"

#include "common/icons.h"
#include "common/playhead_value.h"
#include "common/theme.h"
#include "editor/editor_controller.h"
#include "editor/playhead_time.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>

namespace lirenna {

namespace {

using namespace std::chrono_literals;

// The end of the slider: the video's length while one is loaded (the picture ends
// there; lines beyond it stay reachable on the timeline), otherwise two minutes or
// the last line's end when that is later.
Duration seekRangeEnd(const EditorState& state)
{
    // A zero or negative video length falls through to the lines, as if no video were loaded.
    if (state.videoDuration && *state.videoDuration > Duration{0}) {
        return *state.videoDuration;
    }
    // Starting from two minutes gives a short or empty document a usable slider: lines ending at
    // 0:45 and 3:10 give 3:10, and no lines give 2:00.
    Duration end = Duration{std::chrono::milliseconds(ControlsBar::minimumRangeMs)};
    for (const AssEventPtr& e : state.document->events) {
        end = std::max(end, e->end);
    }
    return end;
}

// A click in the groove moves the handle there and goes on as a drag, instead of
// paging a step towards the click.
class SeekSlider final : public QSlider {
public:
    using QSlider::QSlider;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Only left presses on a slider with a non-empty range; when maximum equals minimum there
        // is no range to map a position onto.
        if (event->button() == Qt::LeftButton && maximum() > minimum()) {
            QStyleOptionSlider option;
            initStyleOption(&option);
            const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
            const QPoint at = event->position().toPoint();
            // A press on the handle itself is left to QSlider, so grabbing the handle does not
            // make it jump.
            if (!handle.contains(at)) {
                const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
                // span is how far the handle's left edge can travel, at least 1 when the groove is
                // no wider than the handle; x puts the handle's centre under the pointer. Groove
                // at 10 and 210 wide, handle 20 wide, click at 120: span 190 and x 100, about
                // 100/190 of the range.
                const int span = std::max(1, groove.width() - handle.width());
                const int x = at.x() - groove.x() - handle.width() / 2;
                // setValue emits valueChanged, which moves the playhead; the handle is now under
                // the pointer, so the base handler below starts a drag from there.
                setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), x, span, option.upsideDown));
            }
        }
        QSlider::mousePressEvent(event);
    }
};

// Every icon button gets the same fixed size, which resizeEvent counts on when it takes five times
// _play's width.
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

// _twoLines starts empty, so the first call always builds the grid; later calls with the same
// choice leave it alone.
void ControlsBar::arrange(bool twoLines)
{
    if (_twoLines == twoLines) {
        return;
    }
    _twoLines = twoLines;
    auto* grid = static_cast<QGridLayout*>(layout());
    // Every widget is taken out first so it can be put back at its new cell; the widgets stay
    // children of the bar.
    for (QWidget* w :
         std::initializer_list<QWidget*>{_play, _back, _frameBack, _frameForward, _forward, _slider, _time}) {
        grid->removeWidget(w);
    }
    int column = 0;
    for (QWidget* b : std::initializer_list<QWidget*>{_play, _back, _frameBack, _frameForward, _forward}) {
        grid->addWidget(b, 0, column++);
    }
    // Clears any stretch left from the other arrangement, so column 5, the slider's, is the only
    // one that grows.
    for (int c = 0; c < 7; ++c) {
        grid->setColumnStretch(c, 0);
    }
    // Two lines: buttons in columns 0–4, the time right-aligned in column 5, and the slider across
    // all six columns below. One line: buttons, slider, then time.
    if (twoLines) {
        grid->addWidget(_time, 0, 5, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(_slider, 1, 0, 1, 6);
        grid->setColumnStretch(5, 1);
    } else {
        grid->addWidget(_slider, 0, 5);
        grid->addWidget(_time, 0, 6);
        grid->setColumnStretch(5, 1);
    }
}

// The slider keeps a usable width: below it, it goes under the buttons.
void ControlsBar::resizeEvent(QResizeEvent* event)
{
    const QMargins m = layout()->contentsMargins();
    // What the single row needs besides the slider: five buttons, six 6-pixel gaps and the time's
    // minimum width. With 36-pixel buttons and a 70-pixel time that is 286; adding 16 of margins
    // and 120 for the slider, a bar narrower than 422 goes to two lines.
    const int buttons = 5 * _play->width() + 6 * 6 + _time->minimumWidth();
    arrange(event->size().width() < m.left() + m.right() + buttons + minimumSliderWidth);
    QWidget::resizeEvent(event);
}

// The play/pause icon is left out here because it follows the shown playing state and is set in
// retranslate.
void ControlsBar::placeIcons()
{
    _back->setIcon(previewIcon(PreviewGlyph::back));
    _forward->setIcon(previewIcon(PreviewGlyph::forward));
    _frameBack->setIcon(previewIcon(PreviewGlyph::frameBack));
    _frameForward->setIcon(previewIcon(PreviewGlyph::frameForward));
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
    , _slider(new SeekSlider(Qt::Horizontal, this))
    , _time(new QLabel(this))
{
    setObjectName(QStringLiteral("controls-bar"));
    // Time runs left to right here as on the timeline's ruler, in every language: the
    // buttons keep their order and the slider starts at the left.
    setLayoutDirection(Qt::LeftToRight);
    _play->setAutoRaise(false);
    _play->setProperty("role", "play");
    placeIcons();
    _slider->setObjectName(QStringLiteral("controls-slider"));
    _slider->setMinimum(0);
    // The maximum is only a starting value; refresh replaces it from the state. Arrow keys then
    // move 0.1 s and Page Up/Down one second.
    _slider->setMaximum(minimumRangeMs);
    _slider->setSingleStep(100);
    _slider->setPageStep(1000);
    // The played part, left of the handle, is filled (see the "seek" role).
    _slider->setProperty("role", "seek");
    _time->setObjectName(QStringLiteral("controls-time"));
    QFont small = _time->font();
    small.setPixelSize(11);
    _time->setFont(small);
    // Wide enough for a time with hours in the 11-pixel font, so resizeEvent can rely on this
    // minimum width.
    _time->setMinimumWidth(_time->fontMetrics().horizontalAdvance(QStringLiteral("0:00:00.00")) + 4);
    _time->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    // The first arrangement is one row; resizeEvent moves the slider down once the bar is too
    // narrow.
    arrange(false);

    // The lambdas capture a weak pointer, not a shared one, so the connections do not themselves
    // hold the controller.
    std::weak_ptr<EditorController> weak = _controller;
    connect(_play, &QToolButton::clicked, this, [weak] {
        if (auto c = weak.lock()) {
            c->togglePlay();
        }
    });
    connect(_back, &QToolButton::clicked, this, [this, weak] {
        if (auto c = weak.lock()) {
            // One second back, stopping at zero: a playhead at 0.4 s goes to 0.
            c->setPlayhead(std::max(Duration{0}, _playhead.value() - Duration{1s}));
        }
    });
    connect(_forward, &QToolButton::clicked, this, [this, weak] {
        if (auto c = weak.lock()) {
            // Not past the slider's end; a playhead already beyond it stays where it is.
            const Duration end{std::chrono::milliseconds(sliderMaximumMs(c->state()))};
            // The inner min stops at the slider's end and the outer max keeps the move from going
            // backwards: with an end of 120 s, 119.5 s goes to 120 s and 130 s stays at 130 s.
            c->setPlayhead(std::max(_playhead.value(), std::min(_playhead.value() + Duration{1s}, end)));
        }
    });
    connect(_frameBack, &QToolButton::clicked, this, [weak] {
        if (auto c = weak.lock()) {
            // These buttons are enabled only while a video is loaded; refresh sets that.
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
    // A playhead move, or a controller change to the document, video or playback, redraws the bar;
    // other changes are ignored.
    connect(&_playhead, &PlayheadValue::changed, this, [this] { refresh(); });
    connect(_controller.get(), &EditorController::changed, this, [this](EditorChanges what) {
        if (what.testAnyFlags(EditorChange::document | EditorChange::video | EditorChange::playback)) {
            refresh();
        }
    });
    // The listener's id is kept for the destructor's unlisten.
    _localeListener = scope.listen(appLocalizationsProvider, [this] { retranslate(); });
    retranslate();
    refresh();
}

ControlsBar::~ControlsBar()
{
    // Without this, a later locale change would call retranslate on a destroyed bar.
    _scope.unlisten(appLocalizationsProvider, _localeListener);
}

int ControlsBar::sliderMaximumMs(const EditorState& state)
{
    // QSlider takes int, so the length is clamped to 1 through INT_MAX milliseconds; a floor of 1
    // keeps the maximum above the minimum of 0, so clicks in the groove still seek.
    const qint64 lengthMs = std::chrono::duration_cast<std::chrono::milliseconds>(seekRangeEnd(state)).count();
    return int(std::clamp<qint64>(lengthMs, 1, std::numeric_limits<int>::max()));
}

void ControlsBar::retranslate()
{
    const auto& l10n = *_scope.read(appLocalizationsProvider);
    // The text and icon follow _shownPlaying, which refresh updates before calling this whenever
    // playing flips.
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
    // Everything is retranslated only when the playing state flips, because retranslate resets
    // every tooltip and name.
    if (state.isPlaying != _shownPlaying) {
        _shownPlaying = state.isPlaying;
        retranslate();
    }
    // Frames to step through only while the preview shows a video.
    const bool hasVideo = state.videoDuration.has_value();
    _frameBack->setEnabled(hasVideo);
    _frameForward->setEnabled(hasVideo);
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(_playhead.value()).count();
    // With signals blocked, setMaximum and setValue do not emit valueChanged, which would
    // otherwise send a clamped or rounded value back to setPlayhead.
    const QSignalBlocker block(_slider);
    _slider->setMaximum(sliderMaximumMs(state));
    // A playhead past the end, or below zero, pins the handle at that end and leaves the playhead
    // unchanged.
    _slider->setValue(int(std::clamp<qint64>(ms, 0, _slider->maximum())));
    // Whether hours are shown depends on the span of the lines and the video, not on the current
    // time.
    const QString text = formatPlayheadTime(
        _playhead.value(), playheadTimeUsesHours(playheadSpan(state.document->events, state.videoDuration)));
    // Elided to the label's width, or to its minimum width while it has not been laid out yet.
    _time->setText(
        _time->fontMetrics().elidedText(text, Qt::ElideRight, std::max(_time->width(), _time->minimumWidth())));
    _slider->setAccessibleDescription(text);
}

} // namespace lirenna
