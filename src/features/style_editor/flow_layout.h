#pragma once

#include <QLayout>
#include <QList>

namespace lirenna {

// Lays its items out in a row, in reading order, and starts a new row where the
// next item would not fit, so that a narrow column shows every item whole. Each
// item gets at least its size hint's width unless that is wider than the row.
//
//   auto* flow = new FlowLayout;
//   flow->setSpread(FlowLayout::Spread::all); // the items of a row share its spare width
//   flow->addWidget(a);
//   flow->addWidget(b);
class FlowLayout : public QLayout {
public:
    enum class Spread {
        none, // items keep their widths, packed at the row's start
        first, // the first item of the layout takes its row's spare width
        all, // the items of each row share its spare width
    };

    explicit FlowLayout(QWidget* parent = nullptr);
    ~FlowLayout() override;

    void setSpread(Spread spread) { _spread = spread; }
    // At most this many items in a row (0: no limit).
    void setMaxColumns(int columns) { _maxColumns = columns; }
    void setSpacings(int horizontal, int vertical);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items within rect (or only measures); returns the height used.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> _items;
    Spread _spread = Spread::none;
    int _maxColumns = 0;
    int _hSpacing = 6;
    int _vSpacing = 6;
};

} // namespace lirenna
