#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lirenna {

class AppLocalizations;

// "New style": one name field, "Cancel" and "Add". A name holding a comma cannot be
// added (the comma separates the fields of a style line in the file).
class NewStyleDialog : public QDialog {
    Q_OBJECT
public:
    NewStyleDialog(const AppLocalizations& l10n, QWidget* parent = nullptr);

    // The trimmed name, or none when it is empty or not allowed.
    static std::optional<QString> acceptableName(const QString& text);
    // "Style_" and the current milliseconds modulo 1000.
    static QString proposedName();

    QString name() const;

private:
    void validate();

    QLineEdit* _field;
    QLabel* _reason;
    QPushButton* _add;
};

} // namespace lirenna
