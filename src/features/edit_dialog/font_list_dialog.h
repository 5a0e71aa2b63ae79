#pragma once

#include <QDialog>
#include <QStringList>

class QListView;
class QStringListModel;

namespace lirenna {

class AppLocalizations;

// "Pick a font": one entry per family, then a divider and "Import TTF/OTF…".
// Picking a family (click, Enter) closes the list with familyChosen; the import
// entry closes it with importRequested; Escape closes it with neither.
class FontListDialog : public QDialog {
    Q_OBJECT
public:
    FontListDialog(const AppLocalizations& l10n, const QStringList& families, QWidget* parent = nullptr);

    QListView* view() const { return _view; }

Q_SIGNALS:
    void familyChosen(const QString& family);
    void importRequested();

private:
    QListView* _view;
    QStringListModel* _model;
    bool _answered = false;
};

} // namespace lirenna
