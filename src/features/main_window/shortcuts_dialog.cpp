/*
 * Builds a self-deleting, non-modal window that lists each given action's text and its shortcut
 * keys in a read-only two-column table. The window is sized from the parent's window and centred
 * over it. It is already open when the caller gets it back. Close accepts it, and WA_DeleteOnClose
 * then frees it.
 */
#include "features/main_window/shortcuts_dialog.h"

#include "common/dialog_frame.h"
#include "common/theme.h"
#include "l10n/app_localizations.h"

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lirenna {

QDialog* openShortcutsDialog(QWidget* parent, const AppLocalizations& l10n, const QList<QAction*>& actions)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("keyboard-shortcuts-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString title = l10n.message(QStringLiteral("keyboardShortcuts"));
    dialog->setWindowTitle(title);
    auto* column = DialogFrame::column(dialog, AppTheme::dialogMargins, -1);
    column->addWidget(DialogFrame::title(title, dialog, DialogFrame::TitleStyle::large));

    // There is one row per action, in the order given. An action with no usable keys still gets a
    // row, and its key cell holds only the two isolate marks.
    auto* table = new QTableWidget(static_cast<int>(actions.size()), 2, dialog);
    table->setObjectName(QStringLiteral("keyboard-shortcuts-table"));
    table->setHorizontalHeaderLabels(
        {l10n.message(QStringLiteral("shortcutCommand")), l10n.message(QStringLiteral("shortcutKeys"))});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::StrongFocus);
    table->setShowGrid(false);
    table->setAccessibleName(title);
    for (int row = 0; row < actions.size(); ++row) {
        const QAction* action = actions[row];
        QStringList keys;
        for (const QKeySequence& key : action->shortcuts()) {
            // A standard key the platform leaves unbound is empty.
            if (!key.isEmpty()) {
                // NativeText gives the platform's spelling of the keys, so the same shortcut can
                // read differently on each platform.
                keys << key.toString(QKeySequence::NativeText);
            }
        }
        auto* name = new QTableWidgetItem(action->text());
        // The action's object name is kept under UserRole, so a row can be found by its command
        // whatever the display language.
        name->setData(Qt::UserRole, action->objectName());
        table->setItem(row, 0, name);
        // Keys read left to right in every language.
        auto* keysItem = new QTableWidgetItem(QChar(0x2066) + keys.join(QStringLiteral(", ")) + QChar(0x2069));
        table->setItem(row, 1, keysItem);
    }
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    column->addWidget(table, 1);

    auto* close = DialogFrame::button(l10n.close(), QStringLiteral("keyboard-shortcuts-close"), dialog, true);
    column->addLayout(DialogFrame::buttonRow({close}));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);

    const QWidget* window = parent ? parent->window() : nullptr;
    // The width is kept within 320..560 with 40 spare: a 500-wide window gives 460, a 300-wide one
    // gives 320, and a 900-wide one gives 560. The height works the same way with 60 spare and a
    // cap of 640.
    const int width = window ? std::min(560, std::max(320, window->width() - 40)) : 560;
    const int height = window ? std::min(640, std::max(320, window->height() - 60)) : 640;
    dialog->resize(width, height);
    dialog->open();
    // Centring runs after open() and resize, so the dialog's own size is used. Without a parent
    // window, the dialog stays wherever the platform puts it.
    if (window) {
        const QPoint centre = window->mapToGlobal(window->rect().center());
        dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
    return dialog;
}

} // namespace lirenna
