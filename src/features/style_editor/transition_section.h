#pragma once

#include "ass/ass_document.h"
#include "ass/transition_preset.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace lirenna {

class AppLocalizations;
class EditorController;
class StyleSlider;
class WrappingButton;

// The entry and exit transition of the selected lines. Choices stay in the section
// until "Apply transition to selected" writes them to every selected line; a field
// without a value is "mixed" (the lines disagree) and is left as each line has it.
class TransitionSection : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        std::optional<TransitionPreset> inPreset = TransitionPreset::none;
        std::optional<int> inMs = 400;
        std::optional<TransitionPreset> outPreset = TransitionPreset::none;
        std::optional<int> outMs = 400;
        bool forcedFade = false;
        bool operator==(const Fields&) const = default;
    };

    TransitionSection(EditorController& editor, QWidget* parent = nullptr);

    // Follows the selected lines; a choice not yet applied survives as long as
    // neither the selection nor any selected line's transition changes.
    void syncFrom(const AssDocument& document, const QStringList& selectedIds);
    void retranslate(const AppLocalizations& l10n);

    const Fields& fields() const { return _fields; }
    bool userPosition() const { return _userPosition; }

private:
    void choosePreset(bool entry, int index);
    void _forceFadeIfBothSlide();
    void apply();
    void showFields();
    // A duration typed into the field beside its slider, kept inside the sliders' range.
    void commitTypedDuration(bool entry);
    void fillCombo(QComboBox* combo, bool entry);
    QString presetLabel(TransitionPreset preset) const;

    EditorController& _editor;
    const AppLocalizations* _l10n = nullptr;
    Fields _fields;
    std::optional<QString> _syncKey;
    bool _userPosition = false;
    int _selectedCount = 0;

    QLabel* _title;
    QLabel* _inLabel;
    QLabel* _outLabel;
    QComboBox* _inCombo;
    QComboBox* _outCombo;
    QLabel* _inDurationLabel;
    QLabel* _outDurationLabel;
    QLineEdit* _inDurationValue;
    QLineEdit* _outDurationValue;
    QSlider* _inDuration;
    QSlider* _outDuration;
    QLabel* _forcedFadeNote;
    WrappingButton* _apply;
};

} // namespace lirenna
