/*
 * Implements a wrapping QLayout. The layout owns its items in a list, and a single routine,
 * arrange, both measures and places them. heightForWidth, minimumSize and sizeHint therefore break
 * rows the same way setGeometry does. Items that report themselves empty, such as hidden widgets,
 * are skipped throughout. Rows fill in reading order and are mirrored for right-to-left owners.
 * Spare width in a row is handed out according to the Spread setting.
 */
#include "features/style_editor/flow_layout.h"

#include <QGuiApplication>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace lirenna {

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items. Taking them from the front deletes each one once, and the loop
    // ends when takeAt returns null on the empty list.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::setSpacings(int horizontal, int vertical)
{
    _hSpacing = horizontal;
    _vSpacing = vertical;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item)
{
    _items.append(item);
}

int FlowLayout::count() const
{
    return static_cast<int>(_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // QList::value returns null for an index out of range, which is what QLayout expects from
    // itemAt.
    return _items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    // An out-of-range index returns null and leaves the list unchanged.
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // The layout only claims horizontal expansion; its height always comes from heightForWidth.
    return Qt::Horizontal;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // The minimum width is the widest single visible item, since a row may hold as little as one
    // item.
    int width = 0;
    for (const QLayoutItem* item : _items) {
        if (!item->isEmpty()) {
            width = std::max(width, item->minimumSize().width());
        }
    }
    const QMargins m = contentsMargins();
    width += m.left() + m.right();
    // The height is measured at that narrowest width, where rows break the most.
    return {width, heightForWidth(width)};
}

QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int inRow = 0;
    int widest = 0;
    for (const QLayoutItem* item : _items) {
        if (item->isEmpty()) {
            continue;
        }
        // The hint lays every item in one row, broken only by the column limit. With a limit of 2,
        // widths 30, 40 and 50 and spacing 6, the rows are 76 and 50 wide, so the hint is 76 plus
        // the margins.
        if (_maxColumns > 0 && inRow == _maxColumns) {
            widest = std::max(widest, width);
            width = 0;
            inRow = 0;
        }
        width += (inRow > 0 ? _hSpacing : 0) + item->sizeHint().width();
        ++inRow;
    }
    const QMargins m = contentsMargins();
    widest = std::max(widest, width) + m.left() + m.right();
    return {widest, heightForWidth(widest)};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // A rect narrower than its margins gives a room of 0 rather than a negative width.
    const int room = std::max(0, area.width());
    QList<QLayoutItem*> items;
    for (QLayoutItem* item : _items) {
        if (!item->isEmpty()) {
            items << item;
        }
    }
    const QWidget* owner = parentWidget();
    const Qt::LayoutDirection direction = owner ? owner->layoutDirection() : QGuiApplication::layoutDirection();
    // An item wider than the row is clipped to the row's width, so no item ever overflows it.
    const auto widthOf = [room](const QLayoutItem* item) { return std::min(item->sizeHint().width(), room); };
    const auto heightOf = [](const QLayoutItem* item, int width) {
        return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    };

    int y = area.top();
    qsizetype start = 0;
    while (start < items.size()) {
        // As many items as fit the row, at least one.
        int used = widthOf(items[start]);
        qsizetype end = start + 1;
        while (end < items.size() && (_maxColumns <= 0 || end - start < _maxColumns)
               && used + _hSpacing + widthOf(items[end]) <= room) {
            used += _hSpacing + widthOf(items[end]);
            ++end;
        }
        QList<int> widths;
        for (qsizetype i = start; i < end; ++i) {
            widths << widthOf(items[i]);
        }
        const int spare = std::max(0, room - used);
        if (_spread == Spread::all) {
            const int n = static_cast<int>(widths.size());
            for (int i = 0; i < n; ++i) {
                // Spare width is split evenly, and the remainder goes one pixel each to the first
                // items: 10 spare pixels over 3 items adds 4, 3 and 3.
                widths[i] += spare / n + (i < spare % n ? 1 : 0);
            }
        } else if (_spread == Spread::first && start == 0) {
            // Under Spread::first, only the very first row's first item grows; later rows keep
            // their items' widths.
            widths[0] += spare;
        }
        int rowHeight = 0;
        QList<int> heights;
        for (qsizetype i = start; i < end; ++i) {
            // Heights are taken at the final widths, so an item whose height follows its width,
            // such as a wrapping label, gets the height it needs once widened.
            heights << heightOf(items[i], widths[i - start]);
            rowHeight = std::max(rowHeight, heights.last());
        }
        if (place) {
            int x = area.left();
            for (qsizetype i = start; i < end; ++i) {
                const int w = widths[i - start];
                const int h = heights[i - start];
                // Each item is centred vertically in its row: a 20 px item in a 30 px row starts 5
                // px down.
                const QRect r(x, y + (rowHeight - h) / 2, w, h);
                // visualRect mirrors the rectangle within area when the direction is
                // right-to-left, so the first item sits at the right edge.
                items[i]->setGeometry(QStyle::visualRect(direction, area, r));
                x += w + _hSpacing;
            }
        }
        y += rowHeight;
        start = end;
        if (start < items.size()) {
            // Vertical spacing goes only between rows, never after the last one.
            y += _vSpacing;
        }
    }
    const QMargins m = contentsMargins();
    // The result is the height the rows take plus the top and bottom margins. Only the rect's top
    // and width are used, which is why heightForWidth can pass a zero-height rect.
    return y - area.top() + m.top() + m.bottom();
}

} // namespace lirenna
