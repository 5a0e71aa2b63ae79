/*
 * Builds the shared pieces of a dialog: a column installed on the dialog, a styled title label,
 * foot buttons and a row that pushes them to the trailing side. buttonRow's layout has no parent,
 * so the caller must add it to a layout.
 */
#include "common/dialog_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirenna::DialogFrame {

QVBoxLayout* column(QWidget* dialog, QMargins margins, int spacing)
{
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(margins);
    if (spacing >= 0) {
        layout->setSpacing(spacing);
    }
    return layout;
}

QLabel* title(const QString& text, QWidget* parent, TitleStyle style)
{
    auto* label = new QLabel(text, parent);
    // The large style only sets a property and returns, leaving size, weight and color to a style
    // sheet rule matched on "role".
    if (style == TitleStyle::large) {
        label->setProperty("role", "dialog-title");
        return label;
    }
    QFont font = label->font();
    if (style == TitleStyle::compact) {
        font.setPointSizeF(font.pointSizeF() * 1.25);
        font.setBold(true);
    } else {
        font.setPointSizeF(font.pointSizeF() * 1.4);
        font.setWeight(QFont::DemiBold);
    }
    label->setFont(font);
    return label;
}

QPushButton* button(const QString& text, const QString& objectName, QWidget* parent, bool primary)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setAccessibleName(text);
    if (primary) {
        b->setProperty("role", "primary");
        b->setDefault(true);
    }
    return b;
}

QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    // The leading stretch takes the spare space. QHBoxLayout follows the layout direction, so the
    // buttons sit at the trailing edge in either direction.
    row->addStretch(1);
    for (QPushButton* b : buttons) {
        row->addWidget(b);
    }
    return row;
}

} // namespace lirenna::DialogFrame
