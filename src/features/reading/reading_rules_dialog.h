#pragma once

#include "reading/reading_rules.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace lirenna {

class Scope;

// The limits of each profile and how characters are counted; the profile chosen
// is the one in force after Save, which stores everything as the reading settings.
// Profiles the user made can be renamed and deleted; the delivered ones cannot.
// Cancel leaves everything as it was.
class ReadingRulesDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReadingRulesDialog(Scope& scope, QWidget* parent = nullptr);

    // The settings as the fields have them.
    ReadingSettings edited() const;
    void save();

    // A new profile with the shown profile's limits, shown; false (nothing changed)
    // when the name is blank or another profile has it.
    bool addProfile(const QString& name);
    // Renames the shown profile; false when it is a delivered one or the name is
    // blank or taken.
    bool renameProfile(const QString& name);
    // Deletes the shown profile; false when it is a delivered one.
    bool deleteProfile();

private:
    void storeFields();
    void showProfile(int index);
    void fillChoice();
    bool nameFree(const QString& name) const;
    // Asks for a name until it is free or the user cancels.
    void askName(const QString& initial, const std::function<bool(const QString&)>& apply);

    Scope& _scope;
    ReadingSettings _settings; // as they were
    ReadingSettings _work; // as edited, the fields of the shown profile not yet in
    int _shown = 0;
    QComboBox* _choice;
    QPushButton* _rename;
    QPushButton* _delete;
    QDoubleSpinBox* _maxCps;
    QSpinBox* _maxLine;
    QSpinBox* _minDuration;
    QSpinBox* _minGap;
    QCheckBox* _spaces;
    QCheckBox* _punctuation;
    QCheckBox* _lineBreaks;
};

} // namespace lirenna
