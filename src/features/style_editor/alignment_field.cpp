/*
 * Shows an alignment from 1 to 9 as a clickable field and offers a 3 × 3 pop-up of cells to choose
 * another. The constructor builds nine checkable cells in a Qt::Popup frame, laid out with 7 to 9
 * on top and 1 to 3 at the bottom, and a click on the field toggles that pop-up. A cell click
 * hides the pop-up and emits alignmentChosen, but _alignment changes only through setAlignment.
 * setAlignment redraws the icons when the value changes, and paintEvent draws the field from
 * _alignment.
 */
#include "features/style_editor/alignment_field.h"

#include "common/icons.h"
#include "common/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace lirenna {

// A Qt::Popup frame is a separate window that closes when the user clicks outside it.
AlignmentField::AlignmentField(QWidget* parent) : QAbstractButton(parent), _popup(new QFrame(this, Qt::Popup))
{
    setObjectName(QStringLiteral("alignment-field"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    _popup->setObjectName(QStringLiteral("alignment-popup"));
    _popup->setFrameShape(QFrame::StyledPanel);
    _popup->setProperty("role", "popup");
    auto* grid = new QGridLayout(_popup);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(4);
    for (int a = 1; a <= 9; ++a) {
        auto* cell = new QToolButton(_popup);
        cell->setObjectName(QStringLiteral("align-%1").arg(a));
        cell->setText(QString::number(a));
        cell->setAccessibleName(QString::number(a));
        cell->setIconSize(QSize(18, 18));
        cell->setFixedSize(34, 34);
        cell->setProperty("role", "cell");
        // Checked marks the current cell for screen readers as well.
        cell->setCheckable(true);
        // 7 to 9 go to row 0, 4 to 6 to row 1 and 1 to 3 to row 2; 5 lands at row 1, column 1, the
        // centre.
        const int row = a >= 7 ? 0 : a >= 4 ? 1 : 2;
        // The grid follows the picture, not the reading direction.
        grid->addWidget(cell, row, (a - 1) % 3);
        connect(cell, &QToolButton::clicked, this, [this, a] {
            // A checkable cell toggles itself when clicked, so its check is set back to whether it
            // holds the stored alignment.
            _cells[a - 1]->setChecked(a == _alignment);
            _popup->hide();
            Q_EMIT alignmentChosen(a);
        });
        _cells << cell;
    }
    // Keeps the columns from mirroring in right-to-left layouts.
    _popup->setLayoutDirection(Qt::LeftToRight);
    connect(this, &QAbstractButton::clicked, this, &AlignmentField::togglePopup);
    // _drawn is still false here, so this first call draws all icons.
    setAlignment(2);
}

void AlignmentField::setAlignment(int alignment)
{
    // Out-of-range values are clamped: 0 becomes 1 and 12 becomes 9.
    const int chosen = std::clamp(alignment, 1, 9);
    if (_drawn && chosen == _alignment) {
        // Every edit states the alignment again: the icons stay, the marks are checked.
        for (int a = 1; a <= 9; ++a) {
            _cells[a - 1]->setChecked(a == _alignment);
        }
        return;
    }
    _drawn = true;
    _alignment = chosen;
    for (int a = 1; a <= 9; ++a) {
        QToolButton* cell = _cells[a - 1];
        const bool current = a == _alignment;
        // The current cell's arrow is drawn in full ink, the others in a lighter ink.
        cell->setIcon(StyleIcons::alignmentArrow(a, current ? QColor::fromRgba(AppTheme::ink) : AppTheme::inkAt(200)));
        AppTheme::setStyleProperty(cell, "current", current);
        cell->setChecked(current);
    }
    update();
}

bool AlignmentField::isPopupOpen() const
{
    return _popup->isVisible();
}

void AlignmentField::togglePopup()
{
    if (_popup->isVisible()) {
        _popup->hide();
        return;
    }
    // The pop-up is a window of its own: it carries the field's name.
    _popup->setAccessibleName(accessibleName());
    _popup->adjustSize();
    // Places the pop-up under the field's bottom-left corner. In right-to-left layouts it is
    // shifted so the right edges line up.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (layoutDirection() == Qt::RightToLeft) {
        at.rx() += width() - _popup->width();
    }
    _popup->move(at);
    _popup->show();
    // Focus goes to the current cell for keyboard choice.
    _cells[_alignment - 1]->setFocus();
}

void AlignmentField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        p.setOpacity(0.4);
    }
    p.setPen(QPen(hasFocus() ? QColor::fromRgba(AppTheme::accent) : AppTheme::inkAt(40), 1));
    p.setBrush(QColor::fromRgba(AppTheme::raised));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    // The diagram: a small screen with a bar where the text stands.
    const QRectF frame(10, (height() - 26) / 2.0, 40, 26);
    p.setPen(QPen(AppTheme::inkAt(160), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 3, 3);
    // Bar positions step (40 − 8 − 14) / 2 = 9 across and (26 − 8 − 4) / 2 = 7 down. Alignment 2
    // therefore sits at column 1, row 2: 13 in from the frame's left and 18 down.
    const int col = (_alignment - 1) % 3;
    const int row = _alignment >= 7 ? 0 : _alignment >= 4 ? 1 : 2;
    const double barW = 14;
    const double barH = 4;
    const double x = frame.left() + 4 + col * (frame.width() - 8 - barW) / 2;
    const double y = frame.top() + 4 + row * (frame.height() - 8 - barH) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(AppTheme::accent));
    p.drawRoundedRect(QRectF(x, y, barW, barH), 2, 2);

    // The matching arrow is painted 10 to the right of the frame, centred vertically.
    StyleIcons::alignmentArrow(_alignment)
        .paint(&p, QRect(static_cast<int>(frame.right()) + 10, (height() - 18) / 2, 18, 18));
}

} // namespace lirenna
