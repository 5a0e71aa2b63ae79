#pragma once

#include "ass/ass_document.h"
#include "editor/editor_state.h"

#include <QList>
#include <QObject>

#include <functional>

class QLabel;
class QWidget;
class QToolButton;

namespace lirenna {

class AppLocalizations;

// What the buttons of the tool row's middle part do; the pane fills these in.
struct TimelineActionCallbacks {
    std::function<void()> onSplit;
    std::function<void()> onStyle; // absent: no Style button
    std::function<void()> onEdit;
    std::function<void()> onDuplicate;
    std::function<void()> onClearSelection;
    std::function<void(SubtitleEdge)> onSetEdge;
    std::function<void(Duration)> onShift;
    std::function<void()> onZoomOut;
    std::function<void()> onZoomIn;
    std::function<void()> onFit;
};

// The middle of the tool row: the editing actions while something is selected,
// the zoom controls otherwise. The buttons belong to the row, which lays them out.
class TimelineActions : public QObject {
    Q_OBJECT
public:
    TimelineActions(const AppLocalizations& l10n, QWidget* row);

    // Every control, in the row's order; those that do not apply are hidden.
    QList<QWidget*> tools() const;

    void setCallbacks(TimelineActionCallbacks callbacks);
    // The selection and the single selected event (or none); the playhead decides Split.
    void setSelection(int count, AssEventPtr single, Duration playhead);
    void setPlayhead(Duration playhead);
    void retranslate(const AppLocalizations& l10n);

private:
    void refresh();

    TimelineActionCallbacks _callbacks;
    int _count = 0;
    AssEventPtr _single;
    Duration _playhead{0};

    QToolButton* _split;
    QToolButton* _style;
    QToolButton* _edit;
    QToolButton* _duplicate;
    QWidget* _chip;
    QLabel* _chipLabel;
    QToolButton* _chipClear;
    QToolButton* _setStart;
    QToolButton* _setEnd;
    QToolButton* _back;
    QToolButton* _forward;
    QToolButton* _zoomOut;
    QToolButton* _zoomIn;
    QToolButton* _fit;
    const AppLocalizations* _l10n;
};

} // namespace lirenna
