#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace lirenna {

class AdaptiveScaffold;
class AppBar;
class ControlsBar;
class DropOverlay;
class EditorActions;
class PlayheadValue;
class Scope;
class StatusLine;
class StyleEditorSheet;
class SubtitleListPanel;
class FindBar;
class TimelinePane;
class VideoPreviewPane;

// The program's only screen: the app bar, then either the landscape layout (preview,
// controls and timeline; the list; the style sheet) or the portrait layout (four
// pages behind a navigation rail or bar). Each area exists once and moves between
// the layouts, so the video player and scroll positions survive a switch.
class EditorScreen : public QWidget {
    Q_OBJECT
public:
    enum class Tab { preview, timeline, list, style };

    explicit EditorScreen(Scope& scope, QWidget* parent = nullptr);

    AdaptiveScaffold* scaffold() const { return _scaffold; }
    AppBar* appBar() const { return _appBar; }
    PlayheadValue* playhead() const { return _playhead; }

    // The tab chosen in the portrait layout, the tabs listed there and the one shown.
    Tab tab() const { return _tab; }
    void setTab(Tab tab);
    QList<Tab> visibleTabs() const;
    Tab shownTab() const;
    // The page index shown in the portrait layout (the tab order).
    int currentPage() const;

    // The count of lines at the playhead, both ends inclusive.
    static int activeCount(const class AssEventList& events, long long playheadUs);

    // Saves the session now (the application went to the background or closes).
    void flushBackup();
    // Before the window closes with work that neither the backup nor a file holds:
    // offers to save a copy; whether the window may close.
    bool confirmCloseWithoutBackup();

    // The screen's dialogs.
    void confirmClear();
    void pickLanguage();
    void showLicenses();
    void maybeShowOnboarding();
    void showShortcuts();
    // The menu of a line's block or row: the line becomes the current one (selected,
    // unless it already belongs to the selection) and the menu offers the timing
    // commands, at a point on the screen.
    QMenu* showLineMenu(const QString& id, const QPoint& globalPos);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* buildLandscape();
    QWidget* buildPortrait();
    QWidget* buildPreviewTab();
    QWidget* buildNavigation(bool vertical);
    void arrange();
    void syncNavigation();
    void refreshFromState();
    void refreshStats();
    void retranslate();
    bool acceptsDrops() const;

    Scope& _scope;
    PlayheadValue* _playhead;
    EditorActions* _actions;
    AppBar* _appBar;
    AdaptiveScaffold* _scaffold;
    DropOverlay* _dropOverlay;
    Tab _tab = Tab::preview;
    bool _syncingNav = false;
    bool _titleSet = false;

    // The areas, each made once.
    VideoPreviewPane* _preview;
    ControlsBar* _controls;
    TimelinePane* _timeline;
    SubtitleListPanel* _list;
    FindBar* _findBar;
    StyleEditorSheet* _style;
    StatusLine* _status;

    // Landscape places.
    QWidget* _landscapeColumn;
    QWidget* _lPreview;
    QWidget* _lControls;
    QWidget* _lTimeline;
    QWidget* _lStatus;
    QWidget* _lList;
    QWidget* _lStyle;
    // Portrait places.
    QWidget* _rail;
    QWidget* _bottomBar;
    QStackedWidget* _pages;
    QStackedWidget* _page0 = nullptr;
    QWidget* _p0Preview;
    QWidget* _p0Timeline;
    QWidget* _tabPreview;
    QWidget* _tabPanel = nullptr; // the time and active-line row under the preview tab's picture
    QStackedWidget* _page1;
    QWidget* _p1Timeline;
    QWidget* _pList;
    QWidget* _pStyle;
    QWidget* _pStatus;
    QWidget* _pControls;
    QList<QToolButton*> _railButtons;
    QList<QToolButton*> _barButtons;
    QLabel* _statTime = nullptr;
    QLabel* _statActive = nullptr;
    QPushButton* _previewAdd = nullptr;

    std::optional<QString> _lastVideoPath;
};

} // namespace lirenna
