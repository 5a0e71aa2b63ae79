#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

#include <functional>
#include <optional>

namespace lirenna {

// Paints one line as a rounded card: checkbox, text (two lines at most), times
// and style, the missing-glyph note, an edit button and a drag handle.
class SubtitleRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int marginH = 8;
    static constexpr int marginV = 4;
    static constexpr int padding = 10;
    static constexpr int box = 18;
    static constexpr int button = 28;

    explicit SubtitleRowDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Hit areas inside a row's rectangle, mirrored in right-to-left layouts.
    static QRect cardRect(const QRect& row);
    static QRect checkboxRect(const QRect& row, Qt::LayoutDirection direction);
    static QRect editRect(const QRect& row, Qt::LayoutDirection direction);
    static QRect handleRect(const QRect& row, Qt::LayoutDirection direction);
    // Where a line that breaks a reading rule shows its badge: under the checkbox.
    static QRect badgeRect(const QRect& row, Qt::LayoutDirection direction);

    void setRowWidth(int width) { _rowWidth = width; }

    // One line of a row's text as painted: its text, its left edge and its top.
    struct TextLine {
        QString text;
        qreal x = 0;
        qreal top = 0;
        qsizetype start = 0; // where the line begins in the whole text
    };
    // The text broken into at most maxLines lines within rect, the last one cut
    // with an ellipsis, placed for a list laid out in the given direction.
    static QList<TextLine> textLines(const QString& text, const QFont& font, const QRect& rect, int maxLines,
                                     Qt::LayoutDirection direction);

private:
    int textWidth() const;

    int _rowWidth = 300;
    mutable QFont _metricsFont;
    mutable int _titleSpacing = 0;
    mutable int _smallSpacing = 0;
};

// The list of lines: tap (or Ctrl+click) toggles a line's selection, Shift+click
// selects the rows from the last one toggled, a long press or the edit button opens
// the edit dialog, the handle drags the row to a new place. With the focus in the
// list, Space toggles the focused row and Enter edits the selected line.
class SubtitleListView : public QListView {
    Q_OBJECT
public:
    static constexpr int longPressMs = 500;

    explicit SubtitleListView(QWidget* parent = nullptr);

Q_SIGNALS:
    void toggleRequested(const QModelIndex& index);
    // The rows from anchor to index, in addition to the selection when add.
    void rangeRequested(const QModelIndex& anchor, const QModelIndex& index, bool add);
    void editRequested(const QModelIndex& index);
    // Old index and new index counted before the dragged row is removed.
    void reorderRequested(int from, int to);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int gapAt(int y) const;
    // What Enter edits: the focused row when it is selected, else the first selected
    // row, else the focused one.
    QModelIndex editTarget() const;
    // Toggles a row, which becomes where a Shift+click range starts.
    void toggle(const QModelIndex& index);
    void autoScroll();

    SubtitleRowDelegate* _delegate;
    QTimer _longPress;
    QPersistentModelIndex _pressed;
    QPersistentModelIndex _anchor;
    QPoint _pressPos;
    bool _longPressFired = false;
    int _dragRow = -1;
    int _dropGap = -1;
    int _dragY = 0;
    QTimer _scrollTimer;
};

} // namespace lirenna
