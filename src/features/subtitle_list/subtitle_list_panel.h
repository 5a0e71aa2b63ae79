#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace lirenna {

class EmptyState;
class Scope;
class SubtitleListModel;
class SubtitleListView;

// Every line of the document in order, with selection, the missing-glyph note,
// add, select all, delete with undo, reorder by drag and the edit dialog.
class SubtitleListPanel : public QWidget {
    Q_OBJECT
public:
    // The preference (on unless set off) that selecting a line in the list while paused
    // moves the playhead to the line's start, so the video shows it.
    static constexpr const char* playheadFollowsSelectionKey = "playheadFollowsSelection";

    explicit SubtitleListPanel(Scope& scope, QWidget* parent = nullptr);

    SubtitleListModel* model() const { return _model; }
    SubtitleListView* view() const { return _view; }
    // Places a bar (the find bar) between the header and the lines.
    void setTopBar(QWidget* bar);

Q_SIGNALS:
    // A right click on the row of the line with that id, at a point on the screen.
    void lineMenuRequested(const QString& id, const QPoint& globalPos);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void retranslate();
    // Gives the model the reading results and their reasons in the current language.
    void connectReading();
    // After the line at index was chosen: the playhead goes to its start (see
    // playheadFollowsSelectionKey) when it is selected now.
    void showChosenLine(const QModelIndex& index);

    Scope& _scope;
    SubtitleListModel* _model;
    SubtitleListView* _view;
    QLabel* _count;
    QLabel* _selected;
    QToolButton* _add;
    QToolButton* _selectAll;
    QToolButton* _delete;
    QStackedWidget* _stack;
    QWidget* _topBar = nullptr;
    EmptyState* _empty;
    QPushButton* _emptyAdd;
};

// Deletes the selected lines and offers to take that back in a snack bar that
// stays until dismissed.
void deleteSelectedWithUndo(QWidget* context, Scope& scope);

} // namespace lirenna
