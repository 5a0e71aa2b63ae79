/*
 * Builds the timeline's tool row (time readout, action tools and five buttons) above a
 * TimelineView, and keeps both in step with the editor controller, the playhead, the locale, the
 * frame timing and the waveform extractor. Editor changes pass through onStateChanged, which
 * compares them with the last watched state and only then calls rebuild to push fresh inputs to
 * the view and the actions. Playhead steps only refresh the readout and the actions' edit point.
 * Gestures on the view reach the editor through the callbacks set in the constructor, and each one
 * reads the state when it runs. Snapping, shot sensitivity, waveform gain and band height are read
 * from preferences at start and written back when they change.
 */
#include "features/timeline/timeline_pane.h"

#include "common/icons.h"
#include "common/playhead_value.h"
#include "common/theme.h"
#include "editor/editor_controller.h"
#include "editor/playhead_time.h"
#include "editor/video_frame_timing_provider.h"
#include "features/edit_dialog/show_subtitle_edit_dialog.h"
#include "features/subtitle_list/subtitle_list_panel.h"
#include "features/timeline/timeline_actions.h"
#include "features/timeline/timeline_layout.h"
#include "features/timeline/timeline_painters.h"
#include "features/timeline/timeline_view.h"
#include "features/timeline/tool_flow_layout.h"
#include "frames/frame_table.h"
#include "frames/video_frame_timing.h"
#include "l10n/locale_controller.h"
#include "reading/reading_controller.h"
#include "state/diagnostic_log.h"
#include "storage/preferences.h"
#include "video/bundled_binary_runner.h"
#include "waveform/waveform_extractor.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lirenna {

namespace {

// The key doubles as the button's object name; the icon is drawn in color at 18 by 18 pixels.
QToolButton* rowButton(QWidget* parent, const QString& key, TimelineIcon icon,
                       QColor color = QColor::fromRgba(AppTheme::ink))
{
    auto* b = new QToolButton(parent);
    b->setObjectName(key);
    b->setIcon(timelineIcon(icon, color));
    b->setIconSize(QSize(18, 18));
    b->setAutoRaise(true);
    return b;
}

// Both sizeHint and paintEvent use this font, so the measured size matches the drawn text.
QFont readoutFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(11);
    return f;
}

} // namespace

// Figures are drawn fixed-width, so text of the same length keeps the same width; a new layout is
// needed only when the length changes, for example when an hours field appears.
void TimeReadout::setText(const QString& text)
{
    const bool resized = text.size() != _text.size();
    _text = text;
    setAccessibleName(text);
    if (resized) {
        updateGeometry();
    }
    update();
}

// Tabular width and line height, each rounded up, with 4 pixels of room on each axis.
QSize TimeReadout::sizeHint() const
{
    const QFontMetricsF fm(readoutFont(font()));
    return QSize(qCeil(tabularWidth(fm, text())) + 4, qCeil(fm.height()) + 4);
}

void TimeReadout::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(readoutFont(font()));
    p.setPen(palette().color(QPalette::WindowText));
    drawTabular(p, QRectF(rect()), text());
}

TimelinePane::TimelinePane(Scope& scope, PlayheadValue& playhead, QWidget* parent)
    : QWidget(parent)
    , _scope(scope)
    , _playhead(playhead)
{
    setObjectName(QStringLiteral("timeline-pane"));
    _editor = scope.read(editorControllerProvider);
    _l10n = scope.read(appLocalizationsProvider);
    // The default opener shows the edit dialog; setEditDialogOpener can replace it.
    _openEditor = [this](const AssEventPtr& event) { showSubtitleEditDialog(this, _scope, event); };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // One flow of tools: it wraps to another line where the width runs out, so no
    // tool is ever out of sight or under another.
    auto* rowWidget = new QWidget(this);
    rowWidget->setObjectName(QStringLiteral("timeline-tool-row"));
    auto* row = new ToolFlowLayout(rowWidget);
    row->setContentsMargins(4, 2, 0, 2);
    row->setSpacing(2);
    _readout = new TimeReadout(rowWidget);
    _readout->setObjectName(QStringLiteral("timeline-time-label"));
    _readout->setMinimumHeight(32);
    row->addWidget(_readout);
    _actions = new TimelineActions(*_l10n, rowWidget);
    for (QWidget* tool : _actions->tools()) {
        row->addWidget(tool);
    }
    _multi = rowButton(rowWidget, QStringLiteral("timeline-multi-select"), TimelineIcon::multiSelect);
    _multi->setCheckable(true);
    _add = rowButton(rowWidget, QStringLiteral("timeline-add"), TimelineIcon::add);
    _delete = rowButton(rowWidget, QStringLiteral("timeline-delete"), TimelineIcon::remove,
                        QColor::fromRgba(AppTheme::dangerSoft));
    _waveformToggle = rowButton(rowWidget, QStringLiteral("timeline-waveform"), TimelineIcon::waveform);
    _waveformToggle->setCheckable(true);
    // With no stored preference the band shows.
    _waveformToggle->setChecked(Preferences::getBool(waveformPreference).value_or(true));
    _snapToggle = rowButton(rowWidget, QStringLiteral("timeline-snap"), TimelineIcon::magnet);
    _snapToggle->setCheckable(true);
    // The count so far is passed, so the five buttons added after this call start the layout's
    // trailing part.
    row->setTrailingFrom(row->count());
    row->addWidget(_snapToggle);
    row->addWidget(_waveformToggle);
    row->addWidget(_multi);
    row->addWidget(_add);
    row->addWidget(_delete);
    column->addWidget(rowWidget);

    // The view is made before the two menus because buildSnapMenu and buildWaveformMenu set the
    // threshold, gain and band height on it.
    _view = new TimelineView(_l10n, &playhead, this);
    buildSnapMenu();
    buildWaveformMenu();
    column->addWidget(_view, 1);
    _waveform = new WaveformExtractor(BundledBinaryRunner::defaultBinaryPath(), WaveformCache(), this);
    _view->setWaveformVisible(_waveformToggle->isChecked());
    _view->setWaveform(_waveform);
    // A failure is logged with the video path and error text; every status change refreshes the
    // toggle's tooltip.
    connect(_waveform, &WaveformExtractor::statusChanged, this, [this](WaveformStatus status) {
        if (status == WaveformStatus::failed) {
            logDiagnostic(QStringLiteral("waveform failed for ") + _waveform->videoPath() + QStringLiteral(": ")
                              + _waveform->errorText(),
                          _waveform->errorText(), QStringLiteral("timeline"));
        }
        updateWaveformTexts();
    });
    // Turning the band on also calls followVideo, which opens the current video if the extractor
    // has not been given it yet.
    connect(_waveformToggle, &QToolButton::toggled, this, [this](bool on) {
        Preferences::setBool(waveformPreference, on);
        _waveformToggle->setIcon(timelineIcon(
            TimelineIcon::waveform, on ? QColor::fromRgba(AppTheme::accent) : QColor::fromRgba(AppTheme::ink)));
        _view->setWaveformVisible(on);
        followVideo();
    });
    // setChecked ran before this connection existed, so the first icon color is set by hand.
    _waveformToggle->setIcon(timelineIcon(TimelineIcon::waveform,
                                          _waveformToggle->isChecked() ? QColor::fromRgba(AppTheme::accent)
                                                                       : QColor::fromRgba(AppTheme::ink)));

    connect(_snapToggle, &QToolButton::toggled, this, [this](bool on) {
        // The choice made while a video's frames are known is remembered for the next.
        if (!_settingSnap && _snapForTable) {
            // onFrameTableChanged sets the toggle with _settingSnap raised, so its default does
            // not overwrite the stored choice.
            Preferences::setBool(snapPreference, on);
        }
        applySnapping(on);
    });
    _timing = scope.read(videoFrameTimingProvider);
    _view->setFrameTiming(_timing.get());
    connect(_timing.get(), &VideoFrameTiming::tableChanged, this, &TimelinePane::onFrameTableChanged);
    // Shot detection starts just after the table is announced ready.
    connect(_timing.get(), &VideoFrameTiming::statusChanged, this, &TimelinePane::updateSnapTexts,
            Qt::QueuedConnection);
    connect(_timing.get(), &VideoFrameTiming::shotsChanged, this, &TimelinePane::updateSnapTexts);
    // _snapForTable starts false, so onFrameTableChanged turns snapping on only if a non-empty
    // table is already there; otherwise this call leaves it off with the plain icon.
    applySnapping(false);
    onFrameTableChanged();

    connect(_multi, &QToolButton::toggled, this, [this](bool on) {
        // The editor is called only on a real difference from its state.
        if (on != editor().state().timelineMultiSelect) {
            editor().setTimelineMultiSelect(on);
        }
    });
    connect(_add, &QToolButton::clicked, this, [this] { editor().addSubtitle(); });
    connect(_delete, &QToolButton::clicked, this, [this] { deleteSelectedWithUndo(this, _scope); });

    // The callbacks read the editor state when they run, not when they were made.
    TimelineViewCallbacks cb;
    // Scrubbing pauses playback first; a seek moves the playhead and leaves playback as it is.
    cb.onScrub = [this](Duration t) {
        if (editor().state().isPlaying) {
            editor().togglePlay();
        }
        editor().setPlayhead(t);
    };
    cb.onSeek = [this](Duration t) { editor().setPlayhead(t); };
    cb.onZoom = [this](double z) { editor().setZoom(z); };
    cb.onMoveBlock = [this](const QString& id, Duration delta) { editor().shiftLineOrGroup(id, delta); };
    cb.onTapBlock = [this](const QString& id) { editor().tapTimelineBlock(id); };
    cb.onToggleBlock = [this](const QString& id) { editor().select(id, true); };
    cb.onExtendToBlock = [this](const QString& id) { extendSelectionTo(id); };
    cb.onLongPressBlock = [this](const QString& id) { editor().longPressTimelineBlock(id); };
    cb.onTapEmpty = [this] { editor().clearSelection(); };
    cb.onRetimeBlock = [this](const QString& id, Duration start, Duration end) {
        editor().retimeEvent(id, start, end);
    };
    cb.onEditBlock = [this](const QString& id) { openEditor(id); };
    cb.onBlockMenu = [this](const QString& id, const QPoint& at) { Q_EMIT blockMenuRequested(id, at); };
    cb.onMoveBlockTo = [this](const QString& id, const BlockShift& shift) { editor().moveGroupTo(id, shift); };
    // The gain is stored with three decimals and the menu slider is moved silently to match.
    cb.onWaveformGain = [this](double gain) {
        Preferences::setString(waveformGainPreference, QString::number(gain, 'f', 3));
        showWaveformGain(gain);
    };
    cb.onWaveformHeight = [this](double height) {
        // The dragged height is stored in whole pixels.
        Preferences::setString(waveformHeightPreference, QString::number(qRound(height)));
    };
    // Each drag is bracketed by beginGesture and endGesture, the end carrying the name "timeline".
    cb.onGestureStart = [this] { editor().beginGesture(); };
    cb.onGestureEnd = [this] { editor().endGesture(QStringLiteral("timeline")); };
    _view->setCallbacks(std::move(cb));

    // Installs the action callbacks without a style action; it needs _actions, so it must follow
    // their creation.
    setOnStyle(nullptr);

    // Only document, selection, video and zoom changes are looked at; other flags, such as
    // playhead steps, cause no work here.
    connect(_editor.get(), &EditorController::changed, this, [this](EditorChanges what) {
        if (what.testAnyFlags(EditorChange::document | EditorChange::selection | EditorChange::video
                              | EditorChange::zoom)) {
            onStateChanged();
        }
    });
    connect(&playhead, &PlayheadValue::changed, this, [this](Duration t) {
        updateReadout();
        // The actions get the playhead snapped to a frame boundary while frames are known.
        _actions->setPlayhead(editPoint(t));
    });
    // The listener id is kept so the destructor can remove the callback, which captures this.
    _localeListener = scope.listen(appLocalizationsProvider, [this] { retranslate(); });
    // Reading results are not part of the watched state, so their changes rebuild directly without
    // the filter in onStateChanged.
    connect(scope.read(readingProvider).get(), &ReadingController::changed, this, &TimelinePane::rebuild);
    retranslate();
    // The first call finds no watched state and always rebuilds.
    onStateChanged();
}

TimelinePane::~TimelinePane()
{
    _scope.unlisten(appLocalizationsProvider, _localeListener);
}

EditorController& TimelinePane::editor() const
{
    return *_editor;
}

void TimelinePane::setOnStyle(std::function<void()> onStyle)
{
    _onStyle = std::move(onStyle);
    TimelineActionCallbacks actions;
    // Split and edge setting use the snapped playhead, not the raw one.
    actions.onSplit = [this] { editor().splitSelectedAtPlayhead(editPoint(editor().state().playhead)); };
    actions.onDuplicate = [this] { editor().duplicateSelected(); };
    actions.onClearSelection = [this] { editor().clearSelection(); };
    actions.onSetEdge = [this](SubtitleEdge edge) {
        editor().setSelectedEdgeToPlayhead(edge, editPoint(editor().state().playhead));
    };
    actions.onShift = [this](Duration delta) { editor().stepSelected(delta); };
    actions.onEdit = [this] {
        const QStringList& selected = editor().state().selectedIds;
        // The dialog opens only when exactly one line is selected.
        if (selected.size() == 1) {
            openEditor(selected.first());
        }
    };
    // Zoom steps by 1.25 from the effective zoom and never goes below fit: with fit 40 px/s, 100
    // goes out to 80, 45 goes out to 36 and is held at 40, and a stored 30 goes in from 40 to 50.
    actions.onZoomOut = [this] { editor().setZoom(std::max(effectiveZoom() / 1.25, fitZoom())); };
    actions.onZoomIn = [this] { editor().setZoom(effectiveZoom() * 1.25); };
    actions.onFit = [this] { editor().setZoom(fitZoom()); };
    // A style action is given only when a handler was passed.
    if (_onStyle) {
        actions.onStyle = [this] {
            if (_onStyle) {
                _onStyle();
            }
        };
    }
    _actions->setCallbacks(std::move(actions));
}

void TimelinePane::retranslate()
{
    // The localizations are read anew because this runs from the locale listener.
    _l10n = _scope.read(appLocalizationsProvider);
    _actions->retranslate(*_l10n);
    _view->setLocalizations(_l10n);
    _multi->setToolTip(_l10n->multiSelect());
    _multi->setAccessibleName(_l10n->multiSelect());
    _add->setToolTip(_l10n->addSubtitleTooltip());
    _add->setAccessibleName(_l10n->addSubtitleTooltip());
    _delete->setToolTip(_l10n->delete_());
    _delete->setAccessibleName(_l10n->delete_());
    updateWaveformTexts();
    updateSnapTexts();
}

// Snapping is on by default while the video's frames are known, and off without
// them, where the timeline keeps its plain steps.
void TimelinePane::onFrameTableChanged()
{
    bool ok = false;
    // A missing or unparsable value falls back to the default gap; a stored "150" is clamped to
    // 100 frames.
    const int gap = Preferences::getString(endGapPreference).value_or(QString()).toInt(&ok);
    _view->setEndGapFrames(ok ? std::clamp(gap, 0, 100) : TimelineSnap::defaultEndGapFrames);
    const bool hasTable = _timing->table() && !_timing->table()->empty();
    // Only the arrival or loss of a table resets the toggle, so a new table for the same state
    // keeps the user's current choice.
    if (hasTable != _snapForTable) {
        _snapForTable = hasTable;
        // When a table arrives, snapping follows the stored choice, defaulting to on; when it is
        // lost, snapping turns off and the stored choice is kept.
        const bool on = hasTable && Preferences::getBool(snapPreference).value_or(true);
        _settingSnap = true;
        _snapToggle->setChecked(on);
        _settingSnap = false;
        // setChecked emits toggled only when the state changes, so snapping is applied here as
        // well.
        applySnapping(on);
    }
    updateSnapTexts();
}

// The snap button's menu holds the shot-change sensitivity: the slider's value is
// a hundred times how far the threshold lies below the least sensitive one.
void TimelinePane::buildSnapMenu()
{
    auto* menu = new QMenu(_snapToggle);
    menu->setObjectName(QStringLiteral("timeline-snap-menu"));
    auto* box = new QWidget(menu);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 12, 8);
    _sensitivityLabel = new QLabel(box);
    _sensitivity = new QSlider(Qt::Horizontal, box);
    _sensitivity->setObjectName(QStringLiteral("timeline-shot-sensitivity"));
    // With the thresholds 0.05 and 0.6 the slider runs from 0 to 55: 0 means threshold 0.6, 55
    // means 0.05.
    _sensitivity->setRange(0, qRound((leastSensitiveThreshold - mostSensitiveThreshold) * 100));
    _sensitivity->setMinimumWidth(180);
    column->addWidget(_sensitivityLabel);
    column->addWidget(_sensitivity);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(box);
    menu->addAction(action);
    _snapToggle->setMenu(menu);
    _snapToggle->setPopupMode(QToolButton::MenuButtonPopup);

    bool ok = false;
    // A missing or unparsable value takes the timing's default; the value is clamped into the
    // slider's range, so 0.3 gives position 30.
    double threshold = Preferences::getString(shotThresholdPreference).value_or(QString()).toDouble(&ok);
    if (!ok) {
        threshold = VideoFrameTiming::defaultShotThreshold;
    }
    threshold = std::clamp(threshold, mostSensitiveThreshold, leastSensitiveThreshold);
    _sensitivity->setValue(qRound((leastSensitiveThreshold - threshold) * 100));
    _view->setShotThreshold(threshold);
    // Position 20 gives threshold 0.4, stored as "0.40".
    connect(_sensitivity, &QSlider::valueChanged, this, [this](int value) {
        const double t = leastSensitiveThreshold - value / 100.0;
        Preferences::setString(shotThresholdPreference, QString::number(t, 'f', 2));
        _view->setShotThreshold(t);
    });
}

// The waveform button's menu holds the band's vertical zoom; the band's remembered
// zoom and height are given to the view here.
void TimelinePane::buildWaveformMenu()
{
    auto* menu = new QMenu(_waveformToggle);
    menu->setObjectName(QStringLiteral("timeline-waveform-menu"));
    auto* box = new QWidget(menu);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 12, 8);
    _gainLabel = new QLabel(box);
    _gain = new QSlider(Qt::Horizontal, box);
    _gain->setObjectName(QStringLiteral("waveform-gain"));
    // A position is log2 of the gain times the notch count, so 0 is a gain of 1, one notch-count
    // is 2, and the top is the maximum gain.
    _gain->setRange(0, qRound(std::log2(TimelineView::maxWaveformGain) * TimelineView::waveformGainNotches));
    _gain->setMinimumWidth(180);
    column->addWidget(_gainLabel);
    column->addWidget(_gain);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(box);
    menu->addAction(action);
    _waveformToggle->setMenu(menu);
    _waveformToggle->setPopupMode(QToolButton::MenuButtonPopup);

    bool ok = false;
    const double gain = Preferences::getString(waveformGainPreference).value_or(QString()).toDouble(&ok);
    // A missing gain takes the minimum; the slider is then set from the view's gain rather than
    // the parsed one.
    _view->setWaveformGain(ok ? gain : TimelineView::minWaveformGain);
    showWaveformGain(_view->waveformGain());
    const double height = Preferences::getString(waveformHeightPreference).value_or(QString()).toDouble(&ok);
    // A missing height takes the view's default band height.
    _view->setWaveformBandHeight(ok ? height : TimelineView::waveformBandHeight);
    connect(_gain, &QSlider::valueChanged, this, [this](int value) {
        _view->setWaveformGain(std::exp2(value / TimelineView::waveformGainNotches));
        // Stored with three decimals, the same form the view's own gain callback writes.
        Preferences::setString(waveformGainPreference, QString::number(_view->waveformGain(), 'f', 3));
    });
}

void TimelinePane::showWaveformGain(double gain)
{
    // Without the blocker, moving the slider would fire valueChanged and write back a gain rounded
    // to a notch.
    const QSignalBlocker quiet(_gain);
    _gain->setValue(qRound(std::log2(gain) * TimelineView::waveformGainNotches));
}

void TimelinePane::applySnapping(bool on)
{
    // The view's snapping and the magnet's accent color always change together.
    _view->setSnapping(on);
    _snapToggle->setIcon(
        timelineIcon(TimelineIcon::magnet, on ? QColor::fromRgba(AppTheme::accent) : QColor::fromRgba(AppTheme::ink)));
}

void TimelinePane::updateSnapTexts()
{
    const QString name = _l10n->message(QStringLiteral("snapToggle"));
    // While shots are being found, a second tooltip line says so; otherwise the accessible
    // description is empty.
    const QString busy = _view->findingShots() ? _l10n->message(QStringLiteral("findingShotChanges")) : QString();
    _snapToggle->setToolTip(busy.isEmpty() ? name : name + QLatin1Char('\n') + busy);
    _snapToggle->setAccessibleName(name);
    _snapToggle->setAccessibleDescription(busy);
    const QString sensitivity = _l10n->message(QStringLiteral("shotSensitivity"));
    _sensitivityLabel->setText(sensitivity);
    _sensitivity->setAccessibleName(sensitivity);
}

Duration TimelinePane::editPoint(Duration t) const
{
    // With a table, t becomes the boundary time of the frame shown at t; without one it is
    // returned unchanged.
    const FrameTable* table = _view->snap().table();
    return table ? table->boundaryTime(table->frameAt(t)) : t;
}

// The toggle's name, and why there is no band when the audio could not be read.
void TimelinePane::updateWaveformTexts()
{
    const QString name = _l10n->message(QStringLiteral("waveformToggle"));
    // The problem text is set only for a failed status, so any other status clears it.
    const bool failed = _waveform->status() == WaveformStatus::failed;
    const QString problem = failed ? _l10n->message(QStringLiteral("waveformUnreadable")) : QString();
    _waveformToggle->setToolTip(failed ? name + QLatin1Char('\n') + problem : name);
    _waveformToggle->setAccessibleName(name);
    _waveformToggle->setAccessibleDescription(problem);
    const QString gain = _l10n->message(QStringLiteral("waveformGain"));
    _gainLabel->setText(gain);
    _gain->setAccessibleName(gain);
}

// The band reads the editor's video while it is shown; another video ends the running read.
void TimelinePane::followVideo()
{
    const std::optional<QString>& path = editor().state().videoPath;
    // A hidden band starts no read, and because _waveformVideo is left alone, showing the band
    // later still opens the video; no video opens an empty path.
    if (path == _waveformVideo || !_waveformToggle->isChecked()) {
        return;
    }
    _waveformVideo = path;
    _waveform->open(path.value_or(QString()));
}

// Rebuilds when one of the five watched parts of the state changed; playhead steps
// and playback changes pass through without work.
void TimelinePane::onStateChanged()
{
    // Runs on every passing change, so a new video is followed even when nothing else differs.
    followVideo();
    const EditorState& s = editor().state();
    // The events count as unchanged when the document pointer is the same or its event list
    // compares equal.
    const bool sameEvents =
        _watched && (_watched->document == s.document || _watched->document->events == s.document->events);
    if (_watched && sameEvents && _watched->zoom == s.timelinePxPerSecond && _watched->videoDuration == s.videoDuration
        && _watched->selectedIds == s.selectedIds && _watched->multiSelect == s.timelineMultiSelect) {
        // Keeping the newest document lets the next comparison succeed on the pointer alone.
        _watched->document = s.document;
        return;
    }
    _watched = Watched{s.document, s.timelinePxPerSecond, s.videoDuration, s.selectedIds, s.timelineMultiSelect};
    rebuild();
}

void TimelinePane::rebuild()
{
    const EditorState& s = editor().state();
    // The length comes from the events together with the video duration, and is reused by the
    // readout and fitZoom.
    _length = projectLength(s.document->events, s.videoDuration);

    TimelineViewInputs in;
    in.events = s.document->events;
    in.length = _length;
    in.zoom = s.timelinePxPerSecond;
    in.selectedIds = QSet<QString>(s.selectedIds.begin(), s.selectedIds.end());
    const auto reading = _scope.read(readingProvider);
    // The callback keeps the reading controller alive through its shared pointer.
    in.reading = [reading](const AssEventList& events, qsizetype i) { return reading->resultAt(events, i); };
    // In the language of the moment, not of the rebuild.
    in.readingReasons = [this, reading](const ReadingResult& r) {
        return readingReasons(*_l10n, r, reading->settings().profile());
    };
    _view->setInputs(std::move(in));

    // An event is passed only when exactly one line is selected; otherwise it is null.
    const AssEventPtr single = s.selectedIds.size() == 1 ? editor().eventById(s.selectedIds.first()) : nullptr;
    _actions->setSelection(static_cast<int>(s.selectedIds.size()), single, editPoint(_playhead.value()));
    {
        // Blocking toggled keeps this sync from calling setTimelineMultiSelect.
        const QSignalBlocker block(_multi);
        _multi->setChecked(s.timelineMultiSelect);
    }
    // A new icon only when its color changes: every icon set leaves its drawn
    // pixmaps in Qt's pixmap cache, which would grow with each edit.
    if (_multiIconChecked != s.timelineMultiSelect) {
        _multiIconChecked = s.timelineMultiSelect;
        _multi->setIcon(
            timelineIcon(TimelineIcon::multiSelect,
                         s.timelineMultiSelect ? QColor::fromRgba(AppTheme::accent) : QColor::fromRgba(AppTheme::ink)));
    }
    // Delete is enabled only with a selection.
    _delete->setEnabled(!s.selectedIds.isEmpty());
    // The length may have changed, so the readout is redone.
    updateReadout();
}

void TimelinePane::updateReadout()
{
    // The length decides whether hours show, so both halves share one format even while the
    // playhead is under an hour.
    const bool hours = usesHours(_length);
    const QString text =
        formatPlayheadTime(_playhead.value(), hours) + QStringLiteral(" / ") + formatPlayheadTime(_length, hours);
    // Unchanged text is skipped, so no repaint or accessibility update follows.
    if (text != _readout->text()) {
        _readout->setText(text);
    }
}

double TimelinePane::fitZoom() const
{
    // Two pixels narrower than the view, and at least one pixel wide, so a view of zero width
    // still gives a positive width.
    return fitPxPerSecond(_length, std::max(static_cast<double>(_view->width()) - 2, 1.0));
}

double TimelinePane::effectiveZoom() const
{
    // A stored zoom below fit counts as fit.
    return std::max(fitZoom(), editor().state().timelinePxPerSecond);
}

// Selects the lines from the last selected one to id in the order they play
// (start, then end, then the document's order); the first one stays the anchor
// for the next extension.
void TimelinePane::extendSelectionTo(const QString& id)
{
    const EditorState& s = editor().state();
    // With nothing selected, only id is selected.
    if (s.selectedIds.isEmpty()) {
        editor().select(id);
        return;
    }
    const QString anchor = s.selectedIds.last();
    std::vector<AssEventPtr> byTime(s.document->events.begin(), s.document->events.end());
    // A stable sort, so lines with equal start and end keep the document's order.
    std::stable_sort(byTime.begin(), byTime.end(), [](const AssEventPtr& a, const AssEventPtr& b) {
        return a->start != b->start ? a->start < b->start : a->end < b->end;
    });
    qsizetype from = -1;
    qsizetype to = -1;
    for (qsizetype i = 0; i < static_cast<qsizetype>(byTime.size()); ++i) {
        const QString& each = byTime[static_cast<std::size_t>(i)]->id;
        if (each == anchor) {
            from = i;
        }
        if (each == id) {
            to = i;
        }
    }
    // When the anchor or id is not found, only id is selected.
    if (from < 0 || to < 0) {
        editor().select(id);
        return;
    }
    QStringList range;
    // The range is walked from id toward the anchor, and the anchor is added last: with sorted A B
    // C D, anchor B and id D the selection becomes D, C, B, and with id A it becomes A, B.
    const qsizetype step = from <= to ? -1 : 1;
    for (qsizetype i = to; i != from; i += step) {
        range << byTime[static_cast<std::size_t>(i)]->id;
    }
    range << anchor;
    editor().setSelection(range);
}

void TimelinePane::openEditor(const QString& id)
{
    const AssEventPtr e = editor().eventById(id);
    // An unknown id or a missing opener does nothing.
    if (e && _openEditor) {
        _openEditor(e);
    }
}

} // namespace lirenna
