#pragma once

#include "l10n/app_locale.h"

#include <QDialog>

#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace lirenna {

class Scope;

// The language picker: "System language" and then the 21 UI languages under
// their own names, each with a radio mark that is filled for the current choice.
// Choosing a row closes the dialog and makes that choice (none for the system
// row); closing the dialog otherwise changes nothing.
class LanguagePickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit LanguagePickerDialog(Scope& scope, QWidget* parent = nullptr);

    // The row button for a language tag ("de", "es-419"), or the system row for
    // an empty tag.
    QAbstractButton* row(const QString& tag) const;

    // Opens a picker over parent; it deletes itself when closed.
    static LanguagePickerDialog* openOver(Scope& scope, QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void addRow(const QString& tag, const std::optional<AppLocale>& locale);
    void retranslate();
    void choose(const std::optional<AppLocale>& locale);

    Scope& _scope;
    QLabel* _title;
    QScrollArea* _scroll;
    QVBoxLayout* _rows;
};

} // namespace lirenna
