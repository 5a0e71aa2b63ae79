/*
 * Wraps the label greedily between words to fit the button's width, measuring each candidate as
 * the style sizes a push button. setFullText and resizeEvent update the shown text. sizeHint
 * measures the text as shown, minimumSizeHint measures the longest word, and heightForWidth
 * measures the height wrapped at a given width.
 */
#include "features/style_editor/wrapping_button.h"

#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace lirenna {

WrappingButton::WrappingButton(QWidget* parent) : QPushButton(parent)
{
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappingButton::setFullText(const QString& text)
{
    _full = text;
    setAccessibleName(text);
    setText(wrapped(width()));
    updateGeometry();
}

QSize WrappingButton::sizeFor(const QString& text) const
{
    // As the toolkit sizes a push button: the icon beside the text, then the style's frame.
    QStyleOptionButton option;
    initStyleOption(&option);
    int w = 0;
    int h = 0;
    if (!icon().isNull()) {
        // The icon takes its own width plus a 4 px gap before the text.
        w += option.iconSize.width() + 4;
        h = option.iconSize.height();
    }
    const QSize textSize = fontMetrics().size(Qt::TextShowMnemonic, text);
    w += textSize.width();
    h = std::max(h, textSize.height());
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(w, h), this);
}

QString WrappingButton::wrapped(int width) const
{
    if (sizeFor(_full).width() <= width) {
        return _full;
    }
    QStringList lines;
    QString line;
    for (const QString& word : _full.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // A word always starts an empty line, even one wider than width, so no line is ever empty.
        // If only two of three words fit, "Apply to all" becomes "Apply to\nall".
        if (line.isEmpty() || sizeFor(longer).width() <= width) {
            line = longer;
        } else {
            lines << line;
            line = word;
        }
    }
    if (!line.isEmpty()) {
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QSize WrappingButton::sizeHint() const
{
    return sizeFor(text());
}

QSize WrappingButton::minimumSizeHint() const
{
    QString words = _full;
    words.replace(QLatin1Char(' '), QLatin1Char('\n'));
    // The width comes from every word on its own line, so the widest word decides it; the height
    // comes from the label on one line.
    return {sizeFor(words).width(), sizeFor(_full).height()};
}

int WrappingButton::heightForWidth(int width) const
{
    return sizeFor(wrapped(width)).height();
}

void WrappingButton::resizeEvent(QResizeEvent* event)
{
    const QString shown = wrapped(width());
    if (shown != text()) {
        setText(shown);
    }
    QPushButton::resizeEvent(event);
}

} // namespace lirenna
