#pragma once

#include <QList>

class QAction;
class QDialog;
class QWidget;

namespace lirenna {

class AppLocalizations;

// The "Keyboard shortcuts" window: every command that has keys, with its keys, in a
// table that reads in the window's direction. Opened over parent, closed by Close or
// Escape; deletes itself when closed.
QDialog* openShortcutsDialog(QWidget* parent, const AppLocalizations& l10n, const QList<QAction*>& actions);

} // namespace lirenna
