#pragma once

#include "common/theme.h"

#include <QString>

#include <initializer_list>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace lirenna {

// The frame the dialogs share: a column with the theme's margins, a title, and
// a row of buttons at the foot on the trailing side.
namespace DialogFrame {

enum class TitleStyle {
    standard, // the dialog's font 1.4 times, semi-bold
    compact, // the dialog's font 1.25 times, bold
    large, // 18 px, semi-bold, in the ink color (the screen's own dialogs)
};

// The dialog's column. A negative spacing keeps the style's own.
QVBoxLayout* column(QWidget* dialog, QMargins margins = AppTheme::dialogMargins, int spacing = AppTheme::dialogSpacing);
QLabel* title(const QString& text, QWidget* parent, TitleStyle style = TitleStyle::standard);
// A button of the foot row, named and with its text as its accessible name. The
// primary one is filled in the accent and answers Return.
QPushButton* button(const QString& text, const QString& objectName, QWidget* parent, bool primary = false);
// The foot row: the buttons after a stretch.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons);

} // namespace DialogFrame

} // namespace lirenna
