/*
 * Builds the scrolling style editor panel and keeps it in step with the editor. The constructor
 * creates every control once. rebuild then reads the document, selection and mode into a
 * StyleSheetView and pushes its values into the controls, blocking signals where a change would
 * otherwise write back. User edits go through _set, which writes to the edited style in
 * apply-to-all mode and to the selected lines otherwise. The editor's changed signal comes back
 * through editorChanged to rebuild. Widgets in _lockable are disabled while the view is locked,
 * and the handlers refuse edits then as well.
 */
#include "features/style_editor/style_editor_sheet.h"

#include "features/style_editor/panel_controls.h"

#include "ass/property_ranges.h"
#include "ass/style_presets.h"
#include "common/icons.h"
#include "common/snack_bar.h"
#include "common/theme.h"
#include "editor/editor_controller.h"
#include "features/fonts/font_picker.h"
#include "features/style_editor/alignment_field.h"
#include "features/style_editor/color_strip.h"
#include "features/style_editor/flow_layout.h"
#include "features/style_editor/new_style_dialog.h"
#include "features/style_editor/preset_tile.h"
#include "features/style_editor/style_manager_dialog.h"
#include "features/style_editor/style_slider.h"
#include "features/style_editor/style_switch.h"
#include "features/style_editor/synced_field.h"
#include "features/style_editor/transition_section.h"
#include "fonts/font_config_writer.h"
#include "fonts/fonts_controller.h"
#include "l10n/locale_controller.h"
#include "state/scope.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lirenna {

namespace {

QLabel* wrappingLabel(QWidget* parent, const QString& objectName = {})
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    // The object name is set only when one is given, so unnamed labels keep Qt's default.
    if (!objectName.isEmpty()) {
        label->setObjectName(objectName);
    }
    return label;
}

QLabel* sectionLabel(QWidget* parent)
{
    auto* label = wrappingLabel(parent);
    QFont f = label->font();
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
}

QLabel* iconLabel(StyleIcons::Kind kind, QColor color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // An 18×18 icon in a 20×20 label leaves a pixel of room on each side.
    label->setPixmap(StyleIcons::icon(kind, color).pixmap(18, 18));
    label->setFixedSize(20, 20);
    return label;
}

} // namespace

StyleEditorSheet::StyleEditorSheet(Scope& scope, QWidget* parent)
    : QWidget(parent)
    , _scope(scope)
    , _editor(scope.read(editorControllerProvider))
    , _fonts(scope.read(fontsProvider))
    , _l10n(scope.read(appLocalizationsProvider))
{
    setObjectName(QStringLiteral("style-editor-sheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("style-editor-scroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(buildContent());
    layout->addWidget(_scroll);

    // Only document and selection changes can alter what the sheet shows; editorChanged still
    // skips the rebuild when none of the shown inputs actually differ.
    connect(_editor.get(), &EditorController::changed, this, [this](EditorChanges what) {
        if (what.testAnyFlags(EditorChange::document | EditorChange::selection)) {
            editorChanged();
        }
    });
    // A font change can alter the registry revision, which decides the missing-font and substitute
    // icons.
    connect(_fonts.get(), &FontsController::changed, this, &StyleEditorSheet::editorChanged);
    // Texts are filled first and values second; both run again on each language change.
    retranslate();
    rebuild();
}

StyleEditorSheet::~StyleEditorSheet()
{
    // A drag cut short by closing the sheet still ends its undo step.
    for (const auto& b : std::as_const(_sliders)) {
        if (b.slider->isDragging()) {
            // The gesture name matches the one the slider's dragFinished handler in addSlider
            // uses, so the open undo step is closed under the same key.
            _editor->endGesture(QStringLiteral("style:") + b.slider->name());
        }
    }
}

QWidget* StyleEditorSheet::buildContent()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("style-editor-content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    // Header; the badge goes under the title when both do not fit one line.
    auto* header = new FlowLayout;
    // With Spread::first the title takes the row's spare width, which pushes the badge to the
    // row's far end.
    header->setSpread(FlowLayout::Spread::first);
    _title = sectionLabel(content);
    QFont titleFont = _title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    titleFont.setBold(true);
    _title->setFont(titleFont);
    header->addWidget(_title);
    _badge = new QLabel(content);
    _badge->setObjectName(QStringLiteral("style-selected-badge"));
    _badge->setProperty("role", "badge");
    header->addWidget(_badge);
    column->addLayout(header);

    // Locked hint.
    _lockedHint = new QFrame(content);
    _lockedHint->setObjectName(QStringLiteral("style-locked-hint"));
    _lockedHint->setProperty("role", "hint-box");
    auto* hintRow = new QHBoxLayout(_lockedHint);
    hintRow->setContentsMargins(8, 6, 8, 6);
    hintRow->addWidget(iconLabel(StyleIcons::Kind::info, AppTheme::inkAt(200), _lockedHint));
    _lockedText = wrappingLabel(_lockedHint);
    hintRow->addWidget(_lockedText, 1);
    column->addWidget(_lockedHint);

    // Presets.
    _presetsLabel = sectionLabel(content);
    column->addWidget(_presetsLabel);
    auto* strip = new QWidget;
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 4);
    stripRow->setSpacing(8);
    for (const StylePreset& preset : StylePreset::all()) {
        auto* tile = new PresetTile(preset, strip);
        // The preset id is captured by value, so each tile applies its own preset after the loop
        // ends.
        connect(tile, &QAbstractButton::clicked, this, [this, id = preset.id] { applyPreset(id); });
        stripRow->addWidget(tile);
        _presets << tile;
        // Tiles are lockable, so presets cannot be applied while the view is locked.
        _lockable << tile;
    }
    // The stretch keeps the tiles packed at the row's start when the strip is wider than they
    // need.
    stripRow->addStretch(1);
    auto* presetScroll = new QScrollArea(content);
    presetScroll->setObjectName(QStringLiteral("presets-strip"));
    presetScroll->setFrameShape(QFrame::NoFrame);
    presetScroll->setWidgetResizable(true);
    presetScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row scrolls sideways without a bar under it: by a sideways wheel or
    // touchpad, and to the chip that takes the keyboard focus.
    presetScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    presetScroll->setWidget(strip);
    // The height is fixed once from the tiles' hints, so the sideways strip never changes the
    // column's height.
    presetScroll->setFixedHeight(strip->sizeHint().height());
    column->addWidget(presetScroll);

    // Apply to all.
    auto* applyRow = new QHBoxLayout;
    _applyToAllLabel = wrappingLabel(content);
    applyRow->addWidget(_applyToAllLabel, 1);
    _applyToAll = new StyleSwitch(content);
    _applyToAll->setObjectName(QStringLiteral("apply-to-all"));
    // Toggling the switch changes the mode through setStyleMode, which rebuilds every control for
    // that mode.
    connect(_applyToAll, &QAbstractButton::toggled, this, &StyleEditorSheet::setStyleMode);
    applyRow->addWidget(_applyToAll);
    column->addLayout(applyRow);
    _applyToAllHint = wrappingLabel(content, QStringLiteral("apply-to-all-hint"));
    _applyToAllHint->setProperty("role", "hint");
    column->addWidget(_applyToAllHint);

    // Style list and new style.
    _styleListLabel = sectionLabel(content);
    column->addWidget(_styleListLabel);
    auto* styleRow = new FlowLayout;
    styleRow->setSpread(FlowLayout::Spread::first);
    _styleList = new PanelComboBox(content);
    _styleList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A minimum of eight characters lets the list shrink in a narrow column while still showing a
    // usable part of a style name.
    _styleList->setMinimumContentsLength(8);
    _styleList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated fires only on a user choice, not on the setCurrentIndex calls in rebuild, so
    // syncing never reassigns styles. An empty item text is ignored.
    connect(_styleList, &QComboBox::activated, this, [this](int index) {
        const QString name = _styleList->itemText(index);
        if (!name.isEmpty()) {
            _editor->setStyleOfSelected(name);
        }
    });
    // Only the list, the new-style button and the preset tiles in this area are locked; the manage
    // button stays enabled.
    _lockable << _styleList;
    styleRow->addWidget(_styleList);
    _newStyle = new QPushButton(content);
    _newStyle->setObjectName(QStringLiteral("new-style"));
    _newStyle->setIcon(StyleIcons::icon(StyleIcons::Kind::plus));
    connect(_newStyle, &QPushButton::clicked, this, &StyleEditorSheet::openNewStyleDialog);
    _lockable << _newStyle;
    styleRow->addWidget(_newStyle);
    _manageStyles = new QPushButton(content);
    _manageStyles->setObjectName(QStringLiteral("manage-styles"));
    connect(_manageStyles, &QPushButton::clicked, this,
            [this] { showStyleManager(this, _scope, _view.edited ? _view.edited->name : QString()); });
    styleRow->addWidget(_manageStyles);
    column->addLayout(styleRow);

    column->addWidget(buildTabs());

    // Format toggles.
    auto* formatRow = new QHBoxLayout;
    formatRow->setSpacing(4);
    const QList<std::pair<QString, StyleIcons::Kind>> formats = {
        {QStringLiteral("format-bold"), StyleIcons::Kind::bold},
        {QStringLiteral("format-italic"), StyleIcons::Kind::italic},
        {QStringLiteral("format-underline"), StyleIcons::Kind::underline},
        {QStringLiteral("format-strikeOut"), StyleIcons::Kind::strikeOut},
    };
    // This array is parallel to formats by index. rebuild and retranslate rely on the same order:
    // bold, italic, underline, strike-out.
    const LineProperty formatProperties[] = {LineProperty::bold, LineProperty::italic, LineProperty::underline,
                                             LineProperty::strikeOut};
    for (int i = 0; i < formats.size(); ++i) {
        auto* button = new QToolButton(content);
        button->setObjectName(formats[i].first);
        button->setIcon(StyleIcons::icon(formats[i].second));
        button->setIconSize(QSize(20, 20));
        button->setCheckable(true);
        button->setFixedSize(36, 36);
        connect(button, &QToolButton::toggled, this,
                [this, property = formatProperties[i]](bool on) { _set(property, on); });
        formatRow->addWidget(button);
        _formatButtons << button;
        _lockable << button;
    }
    formatRow->addStretch(1);
    column->addLayout(formatRow);

    // Sliders under the tabs.
    column->addWidget(addSlider(propertySlider(QLatin1StringView("spacing"))));
    column->addWidget(addSlider(propertySlider(QLatin1StringView("scaleX"))));
    column->addWidget(addSlider(propertySlider(QLatin1StringView("scaleY"))));
    column->addWidget(addSlider(propertySlider(QLatin1StringView("angle"))));

    column->addWidget(buildFontRow());

    _alignmentLabel = sectionLabel(content);
    column->addWidget(_alignmentLabel);
    _alignment = new AlignmentField(content);
    // A chosen alignment is written like any other property, to the style or to the selected lines
    // depending on the mode.
    connect(_alignment, &AlignmentField::alignmentChosen, this, [this](int a) { _set(LineProperty::alignment, a); });
    _lockable << _alignment;
    auto* alignmentRow = new QHBoxLayout;
    alignmentRow->addWidget(_alignment);
    alignmentRow->addStretch(1);
    column->addLayout(alignmentRow);

    column->addWidget(buildMargins());

    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("role", "section-divider");
    column->addWidget(divider);
    // The transition section talks to the editor itself; the sheet only retranslates it and syncs
    // it at the end of rebuild.
    _transitions = new TransitionSection(*_editor, content);
    column->addWidget(_transitions);
    // The stretch keeps the controls at the top when the scroll area is taller than its content.
    column->addStretch(1);
    return content;
}

QWidget* StyleEditorSheet::buildTabs()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The tabs share the row, and take a second one when their names need it.
    auto* bar = new FlowLayout;
    bar->setSpread(FlowLayout::Spread::all);
    // Spread::all together with 2 px spacing makes the tabs share their row evenly, like a
    // segmented bar.
    bar->setSpacings(2, 2);
    _tabGroup = new QButtonGroup(box);
    // Exclusive, so checking one tab unchecks the one before.
    _tabGroup->setExclusive(true);
    const QStringList keys = {QStringLiteral("text"), QStringLiteral("stroke"), QStringLiteral("shadow"),
                              QStringLiteral("background")};
    for (int i = 0; i < keys.size(); ++i) {
        auto* button = new QToolButton(box);
        button->setObjectName(QStringLiteral("style-tab-") + keys[i]);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumWidth(40);
        connect(button, &QToolButton::toggled, this, [this, i](bool on) {
            // Only the newly checked tab acts; the toggled(false) of the tab losing its check is
            // ignored.
            if (on) {
                setTab(i);
            }
        });
        _tabGroup->addButton(button, i);
        _tabButtons << button;
        _lockable << button;
        bar->addWidget(button);
    }
    column->addLayout(bar);

    // The pages stand in one column of which only the chosen one is shown, so that
    // only it takes room, also where its height follows the width.
    _pages = new QWidget(box);
    auto* pageColumn = new QVBoxLayout(_pages);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    auto page = [this, pageColumn](const QString& name) {
        auto* w = new QWidget(_pages);
        w->setObjectName(QStringLiteral("style-page-") + name);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        pageColumn->addWidget(w);
        // Pages are appended in key order, so a tab's index in the group is also its page's index
        // in _pageWidgets.
        _pageWidgets << w;
        return l;
    };
    auto* text = page(keys[0]);
    text->addWidget(addStrip(QStringLiteral("text"), LineProperty::primaryColour));
    text->addWidget(addSlider(propertySlider(QLatin1StringView("fontSize"))));
    text->addStretch(1);

    auto* stroke = page(keys[1]);
    _strokeBoxHint = wrappingLabel(box, QStringLiteral("stroke-box-hint"));
    _strokeBoxHint->setProperty("role", "hint");
    stroke->addWidget(_strokeBoxHint);
    stroke->addWidget(addStrip(QStringLiteral("stroke"), LineProperty::outlineColour));
    stroke->addWidget(addSlider(propertySlider(QLatin1StringView("outline"))));
    stroke->addStretch(1);

    auto* shadow = page(keys[2]);
    shadow->addWidget(addStrip(QStringLiteral("shadow"), LineProperty::backColour));
    shadow->addWidget(addSlider(propertySlider(QLatin1StringView("shadow"))));
    shadow->addStretch(1);

    auto* background = page(keys[3]);
    auto* boxRow = new QHBoxLayout;
    _boxLabel = wrappingLabel(box);
    boxRow->addWidget(_boxLabel, 1);
    _boxSwitch = new StyleSwitch(box);
    _boxSwitch->setObjectName(QStringLiteral("background-box"));
    connect(_boxSwitch, &QAbstractButton::toggled, this, &StyleEditorSheet::setBox);
    boxRow->addWidget(_boxSwitch);
    background->addLayout(boxRow);
    _boxHint = wrappingLabel(box, QStringLiteral("background-box-hint"));
    _boxHint->setProperty("role", "hint");
    background->addWidget(_boxHint);
    // The box page edits outlineColour, the same property as the stroke strip, because the box is
    // drawn in the outline colour. rebuild disables the stroke strip in box mode and shows this
    // strip only then.
    background->addWidget(addStrip(QStringLiteral("box"), LineProperty::outlineColour));
    background->addWidget(addSlider(propertySlider(QLatin1StringView("boxPadding"))));
    background->addStretch(1);

    column->addWidget(_pages);
    // setTab is also called directly, so the pages' visibility is right whether or not the toggle
    // signal has already run it.
    _tabButtons.first()->setChecked(true);
    setTab(0);
    return box;
}

QWidget* StyleEditorSheet::buildFontRow()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    _fontLabel = sectionLabel(box);
    column->addWidget(_fontLabel);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    _fontMissing = iconLabel(StyleIcons::Kind::warning, QColor::fromRgba(AppTheme::warning), box);
    _fontMissing->setObjectName(QStringLiteral("font-missing"));
    _fontMissing->hide();
    row->addWidget(_fontMissing);
    _fontSubstituted = iconLabel(StyleIcons::Kind::info, AppTheme::inkAt(170), box);
    _fontSubstituted->setObjectName(QStringLiteral("font-substituted"));
    _fontSubstituted->hide();
    row->addWidget(_fontSubstituted);
    _fontField = new SyncedField(box);
    _fontField->setObjectName(QStringLiteral("font-name-field"));
    // The field is read-only; the event filter turns clicks and Return, Enter or Space into
    // opening the font picker, so the name is never typed here.
    _fontField->setReadOnly(true);
    // The placeholder shows a family name when the shown style's font name is empty.
    _fontField->setPlaceholderText(QStringLiteral("Arimo"));
    _fontField->setCursor(Qt::PointingHandCursor);
    // Routes the field's events to eventFilter below.
    _fontField->installEventFilter(this);
    _lockable << _fontField;
    row->addWidget(_fontField, 1);
    _fontImport = new QToolButton(box);
    _fontImport->setObjectName(QStringLiteral("font-import"));
    _fontImport->setIcon(StyleIcons::icon(StyleIcons::Kind::importFont));
    _fontImport->setIconSize(QSize(20, 20));
    connect(_fontImport, &QToolButton::clicked, this, &StyleEditorSheet::importFont);
    _lockable << _fontImport;
    row->addWidget(_fontImport);
    column->addLayout(row);
    return box;
}

QWidget* StyleEditorSheet::buildMargins()
{
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    const QStringList names = {QStringLiteral("margin-left"), QStringLiteral("margin-right"),
                               QStringLiteral("margin-vertical")};
    // Index 0, 1 and 2 stand for left, right and vertical here; submitMargin maps the property
    // back to the same index.
    const LineProperty properties[] = {LineProperty::marginL, LineProperty::marginR, LineProperty::marginV};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(box);
        label->setWordWrap(true);
        grid->addWidget(label, 0, i, Qt::AlignBottom);
        auto* field = new SyncedField(box);
        field->setObjectName(names[i]);
        // The hint only shapes on-screen keyboards and does not validate; submitMargin handles
        // text that is not a number.
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        field->setMinimumWidth(40);
        connect(field, &QLineEdit::returnPressed, this, [this, property = properties[i]] { submitMargin(property); });
        // Leaving the field commits a changed value too; it is not lost.
        connect(field, &QLineEdit::editingFinished, this, [this, field, property = properties[i]] {
            // Return already submits through returnPressed and fires editingFinished while the
            // field still has focus, so hasFocus skips a second submit. setText in submitMargin
            // clears isModified, so an unchanged field is not written either.
            if (!field->hasFocus() && !_view.locked() && field->isModified()) {
                submitMargin(property);
            }
        });
        grid->addWidget(field, 1, i);
        grid->setColumnStretch(i, 1);
        _marginLabels << label;
        _marginFields << field;
        _lockable << field;
    }
    return box;
}

StyleSlider* StyleEditorSheet::addSlider(const PropertySlider& spec)
{
    const QString name = spec.name;
    const LineProperty property = spec.property;
    auto* slider = new StyleSlider(name, spec.range.minimum, spec.range.maximum, spec.range.divisions);
    // Values chosen between dragStarted and dragFinished go through _set inside one gesture, which
    // the editor closes under "style:" plus the slider's name.
    connect(slider, &StyleSlider::dragStarted, this, [this] { _editor->beginGesture(); });
    connect(slider, &StyleSlider::valueChosen, this, [this, property](double v) { _set(property, v); });
    connect(slider, &StyleSlider::dragFinished, this,
            [this, name] { _editor->endGesture(QStringLiteral("style:") + name); });
    // The slider is recorded with its property, so rebuild can push values into it and retranslate
    // can label it by name.
    _sliders.append({slider, property});
    return slider;
}

ColorStrip* StyleEditorSheet::addStrip(const QString& name, LineProperty property)
{
    auto* strip = new ColorStrip(name, _l10n.get());
    // A chosen colour is written through _set, so it follows the same mode and lock rules as the
    // other controls.
    connect(strip, &ColorStrip::colorChosen, this, [this, property](Color c) { _set(property, c); });
    _strips.append({strip, property});
    return strip;
}

void StyleEditorSheet::setTab(int index)
{
    _tab = index;
    for (int i = 0; i < _pageWidgets.size(); ++i) {
        // Only the chosen page is visible, so hidden pages take no room in the column.
        _pageWidgets[i]->setVisible(i == index);
    }
}

void StyleEditorSheet::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The localizations are read again from the scope before retranslate and rebuild use them
        // for every text, including counts, hints and tooltips set in rebuild.
        _l10n = _scope.read(appLocalizationsProvider);
        retranslate();
        _shownDocument.reset();
        rebuild();
    }
    QWidget::changeEvent(event);
}

bool StyleEditorSheet::eventFilter(QObject* watched, QEvent* event)
{
    // A disabled (locked) field is skipped, so its events reach the field unchanged and the picker
    // does not open.
    if (watched == _fontField && _fontField->isEnabled()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            openFontPicker();
            // Returning true consumes the release, so the read-only field does not handle it as
            // well.
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Return, Enter and Space open the picker, as they would press a button.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                openFontPicker();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StyleEditorSheet::retranslate()
{
    const AppLocalizations& t = *_l10n;
    _title->setText(t.styleEditor());
    _lockedText->setText(t.selectSubtitleToEdit());
    _presetsLabel->setText(t.stylePresets());
    for (PresetTile* tile : std::as_const(_presets)) {
        // Each tile's name comes from its preset id in the current language; setName also resizes
        // the tile to fit.
        tile->setName(StyleSheetText::presetName(tile->preset().id, t));
    }
    _applyToAllLabel->setText(t.applyToAllSubtitles());
    _applyToAll->setAccessibleName(t.applyToAllSubtitles());
    _styleListLabel->setText(t.activeStyle());
    _styleList->setAccessibleName(t.activeStyle());
    _newStyle->setText(t.newStyle());
    _manageStyles->setText(t.message(QStringLiteral("manageStyles")));
    // These texts follow the tab keys' order: text, stroke, shadow, background.
    const QStringList tabs = {t.styleTabText(), t.styleTabStroke(), t.shadow(), t.styleTabBackground()};
    for (int i = 0; i < tabs.size(); ++i) {
        _tabButtons[i]->setText(tabs[i]);
        _tabButtons[i]->setAccessibleName(tabs[i]);
    }
    _strokeBoxHint->setText(t.strokeReplacedByBox());
    _boxLabel->setText(t.backgroundBox());
    _boxSwitch->setAccessibleName(t.backgroundBox());
    _boxHint->setText(t.backgroundBoxStyleOnly());
    const QStringList formats = {t.toolBold(), t.formatItalic(), t.formatUnderline(), t.formatStrikethrough()};
    for (int i = 0; i < formats.size(); ++i) {
        _formatButtons[i]->setToolTip(formats[i]);
        _formatButtons[i]->setAccessibleName(formats[i]);
    }
    const QHash<QString, QString> sliderLabels = {
        {QStringLiteral("fontSize"), t.fontSize()},     {QStringLiteral("outline"), t.toolOutline()},
        {QStringLiteral("shadow"), t.shadow()},         {QStringLiteral("boxPadding"), t.boxPadding()},
        {QStringLiteral("spacing"), t.letterSpacing()}, {QStringLiteral("scaleX"), t.scaleHorizontal()},
        {QStringLiteral("scaleY"), t.scaleVertical()},  {QStringLiteral("angle"), t.rotation()},
    };
    for (const auto& b : std::as_const(_sliders)) {
        // A slider whose name is not in the table gets an empty label, since value returns a
        // default string.
        b.slider->setLabel(sliderLabels.value(b.slider->name()));
    }
    const QHash<QString, QString> stripLabels = {
        {QStringLiteral("color-strip-text"), t.textColor()},
        {QStringLiteral("color-strip-stroke"), t.outlineColor()},
        {QStringLiteral("color-strip-shadow"), t.shadowColor()},
        {QStringLiteral("color-strip-box"), t.boxColor()},
    };
    for (const auto& b : std::as_const(_strips)) {
        // The strip is given the localizations as well as its label, for the texts it shows
        // itself.
        b.strip->setLocalizations(_l10n.get(), stripLabels.value(b.strip->objectName()));
    }
    _fontLabel->setText(t.font());
    _fontField->setAccessibleName(t.font());
    _fontImport->setToolTip(t.importFontEllipsis());
    _fontImport->setAccessibleName(t.importFontEllipsis());
    _alignmentLabel->setText(t.alignment());
    _alignment->setAccessibleName(t.alignment());
    const QStringList margins = {t.marginLeft(), t.marginRight(), t.marginVertical()};
    for (int i = 0; i < 3; ++i) {
        _marginLabels[i]->setText(margins[i]);
        _marginFields[i]->setAccessibleName(margins[i]);
    }
    _transitions->retranslate(t);
}

void StyleEditorSheet::editorChanged()
{
    const EditorState& state = _editor->state();
    // rebuild records the document, selection, mode and font registry revision it showed; if none
    // of them differ, the controls already match.
    if (state.document == _shownDocument && state.selectedIds == _shownSelection && _styleMode == _shownStyleMode
        && _fonts->state().registryRevision == _fontsRevision) {
        return; // nothing the sheet shows changed
    }
    rebuild();
}

void StyleEditorSheet::rebuild()
{
    const EditorState& state = _editor->state();
    // The document is dereferenced without a check, so the editor state must always hold one.
    const AssDocument& document = *state.document;
    _shownDocument = state.document;
    _shownSelection = state.selectedIds;
    _shownStyleMode = _styleMode;
    _fontsRevision = _fonts->state().registryRevision;
    // The view decides whether editing is locked, whether box mode applies, which style the
    // controls show and which style or line is edited.
    _view = StyleSheetView::of(document, state.selectedIds, _styleMode);
    const AppLocalizations& t = *_l10n;
    const bool locked = _view.locked();
    const bool box = _view.boxMode();
    const AssStyle& shown = *_view.shown;

    _badge->setVisible(!state.selectedIds.isEmpty());
    _badge->setText(t.selectedCount(state.selectedIds.size()));
    _lockedHint->setVisible(locked);
    for (const auto& w : std::as_const(_lockable)) {
        // Entries that test false are skipped, so a widget already gone does not break the loop.
        if (w) {
            w->setEnabled(!locked);
        }
    }
    _applyToAllLabel->setEnabled(!locked);
    {
        // Blocked so that syncing the switch does not call setStyleMode.
        const QSignalBlocker block(_applyToAll);
        _applyToAll->setChecked(_styleMode);
    }
    _applyToAll->setEnabled(!locked);
    _applyToAllHint->setVisible(_styleMode);
    // The hint names the edited style, which is dereferenced here without a check.
    _applyToAllHint->setText(t.applyToAllSubtitlesHint(_view.edited->name));

    // Style list: the document's styles in order; no value for a missing style.
    {
        const QSignalBlocker block(_styleList);
        const QStringList names = document.styles.keys();
        QStringList current;
        for (int i = 0; i < _styleList->count(); ++i) {
            current << _styleList->itemText(i);
        }
        // The list is refilled only when the names change, so an unchanged list is not cleared and
        // rebuilt on every selection change.
        if (current != names) {
            _styleList->clear();
            _styleList->addItems(names);
        }
        const QString selectedStyle = _view.selected ? _view.selected->style : QString();
        // With nothing selected the list tells which style a new line gets, also
        // when the document has no style of that name yet.
        const QString newLineStyle = AssEvent().style;
        _styleList->setPlaceholderText(_view.selected ? QString() : newLineStyle);
        // indexOf gives -1 for a name the document lacks. A combo box at index -1 shows its
        // placeholder, which is the new-line style when nothing is selected and blank otherwise.
        _styleList->setCurrentIndex(
            static_cast<int>(document.styles.indexOf(_view.selected ? selectedStyle : newLineStyle)));
        // The object name carries the style count and the selected line's style, such as
        // "style-3-Title", and is empty after the dash with no selection.
        _styleList->setObjectName(QStringLiteral("style-%1-%2").arg(document.styles.size()).arg(selectedStyle));
    }

    // Format toggles.
    const int formats[] = {shown.bold, shown.italic, shown.underline, shown.strikeOut};
    for (int i = 0; i < 4; ++i) {
        const QSignalBlocker block(_formatButtons[i]);
        _formatButtons[i]->setChecked(formats[i] != 0);
    }

    for (const auto& b : std::as_const(_sliders)) {
        const LineValue v = LineOverrides::valueOf(shown, b.property);
        double value = 0;
        // A property value may be a double or an int; any other kind leaves the slider at 0.
        if (const double* d = std::get_if<double>(&v)) {
            value = *d;
        } else if (const int* n = std::get_if<int>(&v)) {
            value = *n;
        }
        b.slider->setValue(value);
        const bool strokeSlider = b.slider->name() == QStringLiteral("outline");
        const bool boxSlider = b.slider->name() == QStringLiteral("boxPadding");
        // In box mode the outline slider is disabled, because the box replaces the stroke. The
        // box-padding slider is shown and enabled only in box mode.
        b.slider->setEnabled(!locked && !(strokeSlider && box) && !(boxSlider && !box));
        b.slider->setVisible(!boxSlider || box);
    }
    for (const auto& b : std::as_const(_strips)) {
        const LineValue v = LineOverrides::valueOf(shown, b.property);
        // A strip whose property is not a colour keeps its previous colour.
        if (const Color* c = std::get_if<Color>(&v)) {
            b.strip->setColor(*c);
        }
        const bool strokeStrip = b.strip->objectName() == QStringLiteral("color-strip-stroke");
        const bool boxStrip = b.strip->objectName() == QStringLiteral("color-strip-box");
        // The stroke strip is disabled in box mode and the box strip is shown only then; the two
        // edit the same outline colour.
        b.strip->setEnabled(!locked && !(strokeStrip && box));
        b.strip->setVisible(!boxStrip || box);
    }
    _strokeBoxHint->setVisible(box);
    {
        const QSignalBlocker block(_boxSwitch);
        _boxSwitch->setChecked(box);
    }
    // The box switch works only in apply-to-all mode, where the hint beneath is hidden. In line
    // mode the hint explains that the box is a style setting.
    _boxSwitch->setEnabled(_styleMode && !locked);
    _boxLabel->setEnabled(_styleMode && !locked);
    _boxHint->setVisible(!_styleMode);

    // Font.
    _fontField->sync(shown.fontName);
    const FontRegistry& registry = _fonts->state().registry;
    // An empty registry, before any fonts are known, never marks a font absent.
    const bool absent = !registry.families.isEmpty() && !registry.has(shown.fontName);
    // A family the font configuration serves by its metric-compatible substitute
    // is drawn as intended: that is information, not a warning.
    const QString substitute = absent ? FontConfigWriter::substituteFor(shown.fontName) : QString();
    const bool substituted = !substitute.isEmpty() && registry.has(substitute);
    // At most one icon shows: an absent font with a registered substitute gets the info icon, one
    // without gets the warning, and a present font gets neither.
    _fontMissing->setVisible(absent && !substituted);
    _fontMissing->setToolTip(absent && !substituted ? t.fontMissingTooltip(shown.fontName) : QString());
    // The accessible name copies the tooltip, so it is empty whenever the icon is hidden.
    _fontMissing->setAccessibleName(_fontMissing->toolTip());
    _fontSubstituted->setVisible(substituted);
    _fontSubstituted->setToolTip(substituted ? t.fontSubstituteTooltip(shown.fontName, substitute) : QString());
    _fontSubstituted->setAccessibleName(_fontSubstituted->toolTip());

    _alignment->setAlignment(shown.alignment);
    const int margins[] = {shown.marginL, shown.marginR, shown.marginV};
    for (int i = 0; i < 3; ++i) {
        // Margins are shown as plain integers, the same text submitMargin parses back.
        _marginFields[i]->sync(QString::number(margins[i]));
    }

    // The transition section syncs last, from the same document and selection as the rest.
    _transitions->syncFrom(document, state.selectedIds);
}

void StyleEditorSheet::_set(LineProperty property, const LineValue& value)
{
    if (_view.locked()) {
        // The controls are disabled when locked, but a signal already on its way is still refused
        // here.
        return;
    }
    if (_styleMode) {
        // In apply-to-all mode the edited style changes, and with it every line that uses it;
        // otherwise only the selected lines get the value.
        _editor->setStyleProperty(*_view.edited, property, value);
    } else {
        _editor->setLinePropertyOfSelected(property, value);
    }
}

void StyleEditorSheet::applyPreset(const QString& id)
{
    const StylePreset* preset = StylePreset::byId(id);
    if (!preset || _view.locked()) {
        return;
    }
    if (_styleMode) {
        // In style mode the preset is applied to a copy of the edited style, and the result
        // replaces the style under the same name.
        _editor->updateStyle(_view.edited->name, preset->applyTo(*_view.edited));
    } else if (preset->box) {
        // A box preset cannot be applied to lines, so line mode only shows a message and changes
        // nothing.
        SnackBar::show(this, _l10n->backgroundBoxStyleOnly());
    } else {
        // The undo name carries the preset id, such as "line:preset:" plus the id.
        _editor->setLinePropertiesOfSelected(preset->values(), QStringLiteral("line:preset:") + id);
    }
}

void StyleEditorSheet::setStyleMode(bool on)
{
    // An unchanged mode returns early, so no rebuild runs.
    if (_styleMode == on) {
        return;
    }
    _styleMode = on;
    rebuild();
}

void StyleEditorSheet::setBox(bool on)
{
    if (!_styleMode || _view.locked()) {
        // When the change is not allowed, rebuild sets the switch back to the view's box state,
        // with signals blocked.
        rebuild();
        return;
    }
    AssStyle::Changes c;
    // On selects the opaque-box border style; off returns to the outlined border style.
    c.borderStyle = on ? BorderStyle::opaqueBox : BorderStyle::outline;
    _editor->updateStyle(_view.edited->name, _view.edited->copyWith(c));
}

void StyleEditorSheet::submitMargin(LineProperty property)
{
    // Any property other than marginL or marginR maps to index 2, the vertical margin.
    const int index = property == LineProperty::marginL ? 0 : property == LineProperty::marginR ? 1 : 2;
    const AssStyle& shown = *_view.shown;
    const int current = index == 0 ? shown.marginL : index == 1 ? shown.marginR : shown.marginV;
    bool ok = false;
    const int typed = _marginFields[index]->text().trimmed().toInt(&ok);
    // Text that does not parse keeps the current margin: "abc" writes the value already shown.
    const int value = ok ? typed : current;
    _set(property, value);
    // The field shows what now applies, also when the text was not a number.
    _marginFields[index]->setText(QString::number(index == 0       ? _view.shown->marginL
                                                      : index == 1 ? _view.shown->marginR
                                                                   : _view.shown->marginV));
}

void StyleEditorSheet::openFontPicker()
{
    if (_view.locked()) {
        return;
    }
    const QString current = _view.shown->fontName;
    // The QPointer turns the callback into a no-op once the sheet is gone. The family is compared
    // with the name captured when the picker opened.
    showFontPicker(this, _scope, current, [self = QPointer<StyleEditorSheet>(this), current](const QString& family) {
        // The lock is checked again because the selection may change while the picker is open.
        if (self && !family.isEmpty() && family != current && !self->_view.locked()) {
            self->_set(LineProperty::fontName, family);
        }
    });
}

void StyleEditorSheet::importFont()
{
    if (_view.locked()) {
        return;
    }
    const std::optional<QString> family = _fonts->importFont();
    // No family means nothing is set; a message is shown only when the fonts controller reports
    // refused files.
    if (!family || family->isEmpty()) {
        if (!_fonts->refusedImport().isEmpty()) {
            SnackBar::show(this, _l10n->unsupportedFiles(_fonts->refusedImport()));
        }
        return;
    }
    _set(LineProperty::fontName, *family);
    // The message tells an already imported family from a newly loaded one; the font is set in
    // both cases.
    SnackBar::show(this, _fonts->alreadyImported() ? _l10n->fontAlreadyImported(*family) : _l10n->fontLoaded(*family));
}

void StyleEditorSheet::openNewStyleDialog()
{
    if (_view.locked()) {
        return;
    }
    NewStyleDialog dialog(*_l10n, this);
    // The dialog is modal and returns here once it closes; a cancelled dialog changes nothing.
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // name is empty for a rejected text, and acceptableName turns that into no value, so an empty
    // name is never passed on.
    if (const auto name = NewStyleDialog::acceptableName(dialog.name())) {
        _editor->setStyleOfSelected(*name);
    }
}

} // namespace lirenna
