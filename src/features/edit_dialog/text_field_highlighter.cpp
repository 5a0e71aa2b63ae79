/*
 * Holds the rules in the order they were added, each under an id. For every paragraph Qt paints,
 * highlightBlock runs each rule, and each mark merges its format into every character's current
 * format, so a later rule adds to an earlier one. paintAgain repaints the whole text with the
 * document's signals blocked.
 */
#include "features/edit_dialog/text_field_highlighter.h"

#include "common/theme.h"

#include <QTextDocument>

namespace lirenna {

TextFieldHighlighter::TextFieldHighlighter(QObject* parent) : QSyntaxHighlighter(parent)
{
}

int TextFieldHighlighter::addRule(Rule rule)
{
    // Ids count up from 1 and are never handed out twice, so removing an old id a second time
    // removes nothing.
    const int id = _nextId++;
    _rules.append({id, std::move(rule)});
    paintAgain();
    return id;
}

void TextFieldHighlighter::removeRule(int id)
{
    _rules.removeIf([id](const auto& entry) { return entry.first == id; });
    paintAgain();
}

void TextFieldHighlighter::paintAgain()
{
    // Before setDocument there is nothing to paint.
    if (!document()) {
        return;
    }
    const QSignalBlocker quiet(document());
    rehighlight();
}

void TextFieldHighlighter::highlightBlock(const QString& text)
{
    const Mark mark = [this, &text](int start, int length, const QTextCharFormat& format) {
        // Ranges are clipped to the paragraph: on a 10-character paragraph, mark(-2, 5) paints 0
        // to 2 and mark(8, 5) paints 8 and 9.
        const int end = std::min<int>(start + length, int(text.size()));
        for (int i = std::max(start, 0); i < end; ++i) {
            // One character at a time, because the formats already set may differ along the range.
            QTextCharFormat merged = this->format(i);
            merged.merge(format);
            setFormat(i, 1, merged);
        }
    };
    for (const auto& [id, rule] : _rules) {
        rule(text, mark);
    }
}

TextFieldHighlighter::Rule TextFieldHighlighter::overrideBlocks()
{
    return [](const QString& text, const Mark& mark) {
        QTextCharFormat tag;
        tag.setForeground(QColor::fromRgba(AppTheme::accentLight));
        QTextCharFormat value;
        value.setForeground(AppTheme::inkAt(150));
        for (qsizetype open = text.indexOf(u'{'); open >= 0; open = text.indexOf(u'{', open + 1)) {
            qsizetype close = text.indexOf(u'}', open);
            const qsizetype end = close < 0 ? text.size() : close + 1;
            // The whole block gets the value shade first; the tag marks then recolour the braces
            // and names over it.
            mark(int(open), int(end - open), value);
            mark(int(open), 1, tag);
            if (close >= 0) {
                mark(int(close), 1, tag);
            }
            // Each tag's name: the backslash and the letters (with a leading digit, as in "\1c").
            for (qsizetype i = open + 1; i < end; ++i) {
                if (text[i] != u'\\') {
                    continue;
                }
                qsizetype j = i + 1;
                if (j < end && text[j].isDigit()) {
                    ++j;
                }
                while (j < end && text[j].isLetter() && text[j].unicode() < 128) {
                    ++j;
                }
                // For "\bord2" this marks "\bord" and leaves "2" in the value shade; a lone
                // backslash marks only itself.
                mark(int(i), int(j - i), tag);
                i = j - 1;
            }
            if (close < 0) {
                break;
            }
            // The next search starts after this "}", so a "{" inside the block does not open
            // another one.
            open = close;
        }
    };
}

} // namespace lirenna
