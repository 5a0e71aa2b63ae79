/*
 * Shows a warning strip while the editor reports that the session backup is not keeping this
 * window's work, and asks before a window closes in that state. The bar reads the notice kind from
 * the editor controller and rebuilds its label, button text, accessible name and visibility in
 * refresh. refresh runs at construction, on each backupNoticeChanged and on each LanguageChange.
 * confirmCloseWithoutBackupFor is a free function that runs a modal box with three buttons and
 * turns the choice into whether the window may close.
 */
#include "features/main_window/backup_notice_bar.h"

#include "common/icons.h"
#include "common/theme.h"
#include "editor/editor_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "storage/backup_service.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirenna {

BackupNoticeBar::BackupNoticeBar(Scope& scope, QWidget* parent) : QWidget(parent), _scope(scope)
{
    setObjectName(QStringLiteral("backup-notice"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 6, 12, 0);
    auto* box = new QFrame(this);
    box->setProperty("role", "notice");
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 6, 6, 6);
    row->setSpacing(8);
    _icon = new QLabel(this);
    // The icon is drawn once here at 18 px in the theme's warning colour; refresh never changes
    // it.
    _icon->setPixmap(makeIcon(IconKind::warning, QColor::fromRgba(AppTheme::warning), 18).pixmap(18, 18));
    row->addWidget(_icon, 0, Qt::AlignTop);
    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("backup-notice-text"));
    _label->setWordWrap(true);
    // Selectable by mouse so the failure reason can be copied out of the notice.
    _label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(_label, 1);
    _saveCopy = new QPushButton(this);
    _saveCopy->setObjectName(QStringLiteral("backup-notice-save-copy"));
    row->addWidget(_saveCopy, 0, Qt::AlignVCenter);
    const auto controller = _scope.read(editorControllerProvider);
    // The controller is read again at click time rather than captured from the line above, so the
    // click always goes to whatever controller the scope holds then.
    connect(_saveCopy, &QPushButton::clicked, this, [this] { _scope.read(editorControllerProvider)->saveAssAs(); });
    // With this bar as the context object, the connection ends when the bar is destroyed.
    connect(controller.get(), &EditorController::backupNoticeChanged, this, &BackupNoticeBar::refresh);
    refresh();
}

QString BackupNoticeBar::text() const
{
    return _label->text();
}

void BackupNoticeBar::refresh()
{
    const auto controller = _scope.read(editorControllerProvider);
    const auto l10n = _scope.read(appLocalizationsProvider);
    using Notice = EditorController::BackupNotice;
    switch (controller->backupNotice()) {
    case Notice::none:
        // A cleared label means an empty accessible name; the bar is hidden in this case below.
        _label->clear();
        break;
    case Notice::failing:
        // The reason text comes from the backup service; when it reports none, an empty string is
        // passed into the message.
        _label->setText(l10n->backupFailing(_scope.read(backupServiceProvider)->failure().value_or(QString())));
        break;
    case Notice::heldElsewhere:
        _label->setText(l10n->backupHeldElsewhere());
        break;
    }
    // Set on every refresh, not only once, so a LanguageChange also retranslates the button.
    _saveCopy->setText(l10n->saveCopy());
    setAccessibleName(_label->text());
    // Visibility follows the notice on each refresh, so the bar appears and disappears without any
    // caller showing or hiding it.
    setVisible(controller->backupNotice() != Notice::none);
}

void BackupNoticeBar::changeEvent(QEvent* event)
{
    // The event still goes on to QWidget afterwards, so the base class sees language changes too.
    if (event->type() == QEvent::LanguageChange) {
        refresh();
    }
    QWidget::changeEvent(event);
}

bool confirmCloseWithoutBackupFor(QWidget* parent, Scope& scope)
{
    const auto editor = scope.read(editorControllerProvider);
    // Nothing is at risk, so closing proceeds without asking.
    if (!editor->hasWorkWithoutBackup()) {
        return true;
    }
    const auto l10n = scope.read(appLocalizationsProvider);
    QMessageBox box(QMessageBox::Warning, l10n->closeWithoutBackupTitle(), l10n->closeWithoutBackupBody(),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("close-without-backup"));
    QPushButton* save = box.addButton(l10n->saveCopy(), QMessageBox::AcceptRole);
    save->setObjectName(QStringLiteral("close-without-backup-save"));
    QPushButton* discard = box.addButton(l10n->closeWithoutSaving(), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("close-without-backup-discard"));
    QPushButton* keep = box.addButton(l10n->cancel(), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("close-without-backup-cancel"));
    // Enter chooses save; Escape or closing the box counts as keep, which returns false below.
    box.setDefaultButton(save);
    box.setEscapeButton(keep);
    box.exec();
    // Discarding closes at once without writing anything.
    if (box.clickedButton() == discard) {
        return true;
    }
    // Closes once the copy is written; a cancelled or failed save keeps the window.
    return box.clickedButton() == save && editor->saveAssAs();
}

} // namespace lirenna
