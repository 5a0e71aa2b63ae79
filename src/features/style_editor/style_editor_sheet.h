#pragma once

#include "ass/ass_document.h"
#include "ass/line_overrides.h"
#include "features/style_editor/style_sheet_model.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace lirenna {

class AlignmentField;
class AppLocalizations;
class ColorStrip;
struct PropertySlider;
class EditorController;
class FontsController;
class PresetTile;
class Scope;
class StyleSlider;
class StyleSwitch;
class SyncedField;
class TransitionSection;

// The panel in which the user changes how the selected lines look. In line mode
// every change becomes an override on the selected lines and the controls show the
// first selected line's effective values; with "Apply to all subtitles" every
// change goes to that line's style. Locked while no line is selected.
class StyleEditorSheet : public QWidget {
    Q_OBJECT
public:
    explicit StyleEditorSheet(Scope& scope, QWidget* parent = nullptr);
    ~StyleEditorSheet() override;

    bool styleMode() const { return _styleMode; }
    const StyleSheetView& view() const { return _view; }
    int tab() const { return _tab; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildContent();
    QWidget* buildTabs();
    QWidget* buildFontRow();
    QWidget* buildMargins();
    StyleSlider* addSlider(const PropertySlider& spec);
    ColorStrip* addStrip(const QString& name, LineProperty property);

    void editorChanged();
    void rebuild();
    void retranslate();
    void setTab(int index);

    // Applies one property: to the edited style in style mode, else to the selected lines.
    void _set(LineProperty property, const LineValue& value);
    void applyPreset(const QString& id);
    void setStyleMode(bool on);
    void setBox(bool on);
    void submitMargin(LineProperty property);
    void openFontPicker();
    void importFont();
    void openNewStyleDialog();

    Scope& _scope;
    std::shared_ptr<EditorController> _editor;
    std::shared_ptr<FontsController> _fonts;
    std::shared_ptr<const AppLocalizations> _l10n;

    bool _styleMode = false;
    int _tab = 0;
    StyleSheetView _view;
    AssDocumentPtr _shownDocument;
    QStringList _shownSelection;
    bool _shownStyleMode = false;
    std::optional<quint64> _fontsRevision; // the font registry's revision shown

    QScrollArea* _scroll = nullptr;
    QLabel* _title = nullptr;
    QLabel* _badge = nullptr;
    QWidget* _lockedHint = nullptr;
    QLabel* _lockedText = nullptr;
    QLabel* _presetsLabel = nullptr;
    QList<PresetTile*> _presets;
    QLabel* _applyToAllLabel = nullptr;
    StyleSwitch* _applyToAll = nullptr;
    QLabel* _applyToAllHint = nullptr;
    QLabel* _styleListLabel = nullptr;
    QComboBox* _styleList = nullptr;
    QPushButton* _newStyle = nullptr;
    QPushButton* _manageStyles = nullptr;
    QList<QToolButton*> _tabButtons;
    QButtonGroup* _tabGroup = nullptr;
    QWidget* _pages = nullptr;
    QList<QWidget*> _pageWidgets; // text, stroke, shadow, background
    QLabel* _strokeBoxHint = nullptr;
    QLabel* _boxLabel = nullptr;
    StyleSwitch* _boxSwitch = nullptr;
    QLabel* _boxHint = nullptr;
    QList<QToolButton*> _formatButtons; // bold, italic, underline, strikeOut
    struct SliderBinding {
        StyleSlider* slider;
        LineProperty property;
    };
    QList<SliderBinding> _sliders;
    struct StripBinding {
        ColorStrip* strip;
        LineProperty property;
    };
    QList<StripBinding> _strips;
    QLabel* _fontLabel = nullptr;
    QLabel* _fontMissing = nullptr;
    QLabel* _fontSubstituted = nullptr;
    SyncedField* _fontField = nullptr;
    QToolButton* _fontImport = nullptr;
    QLabel* _alignmentLabel = nullptr;
    AlignmentField* _alignment = nullptr;
    QList<QLabel*> _marginLabels;
    QList<SyncedField*> _marginFields; // left, right, vertical
    TransitionSection* _transitions = nullptr;
    QList<QPointer<QWidget>> _lockable;
};

} // namespace lirenna
