#pragma once

#include <QSyntaxHighlighter>
#include <QTextBlock>

#include <functional>

namespace lirenna {

// Paints a text field's characters by rules. Each rule marks ranges of one
// paragraph with a format; formats of rules that meet on a character are merged
// (a colour from one rule and an underline from another both show), so rules for
// other purposes can be added to a field beside the override-block colouring.
//
//   auto* h = new TextFieldHighlighter(owner);
//   h->setDocument(field->document());
//   h->addRule(TextFieldHighlighter::overrideBlocks());
class TextFieldHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // Gives range [start, start + length) of the paragraph format.
    using Mark = std::function<void(int start, int length, const QTextCharFormat& format)>;
    using Rule = std::function<void(const QString& paragraph, const Mark& mark)>;

    // Paints no document until setDocument(); rules stay when the document changes.
    explicit TextFieldHighlighter(QObject* parent);

    // Adds a rule (applied after those before it) and paints the text again; gives
    // the id removeRule takes.
    int addRule(Rule rule);
    void removeRule(int id);

    // Paints the whole text again, for a rule whose marks changed. Only formats
    // change, so the document reports no change of its contents (a field would
    // otherwise say its text changed).
    void paintAgain();
    // The paragraph being painted, for a rule that needs its place in the
    // document; valid only while the rules run.
    QTextBlock paintingBlock() const { return currentBlock(); }

    // Override blocks ("{…}"): braces and tag names in the accent, the values in a
    // quieter shade; an unclosed "{" runs to the paragraph's end.
    static Rule overrideBlocks();

protected:
    void highlightBlock(const QString& text) override;

private:
    QList<std::pair<int, Rule>> _rules;
    int _nextId = 1;
};

} // namespace lirenna
