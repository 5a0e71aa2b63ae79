#pragma once

#include "find/text_search.h"

#include <QObject>
#include <QPoint>

#include <chrono>
#include <memory>

class QMenu;
class QPlainTextEdit;

namespace lirenna {

class Scope;
class ScheduledTimer;

// Underlines the misspelt words of a text field as the user types (override blocks
// and escapes skipped) and offers, on a right click on one, the dictionary's
// suggestions, "Add to dictionary" and "Ignore all". The marks are extra selections
// tagged as spelling, so other extra selections of the field stay as they are.
// While the user types, the marks move with the text and the words are checked
// again once typing pauses for checkDelay, so a keystroke costs no spell check.
class SpellMarks : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds checkDelay{150};

    // Marks field (and lives as long as it does).
    SpellMarks(Scope& scope, QPlainTextEdit* field);
    ~SpellMarks() override;

    // The words marked now, in the field's text.
    const QList<TextRange>& marks() const { return _marks; }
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
    QList<TextRange> _marks;
    std::unique_ptr<ScheduledTimer> _pending;
};

// The property that marks an extra selection as a spelling mark.
inline constexpr int spellingMarkProperty = 0x100000 + 0x5350; // QTextFormat::UserProperty + "SP"

} // namespace lirenna
