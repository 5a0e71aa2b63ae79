#pragma once

#include "state/scope.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace lirenna {

// A lasting notice under the app bar while the session's backup does not keep this
// window's work: its saves fail (with the reason), or another running copy holds the
// session. "Save a copy…" saves the document as a file. Hidden otherwise.
class BackupNoticeBar : public QWidget {
    Q_OBJECT
public:
    explicit BackupNoticeBar(Scope& scope, QWidget* parent = nullptr);
    QString text() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    Scope& _scope;
    QLabel* _icon;
    QLabel* _label;
    QPushButton* _saveCopy;
};

// Before a window closes with work that neither the backup nor a file holds: offers
// to save a copy; whether the window may close.
bool confirmCloseWithoutBackupFor(QWidget* parent, Scope& scope);

} // namespace lirenna
