#pragma once

#include "find/text_search.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTextCursor>

#include <chrono>
#include <memory>

class QMenu;
class QPlainTextEdit;

namespace lirenna {

class Scope;
class ScheduledTimer;
class TextFieldHighlighter;

// Underlines the misspelt words of a text field as the user types (override blocks
// and escapes skipped) and offers, on a right click on one, the dictionary's
// suggestions, "Add to dictionary" and "Ignore all". The underlines are a rule of
// the field's highlighter, so the text and its marks are drawn in one pass and the
// highlighter's other rules (the tag colours) show under them.
// While the user types, the marks move with the text and the words are checked
// again once typing pauses for checkDelay, so a keystroke costs no spell check.
class SpellMarks : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds checkDelay{150};

    // Marks field (and lives as long as it does) through highlighter, which paints
    // the field's document or will; without one, through a highlighter of its own
    // (a document takes one highlighter only).
    SpellMarks(Scope& scope, QPlainTextEdit* field, TextFieldHighlighter* highlighter = nullptr);
    ~SpellMarks() override;

    // The words marked now, in the field's text (where typing has moved them).
    QList<TextRange> marks() const;
    // The context menu for a right click at pos (in the viewport): the spelling
    // entries first when pos is on a marked word, then the field's own entries.
    QMenu* menuAt(const QPoint& pos);
    // Checks the field's text again.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Scope& _scope;
    QPlainTextEdit* _field;
    QPointer<TextFieldHighlighter> _highlighter;
    int _rule = 0;
    // Each mark as a selection of the document, so that it moves with the text.
    QList<QTextCursor> _marks;
    std::unique_ptr<ScheduledTimer> _pending;
};

} // namespace lirenna
