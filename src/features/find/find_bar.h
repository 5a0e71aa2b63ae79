#pragma once

#include "find/find_results.h"
#include "find/text_search.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace lirenna {

class Scope;
class SubtitleListModel;

// The bar above the list that finds text in the lines and replaces it. It counts
// the matches, has the list mark them, and shows the line of the current match
// (selected, the playhead at its start). Escape closes it and clears the marks.
class FindBar : public QWidget {
    Q_OBJECT
public:
    FindBar(Scope& scope, SubtitleListModel* model, QWidget* parent = nullptr);

    // Shows the bar with the focus in the find field; openReplace also shows the
    // replace row.
    void openFind();
    void openReplace();
    // Goes to the next (previous) match and shows its line; opens the bar first
    // when there is nothing to look for.
    void findNext();
    void findPrevious();
    void closeBar();

    const FindResults& results() const { return _results; }
    const std::optional<FindPosition>& current() const { return _current; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void open(bool replace);
    void step(int direction);
    void replaceOne();
    void replaceAll();
    // Searches the document again (after an edit or a change of what is looked
    // for) and updates the count and the list's marks.
    void refresh();
    void showCounts();
    void captureScope();
    TextSearch search() const;
    void retranslate();

    Scope& _scope;
    SubtitleListModel* _model;
    QLineEdit* _pattern;
    QLineEdit* _replacement;
    QCheckBox* _matchCase;
    QCheckBox* _wholeWord;
    QCheckBox* _regex;
    QCheckBox* _inTags;
    QCheckBox* _selectedOnly;
    QLabel* _count;
    QToolButton* _previous;
    QToolButton* _next;
    QToolButton* _replaceOne;
    QToolButton* _replaceAll;
    QToolButton* _close;
    QWidget* _replaceRow;

    FindResults _results;
    std::optional<FindPosition> _current;
    // The lines searched while "selected lines only" is on, as selected when it was turned on.
    std::optional<QStringList> _scopeIds;
};

} // namespace lirenna
