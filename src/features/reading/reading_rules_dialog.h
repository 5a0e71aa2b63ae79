#pragma once

#include "reading/reading_rules.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;

namespace lirenna {

class Scope;

// The limits of the profile in force and how characters are counted; Save stores
// them as the reading settings, Cancel leaves them as they were.
class ReadingRulesDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReadingRulesDialog(Scope& scope, QWidget* parent = nullptr);

    // The settings as the fields have them.
    ReadingSettings edited() const;
    void save();

private:
    Scope& _scope;
    ReadingSettings _settings;
    QDoubleSpinBox* _maxCps;
    QSpinBox* _maxLine;
    QSpinBox* _minDuration;
    QSpinBox* _minGap;
    QCheckBox* _spaces;
    QCheckBox* _punctuation;
    QCheckBox* _lineBreaks;
};

} // namespace lirenna
