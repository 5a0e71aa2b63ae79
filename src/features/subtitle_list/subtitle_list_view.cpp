/*
 * Draws and drives the subtitle list. SubtitleRowDelegate paints each row as a card from the
 * model's roles: a checkbox with the reading badge under it, up to two lines of text with find
 * highlights behind them, the times, an optional missing-glyph note, and the edit and drag-handle
 * buttons. Its static rect helpers are also the view's hit tests, so painting and clicking share
 * one geometry, mirrored in right-to-left layouts. SubtitleListView turns presses, drags and keys
 * into toggle, range, edit and reorder signals instead of using Qt's selection, and reads
 * selection back through SelectedRole. While a drag runs, _dragRow is the dragged row, _dropGap a
 * gap index from 0 to rowCount, and a timer scrolls near the edges.
 */
#include "features/subtitle_list/subtitle_list_view.h"

#include "common/icons.h"
#include "common/reading_badge.h"
#include "common/theme.h"
#include "features/subtitle_list/subtitle_list_model.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>

namespace lirenna {

namespace {

// 85% of the base size: 10 pt becomes 8.5 pt. A font sized in pixels reports a point size of -1,
// so 9 pt is used instead.
QFont smallFont(const QFont& base)
{
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * 0.85 : 9);
    return f;
}

// Reflects r horizontally inside row: with row spanning 0..399 and r spanning 10..29, the result
// spans 370..389, again 10 pixels from the near edge.
QRect mirrored(const QRect& r, const QRect& row, Qt::LayoutDirection direction)
{
    if (direction == Qt::LeftToRight) {
        return r;
    }
    return QRect(row.left() + row.right() - r.right(), r.top(), r.width(), r.height());
}

// Draws up to maxLines lines of text into rect, the last one cut with an ellipsis.
int drawLines(QPainter* p, const QString& text, const QFont& font, const QRect& rect, int maxLines,
              Qt::LayoutDirection dir)
{
    // Uses the same line breaking as paintMatches, so highlights sit under the very glyphs they
    // mark.
    const QList<SubtitleRowDelegate::TextLine> lines = SubtitleRowDelegate::textLines(text, font, rect, maxLines, dir);
    // The text reads in its own direction, line by line.
    p->save();
    p->setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    p->setFont(font);
    // On the font's own baseline: a line in a fallback font with a taller ascent
    // (Arabic, Devanagari) would otherwise sit lower and run into the line below.
    const int ascent = QFontMetrics(font).ascent();
    for (const auto& line : lines) {
        p->drawText(QPointF(line.x, line.top + ascent), line.text);
    }
    p->restore();
    // Reports at least one line, so text below an empty text still moves down by one line.
    return std::max<int>(1, static_cast<int>(lines.size()));
}

// Marks the found text behind the row's text: every match, the current one stronger.
void paintMatches(QPainter* p, const QString& text, const QList<TextRange>& matches,
                  const std::optional<TextRange>& current, const QFont& font, const QRect& rect, int maxLines,
                  Qt::LayoutDirection dir)
{
    // Computed with the same arguments as drawLines, so both see identical lines and offsets.
    const QList<SubtitleRowDelegate::TextLine> lines = SubtitleRowDelegate::textLines(text, font, rect, maxLines, dir);
    const QFontMetrics fm(font);
    QColor found = QColor::fromRgba(AppTheme::caution);
    found.setAlphaF(0.35);
    QColor strong = QColor::fromRgba(AppTheme::caution);
    strong.setAlphaF(0.8);
    p->save();
    p->setPen(Qt::NoPen);
    for (const auto& line : lines) {
        // Positions within the painted line, in its own direction.
        QTextLayout layout(line.text, font);
        QTextOption option;
        option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine laid = layout.createLine();
        layout.endLayout();
        if (!laid.isValid()) {
            continue;
        }
        const qsizetype length = line.text.size();
        const auto mark = [&](const TextRange& range, const QColor& colour) {
            // Clips the range to this line in line-relative offsets: for a line starting at 20
            // with 15 characters, a match at 30 of length 10 gives from 10 and to 15.
            const qsizetype from = std::max<qsizetype>(range.start - line.start, 0);
            const qsizetype to = std::min<qsizetype>(range.start + range.length - line.start, length);
            if (to <= from) {
                return;
            }
            const qreal a = laid.cursorToX(int(from));
            const qreal b = laid.cursorToX(int(to));
            p->setBrush(colour);
            // One line high, widened by a pixel on each side of the marked characters.
            p->drawRoundedRect(QRectF(line.x + std::min(a, b) - 1, line.top, std::abs(b - a) + 2, fm.height()), 3, 3);
        };
        for (const TextRange& range : matches) {
            mark(range, found);
        }
        // The current match is painted after all the others, so its stronger colour lies on top.
        if (current) {
            mark(*current, strong);
        }
    }
    p->restore();
}

} // namespace

QList<SubtitleRowDelegate::TextLine> SubtitleRowDelegate::textLines(const QString& text, const QFont& font,
                                                                    const QRect& rect, int maxLines,
                                                                    Qt::LayoutDirection direction)
{
    QString flat = text;
    // Replacing each newline with one LineSeparator makes the layout break there while keeping
    // offsets equal to those in text, which paintMatches relies on through each line's start.
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const bool rightToLeft = text.isRightToLeft();
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    const QFontMetrics fm(font);
    // Right-to-left text stands at the right also in a left-to-right list, so that
    // its short last line ends where its lines begin; other text follows the list.
    const bool alignRight = rightToLeft || direction == Qt::RightToLeft;
    QList<TextLine> lines;
    layout.beginLayout();
    qreal y = rect.top();
    // Stops at maxLines or when the layout runs out of text.
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(rect.width());
        const bool last = lines.size() + 1 == maxLines;
        const int end = line.textStart() + line.textLength();
        QString part;
        // On the last allowed line with text left over, the rest is joined with spaces and elided
        // to the width: three short lines in two allowed give a second line holding lines two and
        // three, cut with an ellipsis.
        if (last && end < flat.size()) {
            QString rest = flat.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            part = fm.elidedText(rest, Qt::ElideRight, rect.width());
        } else {
            part = flat.mid(line.textStart(), line.textLength());
            part.remove(QChar::LineSeparator);
        }
        // QRect::right() is left + width - 1, so the +1 puts the right edge of a right-aligned
        // line exactly at the rect's edge.
        const qreal x = alignRight ? rect.right() + 1 - fm.horizontalAdvance(part) : rect.left();
        // textStart is an offset into text (not into the painted part) and stays valid even for an
        // elided line.
        lines.append({part, x, y, line.textStart()});
        y += fm.lineSpacing();
    }
    layout.endLayout();
    return lines;
}

SubtitleRowDelegate::SubtitleRowDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
}

QRect SubtitleRowDelegate::cardRect(const QRect& row)
{
    // The card is the row inset by the margins; the gaps between cards come from these insets.
    return row.adjusted(marginH, marginV, -marginH, -marginV);
}

QRect SubtitleRowDelegate::checkboxRect(const QRect& row, Qt::LayoutDirection direction)
{
    const QRect card = cardRect(row);
    // The checkbox sits in the card's leading corner, inside the padding, and moves to the other
    // side in right-to-left layouts.
    return mirrored(QRect(card.left() + padding, card.top() + padding, box, box), row, direction);
}

QRect SubtitleRowDelegate::badgeRect(const QRect& row, Qt::LayoutDirection direction)
{
    const QRect check = checkboxRect(row, direction);
    const int side = int(readingBadge::size);
    // Centred under the checkbox, 10 pixels below it; it is built from the already mirrored
    // checkbox, so no second mirroring is needed.
    return QRect(check.center().x() - side / 2 + 1, check.bottom() + 10, side, side);
}

QRect SubtitleRowDelegate::handleRect(const QRect& row, Qt::LayoutDirection direction)
{
    const QRect card = cardRect(row);
    // The handle sits at the card's trailing end, vertically centred; editRect places the edit
    // button one button width before it.
    return mirrored(QRect(card.right() - padding / 2 - button + 1, card.center().y() - button / 2, button, button), row,
                    direction);
}

QRect SubtitleRowDelegate::editRect(const QRect& row, Qt::LayoutDirection direction)
{
    const QRect card = cardRect(row);
    return mirrored(QRect(card.right() - padding / 2 - 2 * button + 1, card.center().y() - button / 2, button, button),
                    row, direction);
}

int SubtitleRowDelegate::textWidth() const
{
    // What is left after the margins, the padding, the checkbox with its 10-pixel gap and the two
    // buttons; it never falls below 40.
    return std::max(40, _rowWidth - 2 * marginH - 2 * padding - box - 10 - 2 * button);
}

QSize SubtitleRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Every row has room for two lines of text and the times: the list lays out
    // ten thousand rows without measuring any of them.
    if (_titleSpacing == 0 || option.font != _metricsFont) {
        _metricsFont = option.font;
        _titleSpacing = QFontMetrics(option.font).lineSpacing();
        _smallSpacing = QFontMetrics(smallFont(option.font)).lineSpacing();
    }
    // Margins, padding, two title lines, a 2-pixel gap and one small line; the max keeps a row
    // tall enough for a button.
    const int h = 2 * marginV + 2 * padding + 2 * _titleSpacing + 2 + _smallSpacing;
    // The width is the viewport width that the view passes in on each resize.
    return QSize(_rowWidth, std::max(h, 2 * marginV + 2 * padding + button));
}

void SubtitleRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const Qt::LayoutDirection dir = option.direction;
    const bool selected = index.data(SubtitleListModel::SelectedRole).toBool();
    const QColor accent = QColor::fromRgba(AppTheme::accent);
    // The half-pixel inset places the 1-pixel border on pixel centres under antialiasing.
    const QRectF card = QRectF(cardRect(option.rect)).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = selected ? accent : QColor::fromRgba(AppTheme::listRow);
    if (selected) {
        // A selected card is filled with the accent at 15% opacity; other cards use the plain row
        // colour.
        fill.setAlphaF(0.15);
    }
    QColor border = selected ? accent : AppTheme::inkAt(20);
    p->setPen(QPen(border, 1));
    p->setBrush(fill);
    p->drawRoundedRect(card, 10, 10);
    // The focused row also gets a dashed ring 2 pixels inside the card.
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(AppTheme::inkAt(90), 1, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(card.adjusted(2, 2, -2, -2), 8, 8);
    }

    // Checkbox.
    const QRectF check = checkboxRect(option.rect, dir);
    p->setPen(QPen(selected ? accent : AppTheme::inkAt(140), 1.5));
    p->setBrush(selected ? accent : Qt::transparent);
    p->drawRoundedRect(check.adjusted(1, 1, -1, -1), 3, 3);
    if (selected) {
        p->setPen(QPen(QColor::fromRgba(AppTheme::ink), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The tick's points are fixed offsets from the checkbox's top-left corner.
        p->drawPolyline(QPolygonF({check.topLeft() + QPointF(4.5, 9), check.topLeft() + QPointF(7.5, 12.5),
                                   check.topLeft() + QPointF(13.5, 5.5)}));
    }

    // The reading badge under the checkbox.
    const auto level = static_cast<ReadingLevel>(index.data(SubtitleListModel::ReadingLevelRole).toInt());
    paintReadingBadge(*p, badgeRect(option.rect, dir), level);

    // Buttons.
    const int iconSize = 18;
    // Static: both icons are rendered once, on the first paint, and shared by every row after
    // that.
    static const QPixmap editIcon = makeIcon(IconKind::edit, AppTheme::inkAt(190), iconSize).pixmap(iconSize, iconSize);
    static const QPixmap handleIcon =
        makeIcon(IconKind::dragHandle, AppTheme::inkAt(120), iconSize).pixmap(iconSize, iconSize);
    auto drawIcon = [&](const QPixmap& pm, const QRect& r) {
        p->drawPixmap(r.center().x() - iconSize / 2 + 1, r.center().y() - iconSize / 2 + 1, pm);
    };
    drawIcon(editIcon, editRect(option.rect, dir));
    drawIcon(handleIcon, handleRect(option.rect, dir));

    // Texts.
    const QRect cardI = cardRect(option.rect);
    // The text starts after the checkbox and a 10-pixel gap, then is mirrored as a whole for
    // right-to-left layouts.
    const int textLeft = cardI.left() + padding + box + 10;
    QRect textRect(textLeft, cardI.top() + padding, textWidth(), cardI.height() - 2 * padding);
    textRect = mirrored(textRect, option.rect, dir);
    const QFont title = option.font;
    const QFont small = smallFont(option.font);
    const bool empty = index.data(SubtitleListModel::EmptyRole).toBool();
    p->setPen(empty ? AppTheme::inkAt(120) : QColor::fromRgba(AppTheme::ink));
    const QString text = index.data(Qt::DisplayRole).toString();
    const QStringList missing = index.data(SubtitleListModel::MissingGlyphsRole).toStringList();
    // The missing-glyph note takes the place of the text's second line.
    const QVariant found = index.data(SubtitleListModel::FindMatchesRole);
    // Highlights are painted before the text so the text lies over them, and never on an empty
    // line, which shows a placeholder. Their line count matches drawLines: one line while the note
    // shows, else two.
    if (found.isValid() && !empty) {
        const QVariant current = index.data(SubtitleListModel::FindCurrentRole);
        paintMatches(p, text, found.value<QList<TextRange>>(),
                     current.isValid() ? std::optional<TextRange>(current.value<TextRange>()) : std::nullopt, title,
                     textRect, missing.isEmpty() ? 2 : 1, dir);
    }
    const int lines = drawLines(p, text, title, textRect, missing.isEmpty() ? 2 : 1, dir);
    // Goes down by the number of lines actually drawn, so a one-line text brings the times up.
    int y = textRect.top() + lines * QFontMetrics(title).lineSpacing() + 2;
    p->setPen(AppTheme::inkAt(150));
    p->setFont(small);
    const QFontMetrics sm(small);
    // Times always read left to right, also in a right-to-left interface.
    const QString times = QChar(0x2066) + index.data(SubtitleListModel::TimesRole).toString() + QChar(0x2069);
    p->drawText(QRect(textRect.left(), y, textRect.width(), sm.height()),
                Qt::TextDontClip | Qt::AlignAbsolute | (dir == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft),
                sm.elidedText(times, Qt::ElideRight, textRect.width()));
    y += sm.lineSpacing() + 2;
    if (!missing.isEmpty()) {
        const int icon = sm.height();
        const QPixmap pm = makeIcon(IconKind::warning, QColor::fromRgba(AppTheme::caution), icon).pixmap(icon, icon);
        // The warning icon is mirrored within the text area; the note takes the rest of the width
        // beside it, on one elided line.
        QRect iconRect = mirrored(QRect(textRect.left(), y, icon, icon), textRect, dir);
        p->drawPixmap(iconRect.topLeft(), pm);
        QRect noteRect(textRect.left() + icon + 4, y, textRect.width() - icon - 4, sm.lineSpacing() * 2);
        noteRect = mirrored(noteRect, textRect, dir);
        p->setPen(QColor::fromRgba(AppTheme::caution));
        const QString note = index.data(SubtitleListModel::MissingGlyphsNoteRole).toString();
        drawLines(p, note, small, noteRect, 1, dir);
    }
    p->restore();
}

// The view owns its delegate.
SubtitleListView::SubtitleListView(QWidget* parent) : QListView(parent), _delegate(new SubtitleRowDelegate(this))
{
    setObjectName(QStringLiteral("subtitle-list-view"));
    setItemDelegate(_delegate);
    // Qt's selection is off: clicks only emit signals, and the checkmarks come from the model.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row reports the same size, so the list can lay out all rows from one size hint.
    setUniformItemSizes(true);
    setResizeMode(QListView::Adjust);
    setWordWrap(true);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setProperty("role", "transparent");
    _longPress.setSingleShot(true);
    _longPress.setInterval(longPressMs);
    // The long press opens the editor only while a row is still pressed and no drag runs;
    // _longPressFired stops the release from toggling as well.
    connect(&_longPress, &QTimer::timeout, this, [this] {
        if (_pressed.isValid() && _dragRow < 0) {
            _longPressFired = true;
            Q_EMIT editRequested(_pressed);
        }
    });
    // The edge scroll ticks every 30 ms and runs only while a drag is active.
    _scrollTimer.setInterval(30);
    connect(&_scrollTimer, &QTimer::timeout, this, &SubtitleListView::autoScroll);
}

void SubtitleListView::resizeEvent(QResizeEvent* event)
{
    // The row width is set before the base handles the resize; the delayed relayout then picks up
    // size hints at the new width.
    _delegate->setRowWidth(viewport()->width());
    QListView::resizeEvent(event);
    scheduleDelayedItemsLayout();
}

void SubtitleListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    // The pressed row and point are kept for the release and move handlers; a press on empty space
    // still clears them.
    _pressed = index;
    _pressPos = event->position().toPoint();
    _longPressFired = false;
    if (!index.isValid()) {
        return;
    }
    // The pressed row becomes the current row that Space, Enter and Alt+arrows act on.
    setCurrentIndex(index);
    const QRect row = visualRect(index);
    if (SubtitleRowDelegate::handleRect(row, layoutDirection()).contains(_pressPos)) {
        // The handle drags at once.
        _dragRow = index.row();
        _dropGap = index.row();
        _dragY = _pressPos.y();
        _scrollTimer.start();
        viewport()->update();
        return;
    }
    // A click with Ctrl or Shift only selects; it never turns into a long press.
    const bool modified = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    // The long press is armed only outside the edit button and the checkbox, and never with Ctrl
    // or Shift held.
    if (!modified && !SubtitleRowDelegate::editRect(row, layoutDirection()).contains(_pressPos)
        && !SubtitleRowDelegate::checkboxRect(row, layoutDirection()).contains(_pressPos)) {
        _longPress.start();
    }
}

void SubtitleListView::mouseMoveEvent(QMouseEvent* event)
{
    if (_dragRow >= 0) {
        // While dragging, the pointer's y picks the drop gap and the view is repainted to show it;
        // nothing is passed on to the base.
        _dragY = event->position().toPoint().y();
        _dropGap = gapAt(_dragY);
        viewport()->update();
        return;
    }
    // Moving more than 8 pixels (Manhattan length) cancels the pending long press.
    if (_longPress.isActive() && (event->position().toPoint() - _pressPos).manhattanLength() > 8) {
        _longPress.stop();
    }
    QListView::mouseMoveEvent(event);
}

void SubtitleListView::mouseReleaseEvent(QMouseEvent* event)
{
    // The long-press timer stops on every release, whatever the button.
    _longPress.stop();
    if (event->button() != Qt::LeftButton) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    if (_dragRow >= 0) {
        const int from = _dragRow;
        const int to = gapAt(event->position().toPoint().y());
        _dragRow = -1;
        _dropGap = -1;
        _scrollTimer.stop();
        viewport()->update();
        // Gaps from and from + 1 both leave the row where it is: row 3 dropped on gap 3 or 4 emits
        // nothing, while gap 6 emits (3, 6), a gap counted in the old order.
        if (to != from && to != from + 1) {
            Q_EMIT reorderRequested(from, to);
        }
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    // Nothing happens when the release is off the pressed row or after the long press already
    // opened the editor.
    if (!index.isValid() || index != _pressed || _longPressFired) {
        _pressed = QPersistentModelIndex();
        return;
    }
    _pressed = QPersistentModelIndex();
    const QRect row = visualRect(index);
    if (SubtitleRowDelegate::editRect(row, layoutDirection()).contains(event->position().toPoint())) {
        Q_EMIT editRequested(index);
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        // Shift selects from the anchor, the last toggled row, or from this row alone when there
        // is none; holding Ctrl as well sets the add flag.
        Q_EMIT rangeRequested(_anchor.isValid() ? QModelIndex(_anchor) : index, index,
                              event->modifiers() & Qt::ControlModifier);
        return;
    }
    toggle(index);
}

void SubtitleListView::toggle(const QModelIndex& index)
{
    // Each toggle moves the anchor, which Shift ranges then start from.
    _anchor = index;
    Q_EMIT toggleRequested(index);
}

QModelIndex SubtitleListView::editTarget() const
{
    // Prefers the current row when it is selected, then the first selected row, and falls back to
    // the current row otherwise.
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.data(SubtitleListModel::SelectedRole).toBool()) {
        return current;
    }
    for (int row = 0; row < model()->rowCount(); ++row) {
        const QModelIndex index = model()->index(row, 0);
        if (index.data(SubtitleListModel::SelectedRole).toBool()) {
            return index;
        }
    }
    return current;
}

bool SubtitleListView::event(QEvent* event)
{
    // With the focus here, Space and Enter act on the rows, ahead of the window's keys
    // for them (Space plays).
    if (event->type() == QEvent::ShortcutOverride && currentIndex().isValid()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is ignored, so Enter on the keypad counts as a plain key.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // Accepting the override keeps these keys from firing the window's shortcuts; they
            // arrive here as ordinary key presses.
            event->accept();
            return true;
        }
    }
    return QListView::event(event);
}

// A double click is handled as one more press, so its release toggles the row again.
void SubtitleListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A second tap toggles again; it never opens anything by itself.
    mousePressEvent(event);
}

void SubtitleListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    // Enter edits editTarget, which may be a selected row other than the current one.
    if (current.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Q_EMIT editRequested(editTarget());
        return;
    }
    if (current.isValid() && event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        toggle(current);
        return;
    }
    if (current.isValid() && (event->modifiers() & Qt::AltModifier)
        && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        // Keyboard reorder: Alt+Up / Alt+Down move the current line by one.
        const int from = current.row();
        // Targets are gaps: Up goes to the gap above the previous row, Down to the gap after the
        // next one, so row 4 with Down gives gap 6 and lands after row 5. The check keeps the gap
        // within 0..rowCount.
        const int to = event->key() == Qt::Key_Up ? from - 1 : from + 2;
        if (to >= 0 && to <= model()->rowCount()) {
            Q_EMIT reorderRequested(from, to);
        }
        return;
    }
    QListView::keyPressEvent(event);
}

int SubtitleListView::gapAt(int y) const
{
    // Maps a viewport y to a gap from 0 to rowCount: a row's upper half gives its own gap, its
    // lower half the next one. A row spanning 100..179 gives gap 2 at y 120 and gap 3 at y 150.
    const int rows = model() ? model()->rowCount() : 0;
    if (rows == 0) {
        return 0;
    }
    const QModelIndex index = indexAt(QPoint(viewport()->width() / 2, y));
    if (!index.isValid()) {
        // Off any row: above the top or the first row gives gap 0, and the empty space under the
        // last row gives rowCount.
        return y < 0 ? 0 : (y < visualRect(model()->index(0, 0)).top() ? 0 : rows);
    }
    const QRect r = visualRect(index);
    return y < r.center().y() ? index.row() : index.row() + 1;
}

void SubtitleListView::autoScroll()
{
    // Within 32 pixels of the top or bottom edge, each tick scrolls 12 pixels; the gap is then
    // recomputed, because other rows now lie under the pointer.
    const int edge = 32;
    QScrollBar* bar = verticalScrollBar();
    if (_dragY < edge) {
        bar->setValue(bar->value() - 12);
    } else if (_dragY > viewport()->height() - edge) {
        bar->setValue(bar->value() + 12);
    } else {
        return;
    }
    _dropGap = gapAt(_dragY);
    viewport()->update();
}

void SubtitleListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (_dragRow < 0 || !model()) {
        return;
    }
    // Drawn over the rows painted by the base: a dashed outline on the dragged card and a line at
    // the top of the gap's row, or at the bottom of the last row for the gap at the end.
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QColor::fromRgba(AppTheme::accent);
    const QRect dragged = visualRect(model()->index(_dragRow, 0));
    p.setPen(QPen(accent, 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(SubtitleRowDelegate::cardRect(dragged)).adjusted(1, 1, -1, -1), 10, 10);
    const int rows = model()->rowCount();
    int y = 0;
    if (_dropGap < rows) {
        y = visualRect(model()->index(_dropGap, 0)).top();
    } else if (rows > 0) {
        y = visualRect(model()->index(rows - 1, 0)).bottom();
    }
    p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPoint(SubtitleRowDelegate::marginH, y), QPoint(viewport()->width() - SubtitleRowDelegate::marginH, y));
}

} // namespace lirenna
