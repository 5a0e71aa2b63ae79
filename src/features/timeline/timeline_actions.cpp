/*
 * Builds the middle controls of the timeline tool row and keeps them in step with the selection:
 * editing buttons while anything is selected, zoom buttons otherwise. The buttons are children of
 * the row widget, the clear button of the chip. This object is also parented to the row, so all of
 * them go with it. Clicks reach the pane only through TimelineActionCallbacks, read at click time,
 * so setCallbacks may come after construction. setSelection, setPlayhead, setCallbacks and
 * retranslate store their input, then refresh recomputes visibility and enabled states.
 */
#include "features/timeline/timeline_actions.h"

#include "common/icons.h"
#include "common/theme.h"
#include "editor/editor_controller.h"
#include "features/timeline/subtitle_block.h"
#include "l10n/app_localizations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace lirenna {

namespace {

// Buttons take focus by Tab only, so a click does not move keyboard focus onto them. An empty key
// leaves the object name unset.
QToolButton* makeButton(QWidget* parent, const QString& key, TimelineIcon icon,
                        QColor color = QColor::fromRgba(AppTheme::ink))
{
    auto* b = new QToolButton(parent);
    if (!key.isEmpty()) {
        b->setObjectName(key);
    }
    b->setIcon(timelineIcon(icon, color));
    b->setIconSize(QSize(18, 18));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// The same text serves as the tooltip and as the name that accessible clients read.
void setTip(QToolButton* b, const QString& text)
{
    b->setToolTip(text);
    b->setAccessibleName(text);
}

} // namespace

// The localisation object is kept by address, so it must outlive this object or be replaced
// through retranslate first.
TimelineActions::TimelineActions(const AppLocalizations& l10n, QWidget* row) : QObject(row), _l10n(&l10n)
{
    setObjectName(QStringLiteral("timeline-actions"));
    _split = makeButton(row, QStringLiteral("timeline-split"), TimelineIcon::split);
    _style = makeButton(row, QStringLiteral("timeline-style"), TimelineIcon::palette);
    _edit = makeButton(row, QStringLiteral("timeline-edit"), TimelineIcon::edit);
    _duplicate = makeButton(row, QStringLiteral("timeline-duplicate"), TimelineIcon::duplicate);
    _chip = new QFrame(row);
    _chip->setObjectName(QStringLiteral("timeline-selection-chip"));
    _chip->setProperty("role", "selection-chip");
    auto* chipRow = new QHBoxLayout(_chip);
    chipRow->setContentsMargins(10, 2, 2, 2);
    chipRow->setSpacing(2);
    _chipLabel = new QLabel(_chip);
    _chipClear = makeButton(_chip, QStringLiteral("timeline-clear-selection"), TimelineIcon::close);
    _chipClear->setIconSize(QSize(14, 14));
    chipRow->addWidget(_chipLabel);
    chipRow->addWidget(_chipClear);
    _setStart = makeButton(row, QStringLiteral("set-start"), TimelineIcon::setStart);
    _setEnd = makeButton(row, QStringLiteral("set-end"), TimelineIcon::setEnd);
    _back = makeButton(row, QStringLiteral("timeline-back"), TimelineIcon::back);
    _forward = makeButton(row, QStringLiteral("timeline-forward"), TimelineIcon::forward);
    // The two shift buttons get a fixed square size and a raised look, unlike the flat auto-raised
    // buttons around them.
    for (QToolButton* b : {_back, _forward}) {
        b->setFixedSize(32, 32);
        b->setAutoRaise(false);
        b->setProperty("role", "step");
    }

    _zoomOut = makeButton(row, QStringLiteral("timeline-zoom-out"), TimelineIcon::zoomOut);
    _zoomIn = makeButton(row, QStringLiteral("timeline-zoom-in"), TimelineIcon::zoomIn);
    _fit = makeButton(row, QStringLiteral("timeline-fit"), TimelineIcon::fit);
    _fit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QFont small = _fit->font();
    small.setPixelSize(11);
    _fit->setFont(small);

    // Turns a pointer to one of the no-argument callback members into a click handler that reads
    // the member only when clicked. Callbacks set later therefore apply without reconnecting, and
    // an empty one makes the click do nothing.
    auto call = [this](std::function<void()> TimelineActionCallbacks::*member) {
        return [this, member] {
            if (const auto& f = _callbacks.*member) {
                f();
            }
        };
    };
    connect(_split, &QToolButton::clicked, this, call(&TimelineActionCallbacks::onSplit));
    connect(_style, &QToolButton::clicked, this, call(&TimelineActionCallbacks::onStyle));
    connect(_edit, &QToolButton::clicked, this, call(&TimelineActionCallbacks::onEdit));
    connect(_duplicate, &QToolButton::clicked, this, call(&TimelineActionCallbacks::onDuplicate));
    connect(_chipClear, &QToolButton::clicked, this, call(&TimelineActionCallbacks::onClearSelection));
    connect(_zoomOut, &QToolButton::clicked, this, call(&TimelineActionCallbacks::onZoomOut));
    connect(_zoomIn, &QToolButton::clicked, this, call(&TimelineActionCallbacks::onZoomIn));
    connect(_fit, &QToolButton::clicked, this, call(&TimelineActionCallbacks::onFit));
    connect(_setStart, &QToolButton::clicked, this, [this] {
        if (_callbacks.onSetEdge) {
            _callbacks.onSetEdge(SubtitleEdge::start);
        }
    });
    connect(_setEnd, &QToolButton::clicked, this, [this] {
        if (_callbacks.onSetEdge) {
            _callbacks.onSetEdge(SubtitleEdge::end);
        }
    });
    // Back and forward pass the same step with opposite signs.
    connect(_back, &QToolButton::clicked, this, [this] {
        if (_callbacks.onShift) {
            _callbacks.onShift(-timeline::moveStep);
        }
    });
    connect(_forward, &QToolButton::clicked, this, [this] {
        if (_callbacks.onShift) {
            _callbacks.onShift(timeline::moveStep);
        }
    });
    // refresh needs _l10n, which the initialiser already set. With no callbacks yet, the Style
    // button stays hidden.
    retranslate(l10n);
    refresh();
}

QList<QWidget*> TimelineActions::tools() const
{
    // _chipClear is not listed because it sits inside the chip's own layout.
    return {_split, _style, _edit, _duplicate, _chip, _setStart, _setEnd, _back, _forward, _zoomOut, _zoomIn, _fit};
}

void TimelineActions::retranslate(const AppLocalizations& l10n)
{
    _l10n = &l10n;
    setTip(_split, l10n.splitAtPlayhead());
    setTip(_style, l10n.tabStyle());
    setTip(_edit, l10n.editSubtitle());
    setTip(_duplicate, l10n.duplicateSubtitles());
    setTip(_chipClear, l10n.clearSelection());
    setTip(_setStart, l10n.setStartToPlayhead());
    setTip(_setEnd, l10n.setEndToPlayhead());
    setTip(_back, l10n.shiftBack100());
    setTip(_forward, l10n.shiftForward100());
    setTip(_zoomOut, l10n.zoomOut());
    setTip(_zoomIn, l10n.zoomIn());
    _fit->setText(l10n.timelineFit());
    _fit->setAccessibleName(l10n.timelineFit());
    refresh();
}

void TimelineActions::setCallbacks(TimelineActionCallbacks callbacks)
{
    _callbacks = std::move(callbacks);
    refresh();
}

void TimelineActions::setSelection(int count, AssEventPtr single, Duration playhead)
{
    _count = count;
    _single = std::move(single);
    _playhead = playhead;
    refresh();
}

// Only Split depends on the playhead. With nothing selected Split is hidden, so its enabled state
// waits for the next refresh.
void TimelineActions::setPlayhead(Duration playhead)
{
    _playhead = playhead;
    if (_count > 0) {
        _split->setEnabled(_single && EditorController::splitPoint(*_single, _playhead).has_value());
    }
}

void TimelineActions::refresh()
{
    // With several events selected and no single one, Split, Edit, Set start and Set end stay
    // visible but disabled.
    const bool editing = _count > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{_split, _edit, _duplicate, _setStart, _setEnd, _back, _forward}) {
        w->setVisible(editing);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{_zoomOut, _zoomIn, _fit}) {
        w->setVisible(!editing);
    }
    _split->setEnabled(_single && EditorController::splitPoint(*_single, _playhead).has_value());
    _style->setVisible(editing && static_cast<bool>(_callbacks.onStyle));
    _edit->setEnabled(static_cast<bool>(_single));
    _setStart->setEnabled(static_cast<bool>(_single));
    _setEnd->setEnabled(static_cast<bool>(_single));
    // The chip shows only for two or more selected events, but its label and accessible name are
    // updated for every count.
    _chip->setVisible(editing && _count > 1);
    _chipLabel->setText(_l10n->selectedCount(_count));
    _chip->setAccessibleName(_chipLabel->text());
}

} // namespace lirenna
