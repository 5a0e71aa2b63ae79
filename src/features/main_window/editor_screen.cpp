/*
 * Builds each working area once (preview, playback controls, timeline, subtitle list, style sheet,
 * status line) and moves it between empty holder widgets on a landscape page and a portrait page,
 * which an AdaptiveScaffold switches between; arrange() picks the holders after every resize and
 * layout switch. In portrait, a stack of four pages follows the chosen tab, kept in _tab and
 * mirrored into the rail and bottom-bar buttons by syncNavigation, with _syncingNav stopping the
 * buttons' signals from feeding back. The screen connects the EditorActions commands that open its
 * dialogs, and turns the controller's change signal into updates of the shared playhead, the
 * window title and the preview tab's figures. It also flushes the backup whenever the application
 * stops being active, and offers the introduction once, after the first show.
 */
#include "features/main_window/editor_screen.h"

#include "ass/ass_time.h"
#include "common/adaptive_scaffold.h"
#include "common/dialog_frame.h"
#include "common/icons.h"
#include "common/playhead_value.h"
#include "common/responsive.h"
#include "common/theme.h"
#include "common/window_title.h"
#include "editor/editor_controller.h"
#include "editor/playhead_time.h"
#include "features/export/hard_burn_flow.h"
#include "features/find/find_bar.h"
#include "features/fonts/licenses_dialog.h"
#include "features/locale/language_picker_dialog.h"
#include "features/main_window/app_bar.h"
#include "features/main_window/backup_notice_bar.h"
#include "features/main_window/editor_actions.h"
#include "features/main_window/editor_screen_parts.h"
#include "features/main_window/shortcuts_dialog.h"
#include "features/main_window/timing_dialogs.h"
#include "features/preview/controls_bar.h"
#include "features/preview/video_preview_pane.h"
#include "features/reading/reading_rules_dialog.h"
#include "features/spell/check_spelling_dialog.h"
#include "features/style_editor/style_editor_sheet.h"
#include "features/style_editor/style_manager_dialog.h"
#include "features/subtitle_list/subtitle_list_model.h"
#include "features/subtitle_list/subtitle_list_panel.h"
#include "features/sync/sync_dialog.h"
#include "features/timeline/timeline_pane.h"
#include "features/timeline/timeline_view.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "state/diagnostic_log.h"
#include "storage/backup_service.h"
#include "window/window_title.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace lirenna {

namespace {

// An empty holder whose vertical layout has no margins or spacing, so the area moved into it fills
// it exactly; putInto depends on this layout existing.
QWidget* makeSlot(const QString& name, QWidget* parent = nullptr)
{
    auto* slot = new QWidget(parent);
    slot->setObjectName(name);
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return slot;
}

// Moves an area into a place, unless it is there already.
void putInto(QWidget* area, QWidget* slot)
{
    // arrange() runs on every resize, so most calls find the area already in place and do nothing.
    if (area->parentWidget() == slot) {
        return;
    }
    // An area that hid itself (the status line without a message) stays hidden.
    const bool hidden = area->testAttribute(Qt::WA_WState_ExplicitShowHide) && area->isHidden();
    // Adding to the holder's layout reparents the area, taking it out of its former holder.
    // Reparenting leaves a widget hidden, so its visibility is set again right after.
    slot->layout()->addWidget(area);
    area->setVisible(!hidden);
}

// Wraps content in a frame with the "card" role and no inner margins, so the content fills the
// frame.
QFrame* card(const QString& name, QWidget* content)
{
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setProperty("role", "card");
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return frame;
}

// The return after the switch covers a value outside the enum; it falls back to the preview icon.
IconKind tabIcon(EditorScreen::Tab tab)
{
    switch (tab) {
    case EditorScreen::Tab::preview:
        return IconKind::preview;
    case EditorScreen::Tab::timeline:
        return IconKind::timeline;
    case EditorScreen::Tab::list:
        return IconKind::subtitles;
    case EditorScreen::Tab::style:
        return IconKind::palette;
    }
    return IconKind::preview;
}

// Gives the stable part of each navigation button's object name, for example "rail-list" or
// "tab-style".
const char* tabKey(EditorScreen::Tab tab)
{
    switch (tab) {
    case EditorScreen::Tab::preview:
        return "preview";
    case EditorScreen::Tab::timeline:
        return "timeline";
    case EditorScreen::Tab::list:
        return "list";
    case EditorScreen::Tab::style:
        return "style";
    }
    return "preview";
}

// The order matches the Tab values 0 to 3. syncNavigation and retranslate index the button lists
// by position and the page stack by the enum value, so this order, the order of pages in
// buildPortrait and the order of labels in retranslate must agree.
constexpr EditorScreen::Tab allTabs[] = {EditorScreen::Tab::preview, EditorScreen::Tab::timeline,
                                         EditorScreen::Tab::list, EditorScreen::Tab::style};

// Places a dialog over the middle of a window. The toolkit centres a dialog when it
// first shows it, by the size it had then, which a dialog sized by its text has not yet.
void centreOver(QWidget* dialog, const QWidget* window)
{
    // Works in global coordinates, using the dialog's size at the time of the call. Example: a
    // window centre at (600, 400) and a 400×200 dialog move the dialog to (400, 300).
    const QPoint centre = window->mapToGlobal(window->rect().center());
    dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
}

} // namespace

EditorScreen::EditorScreen(Scope& scope, QWidget* parent) : QWidget(parent), _scope(scope)
{
    setObjectName(QStringLiteral("editor-screen"));
    setAcceptDrops(true);
    // The starting playhead and video path come from the controller; _lastVideoPath lets
    // refreshFromState set the title only when the path really changes.
    const auto controller = _scope.read(editorControllerProvider);
    _playhead = new PlayheadValue(controller->state().playhead, this);
    _lastVideoPath = controller->state().videoPath;

    // The preview, controls and timeline all take the same PlayheadValue, so a move made in one of
    // them shows in the others.
    _preview = new VideoPreviewPane(_scope, *_playhead);
    _controls = new ControlsBar(_scope, *_playhead);
    _timeline = new TimelinePane(_scope, *_playhead);
    _list = new SubtitleListPanel(_scope);
    _style = new StyleEditorSheet(_scope);
    _status = new StatusLine(_scope);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The actions must exist before the app bar, which is built on them, and before buildPortrait,
    // whose preview tab connects its add button to an action.
    _actions = new EditorActions(_scope, this);
    _appBar = new AppBar(*_actions, this);
    // Gives the list model and the timeline view the frame table, or null, for numbering times. It
    // runs once now and again each time the actions report a change.
    const auto numberFrames = [this] {
        _list->model()->setFrameNumbers(_actions->shownFrames());
        _timeline->view()->setFrameNumbers(_actions->shownFrames());
    };
    connect(_actions, &EditorActions::shownFramesChanged, this, numberFrames);
    numberFrames();
    layout->addWidget(_appBar);
    layout->addWidget(new BackupNoticeBar(_scope, this));
    // Both builders fill in the holder pointers that arrange() uses, so they must run before the
    // first arrange() below.
    _scaffold = new AdaptiveScaffold(buildPortrait(), buildLandscape(), this);
    layout->addWidget(_scaffold, 1);
    // Created after its siblings, so it is stacked above them. resizeEvent keeps it covering the
    // whole screen.
    _dropOverlay = new DropOverlay(this);

    // A switch between landscape and portrait moves every area into the other page's holders.
    connect(_scaffold, &AdaptiveScaffold::layoutChanged, this, [this](bool) { arrange(); });
    using Command = EditorActions::Command;
    // Only the commands that open dialogs or the find bar are wired here; EditorActions wires the
    // rest to the controller.
    connect(_actions->action(Command::exportVideo), &QAction::triggered, this,
            [this] { exportHardBurn(this, _scope); });
    connect(_actions->action(Command::styleManager), &QAction::triggered, this,
            [this] { showStyleManager(this, _scope); });
    connect(_actions->action(Command::language), &QAction::triggered, this, &EditorScreen::pickLanguage);
    connect(_actions->action(Command::editReadingRules), &QAction::triggered, this, [this] {
        ReadingRulesDialog dialog(_scope, this);
        dialog.exec();
    });
    connect(_actions->action(Command::clearAll), &QAction::triggered, this, &EditorScreen::confirmClear);
    connect(_actions->action(Command::aboutAndLicenses), &QAction::triggered, this, &EditorScreen::showLicenses);
    connect(_actions->action(Command::keyboardShortcuts), &QAction::triggered, this, &EditorScreen::showShortcuts);
    connect(_actions->action(Command::shiftTimes), &QAction::triggered, this,
            [this] { openShiftTimesDialog(this, _scope); });
    connect(_actions->action(Command::changeFrameRate), &QAction::triggered, this,
            [this] { openFrameRateDialog(this, _scope); });
    connect(_actions->action(Command::syncToAudio), &QAction::triggered, this, [this] {
        SyncDialog dialog(_scope, this);
        dialog.exec();
    });
    // The find bar searches the list's model and sits above the list as the list's top bar.
    _findBar = new FindBar(_scope, _list->model());
    _list->setTopBar(_findBar);
    // The find bar stands above the list: in the tabbed layout, the list comes forward.
    const auto showFindBar = [this](void (FindBar::*run)()) {
        return [this, run] {
            if (!_scaffold->showsLandscape()) {
                setTab(Tab::list);
            }
            (_findBar->*run)();
        };
    };
    connect(_actions->action(Command::find), &QAction::triggered, this, showFindBar(&FindBar::openFind));
    connect(_actions->action(Command::replace), &QAction::triggered, this, showFindBar(&FindBar::openReplace));
    connect(_actions->action(Command::findNext), &QAction::triggered, this, showFindBar(&FindBar::findNext));
    connect(_actions->action(Command::findPrevious), &QAction::triggered, this, showFindBar(&FindBar::findPrevious));
    connect(_actions->action(Command::checkSpelling), &QAction::triggered, this, [this] {
        CheckSpellingDialog dialog(_scope, this);
        dialog.exec();
    });
    // Right-clicking a line in the list or a block in the timeline opens the same menu.
    connect(_list, &SubtitleListPanel::lineMenuRequested, this, &EditorScreen::showLineMenu);
    connect(_timeline, &TimelinePane::blockMenuRequested, this, &EditorScreen::showLineMenu);
    // Only playhead, video and document changes affect what this screen shows itself; the panes
    // handle the other flags.
    connect(controller.get(), &EditorController::changed, this, [this](EditorChanges what) {
        if (what.testAnyFlags(EditorChange::playhead | EditorChange::video | EditorChange::document)) {
            refreshFromState();
        }
    });
    connect(_playhead, &PlayheadValue::changed, this, &EditorScreen::refreshStats);
    // Any state other than active (hidden, suspended, inactive) flushes the backup, so the latest
    // edits are saved if the application is then closed or stopped.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) {
            flushBackup();
        }
    });

    // Sets the texts first, then places the areas, then fills in the figures for the starting
    // playhead.
    retranslate();
    arrange();
    refreshStats();
}

// The left column holds preview, controls, timeline and status. Beside it, the list and style
// cards share the row with stretch factors 5:3:3.
QWidget* EditorScreen::buildLandscape()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("editor-landscape"));
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    _landscapeColumn = new QWidget(page);
    auto* column = new QVBoxLayout(_landscapeColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _lPreview = makeSlot(QStringLiteral("landscape-preview"));
    _lControls = makeSlot(QStringLiteral("landscape-controls"));
    _lTimeline = makeSlot(QStringLiteral("landscape-timeline"));
    _lStatus = makeSlot(QStringLiteral("landscape-status"));
    column->addWidget(_lPreview);
    column->addWidget(_lControls);
    column->addSpacing(12);
    // The timeline takes all extra height in the column. arrange() caps the preview's height to
    // protect it.
    column->addWidget(_lTimeline, 1);
    column->addWidget(_lStatus);

    _lList = makeSlot(QStringLiteral("landscape-list-slot"));
    _lStyle = makeSlot(QStringLiteral("landscape-style-slot"));
    row->addWidget(_landscapeColumn, 5);
    row->addWidget(card(QStringLiteral("landscape-list"), _lList), 3);
    row->addWidget(card(QStringLiteral("landscape-style"), _lStyle), 3);
    return page;
}

// Called twice: vertical for the portrait rail, horizontal for the bottom bar. Buttons are added
// in allTabs order, and syncNavigation and retranslate rely on that order.
QWidget* EditorScreen::buildNavigation(bool vertical)
{
    auto* nav = new QWidget;
    nav->setObjectName(vertical ? QStringLiteral("navigation-rail") : QStringLiteral("navigation-bar"));
    QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(nav)) : new QHBoxLayout(nav);
    layout->setContentsMargins(4, 8, 4, 8);
    layout->setSpacing(4);
    // A reference to whichever of the two member lists this bar fills.
    auto& buttons = vertical ? _railButtons : _barButtons;
    // An exclusive group, so checking one tab unchecks the others.
    auto* group = new QButtonGroup(nav);
    group->setExclusive(true);
    for (Tab tab : allTabs) {
        auto* b = new QToolButton(nav);
        b->setObjectName(QStringLiteral("%1-%2").arg(vertical ? QStringLiteral("rail") : QStringLiteral("tab"),
                                                     QString::fromLatin1(tabKey(tab))));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setIcon(makeIcon(tabIcon(tab)));
        b->setIconSize(QSize(22, 22));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setSizePolicy(vertical ? QSizePolicy::Preferred : QSizePolicy::Expanding, QSizePolicy::Preferred);
        b->setMinimumWidth(vertical ? 56 : 0);
        b->setProperty("role", "nav-tab");
        group->addButton(b);
        layout->addWidget(b);
        buttons.append(b);
        // Screen readers toggle checkable buttons without a click.
        connect(b, &QToolButton::toggled, this, [this, tab](bool on) {
            if (on && !_syncingNav) {
                setTab(tab);
            }
        });
    }
    // The stretch keeps the rail's buttons at the top.
    if (vertical) {
        layout->addStretch(1);
        nav->setMinimumWidth(64);
    }
    return nav;
}

// The preview page used when the timeline has its own tab: the picture holder, then a card with
// the current time, the count of lines active at the playhead and an add button.
QWidget* EditorScreen::buildPreviewTab()
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("preview-tab"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _tabPreview = makeSlot(QStringLiteral("preview-tab-preview"));
    // A starting value only; arrange() replaces it with a height based on the page's size.
    _tabPreview->setMinimumHeight(200);
    column->addWidget(_tabPreview, 1);

    auto* panel = new QFrame(content);
    panel->setProperty("role", "card");
    _tabPanel = panel;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(12, 8, 12, 8);
    auto* statsScroll = new QScrollArea(panel);
    statsScroll->setFrameShape(QFrame::NoFrame);
    statsScroll->setWidgetResizable(true);
    // The figures row scrolls only sideways on narrow screens. Its height is fixed to the row's
    // hint plus 16, so it never needs a vertical scroll.
    statsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    statsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* stats = new QWidget;
    auto* row = new QHBoxLayout(stats);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Adds an icon and a label to the row, and stores the label in the member passed by reference
    // so refreshStats can update it.
    auto stat = [&](IconKind icon, QLabel*& label, const QString& name) {
        auto* iconLabel = new QLabel(stats);
        iconLabel->setPixmap(makeIcon(icon, AppTheme::inkAt(180), 16).pixmap(16, 16));
        label = new QLabel(stats);
        label->setObjectName(name);
        label->setProperty("role", "stat");
        row->addWidget(iconLabel);
        row->addWidget(label);
        row->addSpacing(8);
    };
    stat(IconKind::clock, _statTime, QStringLiteral("preview-stat-time"));
    stat(IconKind::subtitles, _statActive, QStringLiteral("preview-stat-active"));
    row->addSpacing(8);
    _previewAdd = new QPushButton(stats);
    _previewAdd->setObjectName(QStringLiteral("preview-add"));
    _previewAdd->setIcon(makeIcon(IconKind::add));
    _previewAdd->setProperty("role", "primary");
    // The button triggers the same action as the app bar's add command.
    connect(_previewAdd, &QPushButton::clicked, _actions->action(EditorActions::Command::addSubtitle),
            &QAction::trigger);
    row->addWidget(_previewAdd);
    row->addStretch(1);
    statsScroll->setWidget(stats);
    statsScroll->viewport()->setAutoFillBackground(false);
    stats->setAutoFillBackground(false);
    statsScroll->setProperty("role", "transparent");
    statsScroll->setFixedHeight(stats->sizeHint().height() + 16);
    panelLayout->addWidget(statsScroll);
    column->addWidget(panel);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

// A rail and a body side by side, with the bottom bar underneath. The body holds the page stack,
// with the status and controls holders below it, so those two stay visible on every tab.
QWidget* EditorScreen::buildPortrait()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("editor-portrait"));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _rail = new QWidget(page);
    auto* railRow = new QHBoxLayout(_rail);
    railRow->setContentsMargins(0, 0, 0, 0);
    railRow->setSpacing(0);
    railRow->addWidget(buildNavigation(true));
    auto* divider = new QFrame(_rail);
    divider->setFrameShape(QFrame::VLine);
    divider->setProperty("role", "divider");
    railRow->addWidget(divider);
    row->addWidget(_rail);

    auto* body = new QWidget(page);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    _pages = new QStackedWidget(body);
    _pages->setObjectName(QStringLiteral("portrait-pages"));

    // Index 0 shows the preview and timeline together; index 1 shows the preview tab alone.
    // arrange() picks one by window size.
    _page0 = new QStackedWidget;
    auto* together = new QWidget;
    auto* togetherColumn = new QVBoxLayout(together);
    togetherColumn->setContentsMargins(0, 0, 0, 0);
    togetherColumn->setSpacing(12);
    _p0Preview = makeSlot(QStringLiteral("portrait-preview"));
    _p0Timeline = makeSlot(QStringLiteral("portrait-timeline-with-preview"));
    togetherColumn->addWidget(_p0Preview);
    togetherColumn->addWidget(_p0Timeline, 1);
    _page0->addWidget(together);
    _page0->addWidget(buildPreviewTab());

    // Index 0 is an empty page, used when the timeline sits with the preview and its tab is
    // hidden; index 1 holds the timeline's own holder.
    _page1 = new QStackedWidget;
    _page1->addWidget(new QWidget);
    _p1Timeline = makeSlot(QStringLiteral("portrait-timeline"));
    _page1->addWidget(_p1Timeline);

    _pList = makeSlot(QStringLiteral("portrait-list-slot"));
    _pStyle = makeSlot(QStringLiteral("portrait-style-slot"));
    // These pages are added in Tab order, because syncNavigation selects a page by the Tab's
    // integer value.
    _pages->addWidget(_page0);
    _pages->addWidget(_page1);
    _pages->addWidget(card(QStringLiteral("portrait-list"), _pList));
    _pages->addWidget(card(QStringLiteral("portrait-style"), _pStyle));
    column->addWidget(_pages, 1);
    _pStatus = makeSlot(QStringLiteral("portrait-status"));
    _pControls = makeSlot(QStringLiteral("portrait-controls"));
    column->addWidget(_pStatus);
    column->addWidget(_pControls);
    row->addWidget(body, 1);
    outer->addLayout(row, 1);
    _bottomBar = buildNavigation(false);
    outer->addWidget(_bottomBar);
    return page;
}

bool EditorScreen::event(QEvent* event)
{
    // Acts on the first Show only. The zero-delay timer runs after the show finishes, so the title
    // goes on a window that exists and the introduction opens over a visible screen.
    if (event->type() == QEvent::Show && !_titleSet) {
        _titleSet = true;
        QTimer::singleShot(0, this, [this] {
            WindowTitle::set(window(), windowTitleFor(_scope.read(editorControllerProvider)->state().videoPath));
            maybeShowOnboarding();
        });
    }
    return QWidget::event(event);
}

void EditorScreen::resizeEvent(QResizeEvent* event)
{
    // The overlay is resized to the screen's new rect before the areas are placed.
    QWidget::resizeEvent(event);
    _dropOverlay->setGeometry(rect());
    arrange();
    // Heights that follow the layout are right once the layout has settled.
    QTimer::singleShot(0, this, &EditorScreen::arrange);
}

// Picks holders for the current layout and window size, then sizes the preview.
void EditorScreen::arrange()
{
    const QWidget* win = window();
    const bool landscape = _scaffold->showsLandscape();
    const bool together = Responsive::timelineWithPreview(win);
    // The app bar follows the window's width, not the screen's.
    _appBar->setCompact(AppBar::isCompactWidth(win->width()));

    if (landscape) {
        putInto(_preview, _lPreview);
        putInto(_controls, _lControls);
        putInto(_timeline, _lTimeline);
        putInto(_status, _lStatus);
        putInto(_list, _lList);
        putInto(_style, _lStyle);
        // In landscape the style sheet is always on screen, so the timeline gets no callback for
        // switching to it.
        _timeline->setOnStyle(nullptr);
        // The preview leaves room for the controls bar and a usable timeline.
        const int available = std::max(0, _scaffold->height() - 24);
        _lPreview->setMaximumHeight(std::max(80, available - 64 - 180 - 24));
    } else {
        if (together) {
            // Both stacked pages show index 0: preview with the timeline, and the empty timeline
            // page, which is never selected because its tab is hidden.
            _page0->setCurrentIndex(0);
            _page1->setCurrentIndex(0);
            putInto(_preview, _p0Preview);
            putInto(_timeline, _p0Timeline);
            const int available = std::max(0, _pages->height());
            // Example: pages 600 high cap the preview at 388, leaving 212 below it for the
            // timeline.
            _p0Preview->setMaximumHeight(std::max(80, available - 212));
        } else {
            _page0->setCurrentIndex(1);
            _page1->setCurrentIndex(1);
            putInto(_preview, _tabPreview);
            putInto(_timeline, _p1Timeline);
            // width × 9/16 is the height of a 16:9 picture. Example: width 400, pages 700 high,
            // panel hint 60 gives room 628, a minimum of clamp(225, 80, 628) = 225 and a maximum
            // of 628. room is never below 80, so the clamp's bounds stay ordered.
            const int width = std::max(80, _pages->width());
            // The picture leaves room for the row under it, so the tab needs no scrolling.
            const int room = std::max(80, _pages->height() - _tabPanel->sizeHint().height() - 12);
            _tabPreview->setMinimumHeight(std::clamp(width * 9 / 16, 80, room));
            _tabPreview->setMaximumHeight(room);
        }
        putInto(_controls, _pControls);
        putInto(_status, _pStatus);
        putInto(_list, _pList);
        putInto(_style, _pStyle);
        // In portrait the style sheet has its own tab, so the timeline's style request switches to
        // it.
        _timeline->setOnStyle([this] { setTab(Tab::style); });
        // Either the rail or the bottom bar shows. On a wide window that does not use the rail,
        // neither shows.
        const bool rail = Responsive::useRail(win);
        _rail->setVisible(rail);
        _bottomBar->setVisible(!rail && !Responsive::isWide(win));
    }
    // Whether the timeline tab is visible depends on the window size, so the buttons are refreshed
    // after every arrange.
    syncNavigation();
}

// The timeline tab is left out while the timeline shares the preview's page.
QList<EditorScreen::Tab> EditorScreen::visibleTabs() const
{
    QList<Tab> tabs;
    const bool together = Responsive::timelineWithPreview(window());
    for (Tab tab : allTabs) {
        if (tab == Tab::timeline && together) {
            continue;
        }
        tabs.append(tab);
    }
    return tabs;
}

// _tab keeps a choice of timeline even while it cannot show. The preview is shown meanwhile, and
// the timeline comes back if the window size separates the two again.
EditorScreen::Tab EditorScreen::shownTab() const
{
    if (_tab == Tab::timeline && Responsive::timelineWithPreview(window())) {
        return Tab::preview;
    }
    return _tab;
}

int EditorScreen::currentPage() const
{
    return _pages->currentIndex();
}

void EditorScreen::setTab(Tab tab)
{
    _tab = tab;
    syncNavigation();
}

// Selects the page by the shown tab's integer value, then updates each button at position i as
// allTabs[i]. Landscape also updates the stack, but the stack is not on screen there.
void EditorScreen::syncNavigation()
{
    const Tab shown = shownTab();
    _pages->setCurrentIndex(static_cast<int>(shown));
    const QList<Tab> visible = visibleTabs();
    // Set while buttons are checked here, so their toggled handlers do not call setTab again.
    _syncingNav = true;
    for (const auto* list : {&_railButtons, &_barButtons}) {
        for (int i = 0; i < list->size(); ++i) {
            const Tab tab = allTabs[i];
            QToolButton* b = list->at(i);
            b->setVisible(visible.contains(tab));
            b->setChecked(tab == shown);
        }
    }
    _syncingNav = false;
}

// Pushes the controller's playhead into the shared value; the title changes only when the video
// path does.
void EditorScreen::refreshFromState()
{
    const EditorState& state = _scope.read(editorControllerProvider)->state();
    _playhead->setValue(state.playhead);
    if (state.videoPath != _lastVideoPath) {
        _lastVideoPath = state.videoPath;
        WindowTitle::set(window(), windowTitleFor(state.videoPath));
    }
    refreshStats();
}

// Both ends are inclusive. Example: a line from 1 000 000 to 2 000 000 counts at a playhead of 2
// 000 000 but not at 2 000 001. Times are compared by their raw counts.
int EditorScreen::activeCount(const AssEventList& events, long long playheadUs)
{
    int count = 0;
    for (const AssEventPtr& e : events) {
        if (e->start.count() <= playheadUs && playheadUs <= e->end.count()) {
            ++count;
        }
    }
    return count;
}

void EditorScreen::refreshStats()
{
    // Only the portrait preview tab shows these; skip the count while it is hidden.
    if (!_statTime || (_page0->currentIndex() != 1 && isVisible())) {
        return;
    }
    const auto l10n = _scope.read(appLocalizationsProvider);
    const EditorState& state = _scope.read(editorControllerProvider)->state();
    // Whether the time is shown with hours depends on how long the lines and the video span.
    const Duration span = playheadSpan(state.document->events, state.videoDuration);
    _statTime->setText(formatPlayheadTime(_playhead->value(), playheadTimeUsesHours(span)));
    _statActive->setText(l10n->activeCount(activeCount(state.document->events, _playhead->value().count())));
}

bool EditorScreen::confirmCloseWithoutBackup()
{
    return confirmCloseWithoutBackupFor(this, _scope);
}

// Catches everything because it runs from a signal handler, and an exception must not leave a Qt
// slot.
void EditorScreen::flushBackup()
{
    try {
        const EditorState& state = _scope.read(editorControllerProvider)->state();
        _scope.read(backupServiceProvider)->flush(state.document, state.videoPath);
    } catch (...) {
        // The backup logs its own failures; anything else is logged here.
        logCaughtException(QStringLiteral("EditorScreen::flushBackup"));
    }
}

// A non-blocking confirmation that deletes itself when closed. The document is cleared only
// through the delete button.
void EditorScreen::confirmClear()
{
    const auto l10n = _scope.read(appLocalizationsProvider);
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("clear-confirm-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(l10n->clearConfirmTitle());
    auto* column = DialogFrame::column(dialog, AppTheme::dialogMargins, -1);
    auto* title = DialogFrame::title(l10n->clearConfirmTitle(), dialog, DialogFrame::TitleStyle::large);
    column->addWidget(title);
    auto* body = new QLabel(l10n->clearConfirmBody(), dialog);
    body->setWordWrap(true);
    column->addWidget(body);
    column->addSpacing(12);
    auto* cancel = DialogFrame::button(l10n->cancel(), QStringLiteral("clear-cancel"), dialog);
    cancel->setFlat(true);
    auto* del = DialogFrame::button(l10n->delete_(), QStringLiteral("clear-delete"), dialog, true);
    column->addLayout(DialogFrame::buttonRow({cancel, del}));
    // Wide enough for the title on one line and the question in a few lines.
    dialog->ensurePolished();
    const QMargins margins = column->contentsMargins();
    const int wanted = std::max(400, title->sizeHint().width() + margins.left() + margins.right());
    dialog->setMinimumWidth(std::min(wanted, std::max(280, window()->width() - 40)));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(del, &QPushButton::clicked, dialog, [this, dialog] {
        _scope.read(editorControllerProvider)->clearAll();
        dialog->accept();
    });
    // open() returns at once. The dialog is centred after that, once it has taken its size.
    dialog->open();
    centreOver(dialog, window());
}

void EditorScreen::pickLanguage()
{
    LanguagePickerDialog::openOver(_scope, window());
}

void EditorScreen::showLicenses()
{
    LicensesDialog::openOver(window(), _scope.read(appLocalizationsProvider)->aboutAndLicenses());
}

void EditorScreen::showShortcuts()
{
    // One window at a time: the keys open it again while it shows.
    if (auto* open = findChild<QDialog*>(QStringLiteral("keyboard-shortcuts-dialog")); open && open->isVisible()) {
        open->raise();
        open->activateWindow();
        return;
    }
    openShortcutsDialog(this, *_scope.read(appLocalizationsProvider), _actions->actionsWithKeys());
}

// Returns null, showing nothing, when the id matches no line. Right-clicking a line outside the
// selection selects it first; right-clicking inside the selection keeps the whole selection.
QMenu* EditorScreen::showLineMenu(const QString& id, const QPoint& globalPos)
{
    const auto controller = _scope.read(editorControllerProvider);
    if (!controller->eventById(id)) {
        return nullptr;
    }
    if (!controller->state().selectedIds.contains(id)) {
        controller->select(id);
    }
    using Command = EditorActions::Command;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("line-context-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    // Adds each group followed by a separator. The menu holds the shared actions, so their keys
    // and enabled state appear as they do elsewhere.
    const auto add = [this, menu](std::initializer_list<Command> commands) {
        for (Command command : commands) {
            menu->addAction(_actions->action(command));
        }
        menu->addSeparator();
    };
    add({Command::playLine, Command::playBeforeStart, Command::playAfterEnd, Command::playLineStart,
         Command::playLineEnd, Command::playToLineEnd});
    // Setting an edge and nudging one apply to a single line; a whole selection moves together.
    if (controller->state().selectedIds.size() == 1) {
        add({Command::setStart, Command::setEnd, Command::setEndAndNext});
        add({Command::nudgeStartEarlier, Command::nudgeStartLater, Command::nudgeEndEarlier, Command::nudgeEndLater});
    }
    add({Command::nudgeLineEarlier, Command::nudgeLineLater});
    menu->addAction(_actions->action(Command::deleteSelected));
    // popup() does not block. The menu deletes itself when it closes, so the returned pointer is
    // valid only until then.
    menu->popup(globalPos);
    return menu;
}

void EditorScreen::maybeShowOnboarding()
{
    try {
        const OnboardingStore& store = _scope.read(onboardingStoreProvider);
        // A missing value counts as not seen, so the introduction shows.
        const std::optional<bool> seen = store.read();
        if (seen.value_or(false)) {
            return;
        }
        const auto l10n = _scope.read(appLocalizationsProvider);
        auto* dialog = new QDialog(this);
        dialog->setObjectName(QStringLiteral("onboarding-dialog"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(l10n->onboardingTitle());
        // Example: a 1000-wide window gives min(520, 960) = 520; a 300-wide window gives max(280,
        // 260) = 280.
        dialog->setMinimumWidth(std::min(520, std::max(280, window()->width() - 40)));
        auto* column = DialogFrame::column(dialog, AppTheme::dialogMargins, -1);
        auto* titleRow = new QHBoxLayout;
        auto* sparkle = new QLabel(dialog);
        sparkle->setPixmap(makeIcon(IconKind::sparkle, QColor::fromRgba(AppTheme::accentLight), 24).pixmap(24, 24));
        titleRow->addWidget(sparkle);
        auto* title = DialogFrame::title(l10n->onboardingTitle(), dialog, DialogFrame::TitleStyle::large);
        title->setWordWrap(true);
        titleRow->addWidget(title, 1);
        column->addLayout(titleRow);
        auto* scroll = new QScrollArea(dialog);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* body = new QWidget;
        auto* bodyColumn = new QVBoxLayout(body);
        bodyColumn->setContentsMargins(0, 8, 0, 8);
        bodyColumn->setSpacing(10);
        for (const QString& text : {l10n->onboardingStep1(), l10n->onboardingStep2(), l10n->onboardingStep3(),
                                    l10n->onboardingStep4(), l10n->onboardingShortcuts()}) {
            auto* paragraph = new QLabel(text, body);
            paragraph->setWordWrap(true);
            bodyColumn->addWidget(paragraph);
        }
        bodyColumn->addStretch(1);
        scroll->setWidget(body);
        column->addWidget(scroll, 1);
        auto* start = DialogFrame::button(l10n->onboardingStart(), QStringLiteral("onboarding-start"), dialog, true);
        auto* buttons = DialogFrame::buttonRow({start});
        column->addLayout(buttons);
        connect(start, &QPushButton::clicked, dialog, &QDialog::accept);
        // Copies the function out of the store, so the slot holds its own copy rather than a
        // reference into the store.
        const auto markSeen = store.markSeen;
        // finished fires on every close, Escape included, so closing the dialog in any way marks
        // it seen.
        connect(dialog, &QDialog::finished, dialog, [markSeen] {
            try {
                markSeen();
            } catch (...) {
                // It may show again at the next start.
                logCaughtException(QStringLiteral("onboarding markSeen"));
            }
        });
        // As tall as its text, unless the window is shorter; then the text scrolls.
        dialog->ensurePolished();
        const int width = dialog->minimumWidth();
        const QMargins margins = column->contentsMargins();
        const int bodyHeight = bodyColumn->totalHeightForWidth(width - margins.left() - margins.right());
        // A negative spacing means the layout uses the style's default vertical spacing, so the
        // estimate asks the style for that same value.
        const int gap = column->spacing() >= 0
            ? column->spacing()
            : dialog->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, dialog);
        const int height = margins.top() + titleRow->sizeHint().height() + gap + bodyHeight + gap
            + buttons->sizeHint().height() + margins.bottom();
        // Example: a 500-high window caps the dialog at max(200, 420) = 420, and a taller text
        // then scrolls.
        dialog->resize(width, std::min(height, std::max(200, window()->height() - 80)));
        dialog->open();
        // Once laid out, the text's true height at the width it got takes the place of the estimate.
        const int excess = scroll->viewport()->height() - bodyColumn->totalHeightForWidth(scroll->viewport()->width());
        if (excess > 0) {
            dialog->resize(dialog->width(), dialog->height() - excess);
        }
        centreOver(dialog, window());
    } catch (...) {
        // A failing preferences store skips the introduction.
        logCaughtException(QStringLiteral("EditorScreen onboarding"));
    }
}

// The labels are listed in allTabs order, because each button list is indexed by position.
void EditorScreen::retranslate()
{
    const auto l10n = _scope.read(appLocalizationsProvider);
    _actions->retranslate();
    _appBar->setMenuName(l10n->message(QStringLiteral("more")));
    _dropOverlay->setText(l10n->dropFilesHere());
    const QString labels[] = {l10n->tabPreview(), l10n->tabTimeline(), l10n->tabList(), l10n->tabStyle()};
    for (const auto* list : {&_railButtons, &_barButtons}) {
        for (int i = 0; i < list->size(); ++i) {
            list->at(i)->setText(labels[i]);
            list->at(i)->setAccessibleName(labels[i]);
        }
    }
    _previewAdd->setText(l10n->add());
    refreshStats();
}

void EditorScreen::changeEvent(QEvent* event)
{
    // A language change redoes every text on the screen, including the actions'.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

} // namespace lirenna
