#pragma once

#include <QLayout>
#include <QList>

namespace lirenna {

// Lays its items out in a line and starts another line where the next item no
// longer fits, so every item stays on screen at any width. Hidden widgets take no
// room. While everything fits on one line, the items from trailingFrom on stand
// at the line's far end. Follows the layout direction.
class ToolFlowLayout : public QLayout {
public:
    explicit ToolFlowLayout(QWidget* parent = nullptr);
    ~ToolFlowLayout() override;

    void setTrailingFrom(int index) { _trailingFrom = index; }
    void setRowSpacing(int spacing) { _rowSpacing = spacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(_items.size()); }
    QLayoutItem* itemAt(int index) const override { return _items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items (when apply is set) and returns the height they take.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> _items;
    int _trailingFrom = -1;
    int _rowSpacing = 2;
};

} // namespace lirenna
