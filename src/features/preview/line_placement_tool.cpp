/*
 * Outlines the single selected line's rendered box over the picture and turns mouse drags and
 * arrow keys on it into position, rotation and origin edits. refresh asks the subtitle engine to
 * render the line alone at the playhead, at a frame no larger than 1920 pixels on its long side,
 * and scales the answered rectangle back to this control. A generation counter discards answers
 * overtaken by later changes, and a stale flag queues exactly one more request while one is in
 * flight. A press records the line, its anchor and its angles in script pixels; each move rebuilds
 * the line from that record through LinePlacement, and the editor gesture opens on the first real
 * change and closes on release.
 */
#include "features/preview/line_placement_tool.h"

#include "ass/ass_generator.h"
#include "ass/line_overrides.h"
#include "ass/line_placement.h"
#include "common/playhead_value.h"
#include "common/theme.h"
#include "editor/editor_controller.h"
#include "features/preview/preview_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "state/scope.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace lirenna {

namespace {

// Caps the long side of the frame asked of the renderer; the box is then scaled back from whatever
// frame size was asked.
constexpr int kMaxFrameSide = 1920; // as the subtitle overlay renders
// Distance in control pixels from the box edge to the centre of the turning handle.
constexpr qreal kHandleGap = 26;
// A press within this radius plus 3 pixels of the handle's centre turns the line.
constexpr qreal kHandleRadius = 7;
constexpr qreal kGrab = 6; // extra pixels around the box that still grab it

// Degrees between -180 and 180 from the positive x axis; y is negated because screen y grows
// downward, so pivot (0,0) and point (0,-10) give atan2(10,0) = 90.
double pointerAngle(QPointF pivot, QPointF at)
{
    // Counter-clockwise on screen, as "\frz" turns.
    return std::atan2(-(at.y() - pivot.y()), at.x() - pivot.x()) * 180.0 / M_PI;
}

} // namespace

// Editor changes to the document, selection, playback or video, playhead moves and engine status
// changes each call refresh; other editor changes leave the box as it is.
LinePlacementTool::LinePlacementTool(Scope& scope, PlayheadValue& playhead, std::function<QSize()> storage,
                                     QWidget* parent)
    : QWidget(parent)
    , _scope(scope)
    , _editor(scope.read(editorControllerProvider))
    , _engine(scope.read(subtitleEngineProvider))
    , _playhead(playhead)
    , _storage(std::move(storage))
{
    setObjectName(QStringLiteral("preview-placement"));
    // Arrow keys reach keyPressEvent only after a click has given this control the focus.
    setFocusPolicy(Qt::ClickFocus);
    // Tracking lets mouseMoveEvent set the cursor while no button is held.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(_editor.get(), &EditorController::changed, this, [this](EditorChanges what) {
        if (what.testAnyFlags(EditorChange::document | EditorChange::selection | EditorChange::playback
                              | EditorChange::video)) {
            refresh();
        }
    });
    connect(&_playhead, &PlayheadValue::changed, this, [this] { refresh(); });
    connect(_engine.get(), &SubtitleEngine::statusChanged, this, [this] { refresh(); });
    _localeListener = scope.listen(appLocalizationsProvider, [this] { retranslate(); });
    retranslate();
    refresh();
}

// A drag still open when the control goes ends its history step, so the editor is not left inside
// a gesture.
LinePlacementTool::~LinePlacementTool()
{
    _scope.unlisten(appLocalizationsProvider, _localeListener);
    if (_gestureOpen) {
        _editor->endGesture(QStringLiteral("placement"));
    }
}

void LinePlacementTool::retranslate()
{
    const auto l10n = _scope.read(appLocalizationsProvider);
    setAccessibleName(l10n->placeOnPicture());
    setAccessibleDescription(l10n->placeOnPictureHint());
}

// Moving to another screen can change devicePixelRatioF, and with it the frame size asked of the
// renderer.
void LinePlacementTool::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ScreenChangeInternal) {
        refresh();
    }
    QWidget::changeEvent(event);
}

AssEventPtr LinePlacementTool::line() const
{
    const EditorState& state = _editor->state();
    if (state.isPlaying || state.selectedIds.size() != 1 || !state.document) {
        return nullptr;
    }
    return _editor->eventById(state.selectedIds.first());
}

AssStylePtr LinePlacementTool::styleOf(const AssEvent& event) const
{
    return EditorController::_styleOf(*_editor->state().document, event);
}

// Scales linearly to the script's play resolution; max with 1 keeps a zero-sized control from
// dividing by zero, e.g. playRes 1920x1080 over a 960x540 control maps (480,270) to (960,540).
QPointF LinePlacementTool::toScript(QPointF control) const
{
    const QSize res = LinePlacement::playRes(*_editor->state().document->scriptInfo);
    return QPointF(control.x() * res.width() / std::max(width(), 1),
                   control.y() * res.height() / std::max(height(), 1));
}

QPointF LinePlacementTool::toControl(QPointF script) const
{
    const QSize res = LinePlacement::playRes(*_editor->state().document->scriptInfo);
    return QPointF(script.x() * width() / res.width(), script.y() * height() / res.height());
}

// The handle goes above only when the whole circle fits: a box top at 33 (26 + 7) or more puts it
// at top − 26, otherwise it sits at bottom + 26.
QPointF LinePlacementTool::turnHandle() const
{
    // Above the box, or below it when the box touches the top.
    const qreal y = _box.top() >= kHandleGap + kHandleRadius ? _box.top() - kHandleGap : _box.bottom() + kHandleGap;
    return QPointF(_box.center().x(), y);
}

QPointF LinePlacementTool::pivotPoint() const
{
    const AssEventPtr event = line();
    if (!event) {
        return {};
    }
    const AssStylePtr style = styleOf(*event);
    return toControl(LinePlacement::pivot(*event, *LineOverrides::effective(*event, *style),
                                          *_editor->state().document->scriptInfo));
}

// An equal box returns early, with no repaint and no boxChanged.
void LinePlacementTool::setBox(const QRectF& box)
{
    if (box == _box) {
        return;
    }
    _box = box;
    update();
    Q_EMIT boxChanged();
}

void LinePlacementTool::refresh()
{
    const AssEventPtr event = line();
    // Without a line, a size or a ready engine the box is cleared, and the generation bump makes
    // any answer already on its way be dropped when it lands.
    if (!event || width() <= 0 || height() <= 0 || _engine->status() != EngineStatus::ready) {
        ++_generation; // an answer in flight is for what no longer stands
        _inFlight = false;
        _stale = false;
        setBox({});
        return;
    }
    // Only one render runs at a time; changes meanwhile just set _stale, and the answer handler
    // then calls refresh once, folding any number of changes into one more render.
    if (_inFlight) {
        _stale = true;
        return;
    }
    _stale = false;
    _inFlight = true;
    const int g = ++_generation;
    const AssDocument& document = *_editor->state().document;
    // A copy of the document holding only this line, so the box the renderer reports covers this
    // line and nothing else.
    const QString text = AssGenerator::generate(*document.copyWith(AssEventList{event}));
    // Device pixels of the control, shrunk uniformly past 1920: a 1600x1000 control at ratio 2 is
    // 3200x2000, scaled by 0.6 to 1920x1200.
    double w = width() * devicePixelRatioF();
    double h = height() * devicePixelRatioF();
    const double longest = std::max(w, h);
    if (longest > kMaxFrameSide) {
        w *= kMaxFrameSide / longest;
        h *= kMaxFrameSide / longest;
    }
    // Rounding and a floor of 1 keep the frame size valid for very small controls.
    const int frameW = std::max(int(std::lround(w)), 1);
    const int frameH = std::max(int(std::lround(h)), 1);
    // With no storage callback or an empty answer, the script's play resolution is used as the
    // picture size.
    QSize storage = _storage ? _storage() : QSize();
    if (storage.isEmpty()) {
        storage = LinePlacement::playRes(*document.scriptInfo);
    }
    // The playhead count divided by 1000 gives the milliseconds the renderer takes.
    const qint64 ms = _playhead.value().count() / 1000;
    _engine->renderDetached(text, frameW, frameH, storage.width(), storage.height(), ms)
        .then(this, [this, g, frameW, frameH](const SubtitleFrame& frame) {
            // An answer from before a later refresh or clear is dropped; whichever call bumped the
            // generation has already reset _inFlight.
            if (g != _generation) {
                return;
            }
            _inFlight = false;
            // Scale factors from frame pixels back to control pixels, since the frame may be
            // smaller than the control's device pixels.
            const double sx = double(width()) / frameW;
            const double sy = double(height()) / frameH;
            if (frame.result == LirResult::changed && frame.width > 0 && frame.height > 0) {
                setBox(QRectF(frame.x * sx, frame.y * sy, frame.width * sx, frame.height * sy));
            } else if (frame.result == LirResult::empty) {
                setBox({}); // the line shows nothing at the playhead
            }
            // boxChanged is emitted here even when setBox changed nothing, so anything waiting on
            // settled() learns the answer arrived; with a newer change pending, the signal waits
            // for that render instead.
            if (_stale) {
                refresh();
            } else {
                Q_EMIT boxChanged();
            }
        });
}

// Order of precedence: Alt anywhere while a box is outlined sets the origin, then the handle, then
// the box grown by kGrab on every side.
LinePlacementTool::Drag LinePlacementTool::dragAt(QPointF at, Qt::KeyboardModifiers modifiers) const
{
    if (_box.isEmpty() || !line()) {
        return Drag::none;
    }
    if (modifiers & Qt::AltModifier) {
        return Drag::origin;
    }
    if (QLineF(at, turnHandle()).length() <= kHandleRadius + 3) {
        return Drag::turn;
    }
    if (_box.adjusted(-kGrab, -kGrab, kGrab, kGrab).contains(at)) {
        return Drag::move;
    }
    return Drag::none;
}

void LinePlacementTool::mousePressEvent(QMouseEvent* event)
{
    // Presses that start no drag are ignored so they reach the widgets beneath.
    const Drag drag = event->button() == Qt::LeftButton ? dragAt(event->position(), event->modifiers()) : Drag::none;
    if (drag == Drag::none) {
        event->ignore();
        return;
    }
    // dragAt returns a drag only when line() is non-null, so start is valid here.
    const AssEventPtr start = line();
    const AssStylePtr style = styleOf(*start);
    const AssStylePtr effective = LineOverrides::effective(*start, *style);
    const AssScriptInfo& info = *_editor->state().document->scriptInfo;
    _drag = drag;
    _dragStart = start;
    _pressScript = toScript(event->position());
    _anchorAtPress = LinePlacement::anchor(*start, *effective, info);
    _angleAtPress = effective->angle;
    // This angle is subtracted later, so the line turns by how far the pointer swings around the
    // pivot rather than snapping to the pointer's absolute angle.
    _pointerAngleAtPress = pointerAngle(LinePlacement::pivot(*start, *effective, info), _pressScript);
    // Alt+press puts the origin under the pointer at once, without waiting for a move.
    if (drag == Drag::origin) {
        dragTo(event->position());
    }
    event->accept();
}

// Each call rebuilds the line from _dragStart and the press record, not from the current line, so
// rounding does not accumulate over many moves.
void LinePlacementTool::dragTo(QPointF at)
{
    const AssEvent& start = *_dragStart;
    const AssStylePtr style = styleOf(start);
    const AssScriptInfo& info = *_editor->state().document->scriptInfo;
    const QPointF script = toScript(at);
    AssEventPtr placed;
    switch (_drag) {
    case Drag::move: {
        const QPointF by = script - _pressScript;
        // Back where it started (to the script pixel), the line is as it was.
        placed = std::abs(by.x()) < 0.5 && std::abs(by.y()) < 0.5
            ? _dragStart
            : LinePlacement::moveTo(start, _anchorAtPress + by, *style, info);
        break;
    }
    case Drag::turn: {
        const QPointF pivot = LinePlacement::pivot(start, *LineOverrides::effective(start, *style), info);
        // New angle is the press angle plus the pointer's swing: press angle 10 with the pointer
        // going from 30 to 75 degrees gives 55.
        placed = LinePlacement::rotateTo(start, _angleAtPress + pointerAngle(pivot, script) - _pointerAngleAtPress,
                                         *style, info);
        break;
    }
    case Drag::origin:
        placed = LinePlacement::setOrigin(start, script, *style, info);
        break;
    case Drag::none:
        return;
    }
    // Comparing text with the current line skips updates that would change nothing, such as a move
    // back to the start.
    const AssEventPtr current = _editor->eventById(start.id);
    if (placed && current && placed->text != current->text) {
        // The step begins with the first change: a press that moves nothing leaves the history alone.
        if (!_gestureOpen) {
            _gestureOpen = true;
            _editor->beginGesture();
        }
        _editor->updateEvent(start.id, placed);
    }
}

// Without a drag only the cursor follows what a press here would do; the event is ignored so it
// still reaches widgets beneath.
void LinePlacementTool::mouseMoveEvent(QMouseEvent* event)
{
    if (_drag != Drag::none) {
        dragTo(event->position());
        return;
    }
    switch (dragAt(event->position(), event->modifiers())) {
    case Drag::move:
        setCursor(Qt::SizeAllCursor);
        break;
    case Drag::turn:
    case Drag::origin:
        setCursor(Qt::CrossCursor);
        break;
    case Drag::none:
        unsetCursor();
        break;
    }
    event->ignore();
}

void LinePlacementTool::mouseReleaseEvent(QMouseEvent* event)
{
    if (_drag == Drag::none || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The release point is applied before the drag ends, so the last pointer position counts.
    dragTo(event->position());
    _drag = Drag::none;
    _dragStart.reset();
    // exchange reads and clears the flag together, so the step is ended once.
    if (std::exchange(_gestureOpen, false)) {
        _editor->endGesture(QStringLiteral("placement"));
    }
}

void LinePlacementTool::keyPressEvent(QKeyEvent* event)
{
    QPointF step;
    switch (event->key()) {
    case Qt::Key_Left:
        step = QPointF(-1, 0);
        break;
    case Qt::Key_Right:
        step = QPointF(1, 0);
        break;
    case Qt::Key_Up:
        step = QPointF(0, -1);
        break;
    case Qt::Key_Down:
        step = QPointF(0, 1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    const AssEventPtr event0 = line();
    // The keypad flag is masked off so keypad arrows act like the others.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // With no line, during a drag, or with modifiers other than Shift, the key goes to the base
    // class.
    if (!event0 || _drag != Drag::none || (mods != Qt::NoModifier && mods != Qt::ShiftModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const AssStylePtr style = styleOf(*event0);
    const AssScriptInfo& info = *_editor->state().document->scriptInfo;
    const QPointF from = LinePlacement::anchor(*event0, *LineOverrides::effective(*event0, *style), info);
    const double by = mods == Qt::ShiftModifier ? 10 : 1;
    // Each key press updates the line on its own, with no beginGesture around it.
    _editor->updateEvent(event0->id, LinePlacement::moveTo(*event0, from + step * by, *style, info));
    event->accept();
}

// A new size means a new frame size and scale, so the box is asked for again.
void LinePlacementTool::resizeEvent(QResizeEvent*)
{
    refresh();
}

void LinePlacementTool::paintEvent(QPaintEvent*)
{
    if (_box.isEmpty()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor accent = QColor::fromRgba(AppTheme::accentLight);
    // A dark line under the light one, so the outline reads over any picture.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 150), 3));
    // The half-pixel outset keeps the outline just outside the box.
    p.drawRect(_box.adjusted(-0.5, -0.5, 0.5, 0.5));
    QPen outline(accent, 1.5);
    // A solid outline shows the focus is here and the arrow keys will act on the line.
    outline.setStyle(hasFocus() ? Qt::SolidLine : Qt::DashLine);
    p.setPen(outline);
    p.drawRect(_box.adjusted(-0.5, -0.5, 0.5, 0.5));
    const QPointF handle = turnHandle();
    // The connecting line starts at whichever edge the handle sits beyond.
    const QPointF edge(_box.center().x(), handle.y() < _box.top() ? _box.top() : _box.bottom());
    p.setPen(QPen(accent, 1.5));
    p.drawLine(edge, handle);
    p.setBrush(accent);
    p.setPen(QPen(QColor(0, 0, 0, 150), 1.5));
    p.drawEllipse(handle, kHandleRadius, kHandleRadius);
    // The point the line turns around.
    const QPointF pivot = pivotPoint();
    // Same dark-under-light drawing as the outline, making a 14-pixel cross.
    p.setPen(QPen(QColor(0, 0, 0, 150), 3));
    p.drawLine(pivot - QPointF(7, 0), pivot + QPointF(7, 0));
    p.drawLine(pivot - QPointF(0, 7), pivot + QPointF(0, 7));
    p.setPen(QPen(accent, 1.5));
    p.drawLine(pivot - QPointF(7, 0), pivot + QPointF(7, 0));
    p.drawLine(pivot - QPointF(0, 7), pivot + QPointF(0, 7));
}

} // namespace lirenna
