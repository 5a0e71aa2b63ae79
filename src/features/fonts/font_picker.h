#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QString>

#include <functional>

class QLineEdit;
class QListView;
class QStackedWidget;
class QLabel;

namespace lirenna {

class Scope;
class FontListModel;

// Opens the font picker over context (modal, returns at once): a dialog 560 px
// wide in the wide layout, otherwise a tall sheet docked to the bottom of the
// window. onChosen runs with the family the user picked; closing the picker any
// other way calls nothing.
void showFontPicker(QWidget* context, Scope& scope, const QString& currentFamily,
                    std::function<void(const QString& family)> onChosen);

// The picker's content ("font-picker"): header, search field ("font-search") and
// the painted list of families in the sections imported, system and free fonts,
// each name drawn in its own font. Activating a family row accepts the dialog
// with that family; the delete mark of an imported family (or the Delete key on
// its row) asks before removing the font.
class FontPicker : public QDialog {
    Q_OBJECT
public:
    FontPicker(Scope& scope, const QString& currentFamily, QWidget* parent = nullptr);
    ~FontPicker() override;

    // The family picked; empty unless the dialog was accepted.
    const QString& chosenFamily() const { return _chosen; }
    const QString& query() const { return _query; }

    FontListModel* model() const { return _model; }
    QListView* view() const { return _view; }

    // Asks "Delete font?" and removes the imported font of that family on yes.
    void _delete(const QString& family);

private:
    void _setQuery(const QString& query);
    void _rebuild();
    void _activate(const QModelIndex& index);

    Scope& _scope;
    QString _current;
    QString _query;
    QString _chosen;
    QLineEdit* _search;
    QListView* _view;
    QLabel* _noMatch;
    QStackedWidget* _stack;
    FontListModel* _model;
    bool _scrollToCurrent = true;
    int _cacheListener = 0;
    int _engineListener = 0;
};

} // namespace lirenna
