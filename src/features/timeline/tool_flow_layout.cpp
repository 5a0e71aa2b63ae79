/*
 * Arranges layout items in wrapping rows. arrange walks the items in order and starts a new row
 * when the next sizeHint would pass the available width; it either only measures, for
 * heightForWidth, or also places the items, for setGeometry. Items are separated by spacing() and
 * rows by _rowSpacing, and each item is centred vertically in its row's tallest height. When
 * everything fits on one row, items from _trailingFrom on are pushed to the right edge. Boxes are
 * mirrored for right-to-left widgets through QStyle::visualRect. The layout owns its items and
 * deletes them when destroyed.
 */
#include "features/timeline/tool_flow_layout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace lirenna {

ToolFlowLayout::ToolFlowLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

ToolFlowLayout::~ToolFlowLayout()
{
    // takeAt(0) returns null once the list is empty, which ends the loop. Each item taken out is
    // deleted.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void ToolFlowLayout::addItem(QLayoutItem* item)
{
    _items.append(item);
}

QLayoutItem* ToolFlowLayout::takeAt(int index)
{
    // An index out of range gives null instead of touching the list.
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

QSize ToolFlowLayout::sizeHint() const
{
    // One line of everything.
    int w = 0;
    int h = 0;
    for (QLayoutItem* item : _items) {
        if (!item->isEmpty()) {
            // Each visible item adds its hint width plus one spacing to the single-row width.
            w += item->sizeHint().width() + spacing();
            h = std::max(h, item->sizeHint().height());
        }
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

QSize ToolFlowLayout::minimumSize() const
{
    // The widest item; the height follows the width given.
    QSize size;
    for (QLayoutItem* item : _items) {
        if (!item->isEmpty()) {
            // The narrowest arrangement puts one item per row, so the minimum is the largest
            // minimum width and height among the visible items.
            size = size.expandedTo(item->minimumSize());
        }
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void ToolFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int ToolFlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        QRect box;
        int line;
    };
    std::vector<Placed> placed;
    std::vector<int> lineHeights;
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    int line = 0;
    int lineEnd = 0; // the right edge of the first line's last item
    for (QLayoutItem* item : _items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        // The x > 0 test keeps an item wider than the area on a row of its own, instead of opening
        // an empty row before it.
        if (x > 0 && x + hint.width() > area.width()) {
            lineHeights.push_back(lineHeight);
            y += lineHeight + _rowSpacing;
            x = 0;
            lineHeight = 0;
            ++line;
        }
        placed.push_back({item, QRect(QPoint(x, y), hint), line});
        x += hint.width() + spacing();
        lineHeight = std::max(lineHeight, hint.height());
        if (line == 0) {
            // Only the first row updates lineEnd, and its value is used only when no wrap
            // happened.
            lineEnd = x - spacing();
        }
    }
    lineHeights.push_back(lineHeight);
    const QMargins m = contentsMargins();
    // y is the top of the last row, so the total is that row's top plus its height plus the
    // margins. With no visible items, the result is just the margins.
    const int height = y + lineHeight + m.top() + m.bottom();
    if (!apply) {
        return height;
    }
    // On one line, the trailing items move to the far end.
    const int shift = line == 0 ? area.width() - lineEnd : 0;
    QWidget* owner = parentWidget();
    const Qt::LayoutDirection direction = owner ? owner->layoutDirection() : Qt::LeftToRight;
    for (const Placed& p : placed) {
        QRect box = p.box;
        // indexOf counts hidden items as well, so _trailingFrom indexes all items. For example, an
        // area 300 wide with the row ending at 180 moves the trailing items 120 to the right.
        if (shift > 0 && _trailingFrom >= 0 && _items.indexOf(p.item) >= _trailingFrom) {
            box.translate(shift, 0);
        }
        // Centred in the height of its line.
        box.translate(area.left(), area.top() + (lineHeights[static_cast<std::size_t>(p.line)] - box.height()) / 2);
        // visualRect mirrors the box inside the area when the direction is right-to-left.
        p.item->setGeometry(QStyle::visualRect(direction, area, box));
    }
    return height;
}

} // namespace lirenna
