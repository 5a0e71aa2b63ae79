#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lirenna {

class AppLocalizations;
class EditorController;
class Scope;

// The document's styles in one list, with what can be done to the chosen one:
// rename it (its lines follow), duplicate it, delete it (its lines move to another
// style), save it to the personal style library; and styles to add from another
// script or from that library. Each change is one undo step of the editor.
class StyleManagerDialog : public QDialog {
    Q_OBJECT
public:
    // Starts on style (the first one when empty or not in the document).
    StyleManagerDialog(Scope& scope, const QString& style = {}, QWidget* parent = nullptr);

    // The style chosen in the list.
    QString current() const;

private:
    void refresh();
    void chosenChanged();
    void validateName();
    void renameChosen();
    void duplicateChosen();
    void deleteChosen();
    void importFromFile();
    void addFromLibrary();
    void saveToLibrary();
    void say(const QString& text);

    Scope& _scope;
    std::shared_ptr<EditorController> _editor;
    std::shared_ptr<const AppLocalizations> _l10n;
    QString _chosen;

    QListWidget* _list;
    QLineEdit* _name;
    QPushButton* _rename;
    QLabel* _reason;
    QPushButton* _duplicate;
    QPushButton* _saveToLibrary;
    QComboBox* _moveTo;
    QPushButton* _delete;
    QPushButton* _importFile;
    QComboBox* _library;
    QPushButton* _addFromLibrary;
    QLabel* _message;
};

// Opens the style manager over parent, starting on style; returns when it closes.
void showStyleManager(QWidget* parent, Scope& scope, const QString& style = {});

} // namespace lirenna
