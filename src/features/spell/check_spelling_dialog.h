#pragma once

#include "spell/spelling_problems.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lirenna {

class Scope;

// Steps through the document's misspelt words from the selected line on (and round
// to it), showing each word's line: change it, skip it, ignore it for the session,
// add it to the personal list; the dictionary can be changed on the way.
class CheckSpellingDialog : public QDialog {
    Q_OBJECT
public:
    CheckSpellingDialog(Scope& scope, QWidget* parent = nullptr);

    const std::optional<SpellingProblem>& problem() const { return _problem; }

private:
    // Shows the next problem from the line at row, position from.
    void advance(qsizetype row, qsizetype from);
    void show(const std::optional<SpellingProblem>& problem);
    void change();
    void retranslate();
    void fillDictionaries();

    Scope& _scope;
    QComboBox* _dictionary;
    QLabel* _message;
    QLabel* _line;
    QLineEdit* _replacement;
    QListWidget* _suggestions;
    QPushButton* _change;
    QPushButton* _skip;
    QPushButton* _ignore;
    QPushButton* _add;
    QPushButton* _close;
    std::optional<SpellingProblem> _problem;
    qsizetype _startRow = 0;
    bool _wrapped = false;
};

} // namespace lirenna
