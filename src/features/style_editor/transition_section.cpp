/*
 * Builds the transition panel: for both entry and exit, a preset drop-down, a duration slider and
 * a typed duration field, plus a forced-fade note and an apply button. syncFrom reads the selected
 * lines' transitions into _fields, keeping a value only where all lines agree. User edits through
 * choosePreset, the sliders and commitTypedDuration change only _fields. showFields then writes
 * _fields back to the widgets with their signals blocked, and apply hands _fields to the editor
 * controller. retranslate supplies the labels and refills both lists; until it has run, items show
 * marker names.
 */
#include "features/style_editor/transition_section.h"

#include "features/style_editor/panel_controls.h"

#include "ass/transition_engine.h"
#include "common/icons.h"
#include "editor/editor_controller.h"
#include "features/style_editor/wrapping_button.h"
#include "l10n/app_localizations.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace lirenna {

namespace {

// Item data roles in the drop-down models. presetRole holds the preset as an int, looked up by
// choosePreset and showCombo; keyRole holds the list's prefix followed by the preset's marker
// name.
constexpr int presetRole = Qt::UserRole + 1;
constexpr int keyRole = Qt::UserRole + 2;

// A slider value v stands for v*100 ms; the constructor's slider handlers and showDuration do the
// conversion both ways.
QSlider* durationSlider(const QString& name, QWidget* parent)
{
    auto* slider = new PanelSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(TransitionSpec::minMs / 100, TransitionSpec::maxMs / 100); // 19 steps of 100 ms
    slider->setSingleStep(1);
    slider->setPageStep(1);
    // Narrower than the sheet's other sliders: the field beside it holds a word ("Mixed"), not a number.
    slider->setMinimumWidth(60);
    return slider;
}

} // namespace

TransitionSection::TransitionSection(EditorController& editor, QWidget* parent)
    : QWidget(parent)
    , _editor(editor)
    , _title(new QLabel(this))
    , _inLabel(new QLabel(this))
    , _outLabel(new QLabel(this))
    , _inCombo(new PanelComboBox(this))
    , _outCombo(new PanelComboBox(this))
    , _inDurationLabel(new QLabel(this))
    , _outDurationLabel(new QLabel(this))
    , _inDurationValue(new QLineEdit(this))
    , _outDurationValue(new QLineEdit(this))
    , _inDuration(durationSlider(QStringLiteral("slider-transition-in"), this))
    , _outDuration(durationSlider(QStringLiteral("slider-transition-out"), this))
    , _forcedFadeNote(new QLabel(this))
    , _apply(new WrappingButton(this))
{
    setObjectName(QStringLiteral("transition-section"));
    _title->setWordWrap(true);
    QFont titleFont = _title->font();
    titleFont.setBold(true);
    _title->setFont(titleFont);
    for (QComboBox* combo : {_inCombo, _outCombo}) {
        // Each combo owns its own QStandardItemModel, and fillCombo casts the combo's model back
        // to that type, so a combo must keep this model.
        combo->setModel(new QStandardItemModel(combo));
        combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        combo->setMinimumContentsLength(6);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    _inDurationValue->setObjectName(QStringLiteral("slider-transition-in-value"));
    _outDurationValue->setObjectName(QStringLiteral("slider-transition-out-value"));
    _forcedFadeNote->setObjectName(QStringLiteral("transition-forced-fade"));
    _forcedFadeNote->setWordWrap(true);
    _forcedFadeNote->setProperty("role", "warning");
    _forcedFadeNote->hide();
    _apply->setObjectName(QStringLiteral("apply-transition"));
    _apply->setIcon(StyleIcons::icon(StyleIcons::Kind::sparkle));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(_title);
    // Lays out one half of the panel: label, drop-down, then a grid with the duration label
    // spanning both columns above the slider and the typed field. entry tells which half the field
    // belongs to, found by comparing it with _inDurationValue.
    auto addPart = [&](QLabel* label, QComboBox* combo, QLabel* durationLabel, QLineEdit* value, QSlider* slider) {
        column->addWidget(label);
        column->addWidget(combo);
        auto* row = new QGridLayout;
        row->setVerticalSpacing(2);
        row->addWidget(durationLabel, 0, 0, 1, 2);
        row->addWidget(slider, 1, 0);
        row->addWidget(value, 1, 1);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setInputMethodHints(Qt::ImhDigitsOnly);
        const bool entry = value == _inDurationValue;
        // Return also emits editingFinished, but commitTypedDuration has already cleared the
        // modified flag and the field still has focus, so the second handler does nothing.
        connect(value, &QLineEdit::returnPressed, this, [this, entry] { commitTypedDuration(entry); });
        // Leaving the field takes a changed value too; it is not lost.
        connect(value, &QLineEdit::editingFinished, this, [this, value, entry] {
            // Commits only when focus has left with an unsaved edit; a field left unchanged keeps
            // the text showFields gave it.
            if (!value->hasFocus() && value->isModified()) {
                commitTypedDuration(entry);
            }
        });
        row->setColumnStretch(0, 1);
        durationLabel->setWordWrap(true);
        column->addLayout(row);
    };
    // On Linux the toolkit names a drop-down by its current entry; the label relation tells a screen
    // reader which list it is.
    _inLabel->setBuddy(_inCombo);
    _outLabel->setBuddy(_outCombo);
    addPart(_inLabel, _inCombo, _inDurationLabel, _inDurationValue, _inDuration);
    addPart(_outLabel, _outCombo, _outDurationLabel, _outDurationValue, _outDuration);
    column->addWidget(_forcedFadeNote);
    column->addWidget(_apply);

    // activated comes only from the user's choice; showFields' setCurrentIndex calls are also made
    // with signals blocked.
    connect(_inCombo, &QComboBox::activated, this, [this](int index) { choosePreset(true, index); });
    connect(_outCombo, &QComboBox::activated, this, [this](int index) { choosePreset(false, index); });
    // showFields() blocks the sliders' signals, so these see only the user's moves.
    connect(_inDuration, &QSlider::valueChanged, this, [this](int steps) {
        // Step 12 stores 1200 ms. Moving a slider also turns a mixed duration into one shared by
        // all selected lines.
        _fields.inMs = steps * 100;
        showFields();
    });
    connect(_outDuration, &QSlider::valueChanged, this, [this](int steps) {
        _fields.outMs = steps * 100;
        showFields();
    });
    connect(_apply, &QPushButton::clicked, this, &TransitionSection::apply);
}

// Without a localization the marker name is used, as it is for any preset the switch does not
// list.
QString TransitionSection::presetLabel(TransitionPreset preset) const
{
    if (!_l10n) {
        return markerName(preset);
    }
    const AppLocalizations& t = *_l10n;
    switch (preset) {
    case TransitionPreset::none:
        return t.transitionNone();
    case TransitionPreset::fade:
        return t.transitionFade();
    case TransitionPreset::slideUp:
        return t.transitionSlideUp();
    case TransitionPreset::slideDown:
        return t.transitionSlideDown();
    case TransitionPreset::slideLeft:
        return t.transitionSlideLeft();
    case TransitionPreset::slideRight:
        return t.transitionSlideRight();
    case TransitionPreset::zoom:
        return t.transitionZoom();
    case TransitionPreset::pop:
        return t.transitionPop();
    case TransitionPreset::blur:
        return t.transitionBlur();
    case TransitionPreset::wipe:
        return t.transitionWipe();
    case TransitionPreset::spin:
        return t.transitionSpin();
    case TransitionPreset::flip:
        return t.transitionFlip();
    case TransitionPreset::tracking:
        return t.transitionTracking();
    case TransitionPreset::typewriter:
        return t.transitionTypewriter();
    }
    return markerName(preset);
}

void TransitionSection::retranslate(const AppLocalizations& l10n)
{
    // The pointer is kept and read later by presetLabel, fillCombo and showFields, so the object
    // passed in must stay alive until a later retranslate call replaces it.
    _l10n = &l10n;
    _title->setText(l10n.transition());
    _inLabel->setText(l10n.transitionEntrance());
    _outLabel->setText(l10n.transitionExit());
    _inCombo->setAccessibleName(l10n.transitionEntrance());
    _outCombo->setAccessibleName(l10n.transitionExit());
    _inDurationLabel->setText(l10n.transitionEntranceDuration());
    _outDurationLabel->setText(l10n.transitionExitDuration());
    _inDuration->setAccessibleName(l10n.transitionEntranceDuration());
    _outDuration->setAccessibleName(l10n.transitionExitDuration());
    _inDurationValue->setAccessibleName(l10n.transitionEntranceDuration());
    _outDurationValue->setAccessibleName(l10n.transitionExitDuration());
    _forcedFadeNote->setText(l10n.transitionExitForcedFade());
    _apply->setFullText(l10n.applyTransitionToSelected());
    // The value column keeps room for its longest text, so a wrapped label cannot squeeze it.
    const int valueWidth = std::max(fontMetrics().horizontalAdvance(l10n.transitionMixed()),
                                    fontMetrics().horizontalAdvance(QStringLiteral("2000")))
        + 6;
    // The field's frame and inner margins take about as much again as its text.
    _inDurationValue->setFixedWidth(valueWidth + 28);
    _outDurationValue->setFixedWidth(valueWidth + 28);
    // The placeholder is what a combo shows when showFields selects index -1 for a mixed preset.
    _inCombo->setPlaceholderText(l10n.transitionMixed());
    _outCombo->setPlaceholderText(l10n.transitionMixed());
    // Refilling gives the items their new labels; clearing a model drops its selection, so
    // showFields afterwards selects the current presets again.
    fillCombo(_inCombo, true);
    fillCombo(_outCombo, false);
    showFields();
}

// Builds the list in allTransitionPresets order, and the exit list skips presets that
// allowedAsExit rejects. Indexes therefore differ between the two lists, so items are found by
// presetRole. Signals are blocked so that clearing and refilling emits no change signals.
void TransitionSection::fillCombo(QComboBox* combo, bool entry)
{
    auto* model = static_cast<QStandardItemModel*>(combo->model());
    const QSignalBlocker block(combo);
    model->clear();
    const QString prefix = entry ? QStringLiteral("transition-in-item-") : QStringLiteral("transition-out-item-");
    for (TransitionPreset preset : allTransitionPresets) {
        if (!entry && !allowedAsExit(preset)) {
            continue;
        }
        auto* item = new QStandardItem(presetLabel(preset));
        item->setData(static_cast<int>(preset), presetRole);
        item->setData(prefix + markerName(preset), keyRole);
        // A screen reader reads the shown name; a disabled entry also says why.
        if (isSlide(preset) && _userPosition) {
            item->setEnabled(false);
            if (_l10n) {
                // Screen readers do not learn from the list that an entry is
                // disabled: its description says why it cannot be chosen.
                item->setToolTip(_l10n->transitionSlideDisabled());
                item->setData(_l10n->transitionSlideDisabled(), Qt::AccessibleDescriptionRole);
            }
        }
        model->appendRow(item);
    }
}

void TransitionSection::syncFrom(const AssDocument& document, const QStringList& selectedIds)
{
    // Duplicate ids collapse in the set, and the scan stops once it has found as many lines as
    // there are distinct ids.
    const QSet<QString> ids(selectedIds.cbegin(), selectedIds.cend());
    QList<TransitionSpec> specs;
    bool userPosition = false;
    if (!ids.isEmpty()) {
        for (const auto& e : document.events) {
            if (!ids.contains(e->id)) {
                continue;
            }
            // A line without a transition spec counts as a default TransitionSpec, so it can make
            // a field mixed.
            specs << TransitionEngine::parse(e->text).spec.value_or(TransitionSpec{});
            // A single line with its own position is enough to restrict slides for the whole
            // selection.
            userPosition = userPosition || TransitionEngine::hasUserPosition(e->text);
            if (specs.size() == ids.size()) {
                break;
            }
        }
    }
    // Ids not found in the document do not count; when none are found, every control is disabled.
    _selectedCount = static_cast<int>(specs.size());
    for (QWidget* w : std::initializer_list<QWidget*>{_inCombo, _outCombo, _inDuration, _outDuration, _inDurationValue,
                                                      _outDurationValue, _apply}) {
        w->setEnabled(_selectedCount > 0);
    }
    // The lists are rebuilt only when the slide restriction flips, not on every sync.
    if (userPosition != _userPosition) {
        _userPosition = userPosition;
        fillCombo(_inCombo, true);
        fillCombo(_outCombo, false);
    }

    QStringList markers;
    markers.reserve(specs.size());
    for (const auto& s : specs) {
        markers << s.toMarker();
    }
    // The key joins the selected ids, in the order given, with each found line's marker; ids "a,b"
    // with markers "m1,m2" give "a,b#m1,m2". An unchanged key keeps any unapplied choice in
    // _fields.
    const QString key = selectedIds.join(u',') + u'#' + markers.join(u',');
    if (_syncKey == key) {
        showFields();
        return;
    }
    _syncKey = key;
    // A new key drops the forced-fade state, because it belonged to a choice that was never
    // applied.
    _fields.forcedFade = false;
    if (!specs.isEmpty()) {
        // Returns the value shared by all specs, or an empty optional (mixed) as soon as one
        // differs; inMs 400, 400, 600 is mixed, while 400, 400 gives 400. V is deduced from the
        // getter, so the same code serves presets and millisecond ints.
        auto shared = [&](auto get) {
            using V = std::decay_t<decltype(get(specs.first()))>;
            const V first = get(specs.first());
            for (const auto& s : specs) {
                if (get(s) != first) {
                    return std::optional<V>();
                }
            }
            return std::optional<V>(first);
        };
        _fields.inPreset = shared([](const TransitionSpec& s) { return s.inPreset; });
        _fields.inMs = shared([](const TransitionSpec& s) { return s.inMs; });
        _fields.outPreset = shared([](const TransitionSpec& s) { return s.outPreset; });
        _fields.outMs = shared([](const TransitionSpec& s) { return s.outMs; });
    }
    showFields();
}

void TransitionSection::choosePreset(bool entry, int index)
{
    QComboBox* combo = entry ? _inCombo : _outCombo;
    // Index -1, or an item without presetRole, yields an invalid QVariant and nothing changes.
    const QVariant data = combo->itemData(index, presetRole);
    if (!data.isValid()) {
        return;
    }
    const auto preset = static_cast<TransitionPreset>(data.toInt());
    // A refused slide choice only makes showFields put the combo back on the preset held in
    // _fields.
    if (_userPosition && isSlide(preset)) {
        showFields();
        return;
    }
    (entry ? _fields.inPreset : _fields.outPreset) = preset;
    // Runs after either side changes, so picking a slide for the entry while the exit is a slide
    // also changes the exit to fade.
    _forceFadeIfBothSlide();
    showFields();
}

void TransitionSection::_forceFadeIfBothSlide()
{
    // Both presets must be known and both must be slides; a mixed side never forces the fade.
    // Because the exit then becomes fade, the next choice clears the flag and hides the note
    // again.
    _fields.forcedFade =
        _fields.inPreset && isSlide(*_fields.inPreset) && _fields.outPreset && isSlide(*_fields.outPreset);
    if (_fields.forcedFade) {
        _fields.outPreset = TransitionPreset::fade;
    }
}

void TransitionSection::apply()
{
    // With no selected line found, the click does nothing; syncFrom has also disabled the button
    // in that case.
    if (_selectedCount == 0) {
        return;
    }
    // Empty optionals are passed on as they are, so a mixed field reaches the controller without a
    // value.
    _editor.setTransitionOfSelected(_fields.inMs, _fields.inPreset, _fields.outMs, _fields.outPreset);
}

void TransitionSection::commitTypedDuration(bool entry)
{
    QLineEdit* field = entry ? _inDurationValue : _outDurationValue;
    // Cleared first, so that the editingFinished handler after Return does not commit again and so
    // that showFields may overwrite the text.
    field->setModified(false);
    bool ok = false;
    // " 2500 " reads as 2500 and is clamped into minMs..maxMs. Text that is not a number,
    // including an empty field, leaves _fields unchanged, and showFields restores the current
    // value, or an empty field when mixed.
    const int typed = field->text().trimmed().toInt(&ok);
    if (ok) {
        (entry ? _fields.inMs : _fields.outMs) = std::clamp(typed, TransitionSpec::minMs, TransitionSpec::maxMs);
    }
    // The field shows what applies, also when the text was not a number.
    showFields();
}

void TransitionSection::showFields()
{
    auto showCombo = [this](QComboBox* combo, const QString& prefix, std::optional<TransitionPreset> preset) {
        const QSignalBlocker block(combo);
        // A mixed preset selects index -1, so the combo shows its placeholder; a preset missing
        // from that list also gives -1.
        int index = -1;
        if (preset) {
            index = combo->findData(static_cast<int>(*preset), presetRole);
        }
        combo->setCurrentIndex(index);
        // The object name follows the shown preset: "transition-in/" plus its marker name, or
        // "transition-in/mixed".
        combo->setObjectName(prefix + (preset ? markerName(*preset) : QStringLiteral("mixed")));
        // With no entry shown the list has no value to read: "Mixed" is said instead.
        combo->setAccessibleDescription(preset || !_l10n ? QString() : _l10n->transitionMixed());
    };
    showCombo(_inCombo, QStringLiteral("transition-in/"), _fields.inPreset);
    showCombo(_outCombo, QStringLiteral("transition-out/"), _fields.outPreset);
    const QString mixed = _l10n ? _l10n->transitionMixed() : QString();
    auto showDuration = [&](QSlider* slider, QLineEdit* value, std::optional<int> ms) {
        const QSignalBlocker block(slider);
        // A mixed duration puts the slider at 400 ms (step 4). Values round to the nearest step,
        // so 450 ms sits at step 5 while the field still reads 450.
        slider->setValue(static_cast<int>(std::lround(ms.value_or(400) / 100.0)));
        // Mixed durations leave the field empty, saying so where a value would be.
        value->setPlaceholderText(mixed);
        // A field that is being edited keeps the user's text; otherwise it shows the value in ms,
        // or nothing when the value is mixed.
        if (!(value->hasFocus() && value->isModified())) {
            value->setText(ms ? QString::number(*ms) : QString());
            value->setModified(false);
        }
        slider->setAccessibleDescription(ms ? QString::number(*ms) : mixed);
    };
    showDuration(_inDuration, _inDurationValue, _fields.inMs);
    showDuration(_outDuration, _outDurationValue, _fields.outMs);
    _forcedFadeNote->setVisible(_fields.forcedFade);
}

} // namespace lirenna
