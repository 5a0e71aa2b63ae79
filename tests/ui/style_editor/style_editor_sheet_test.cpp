// The style sheet driven as a user drives it: real mouse drags, clicks and typing,
// checked against the document the controller holds.
#include "../../core/renderer/local_fonts.h"
#include "style_sheet_fixture.h"

#include "ass/line_overrides.h"
#include "common/snack_bar.h"
#include "features/style_editor/alignment_field.h"
#include "features/style_editor/new_style_dialog.h"
#include "features/style_editor/preset_tile.h"
#include "fonts/font_scan.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

using namespace lirenna;
using namespace lirenna::test;

namespace {

int countOf(const QString& text, const QString& needle)
{
    // Counts occurrences so a test can require exactly one tag of a kind in a line's text.
    return static_cast<int>(text.count(needle));
}

QString valueText(QWidget* root, const QString& slider)
{
    auto* label = root->findChild<QLineEdit*>(QStringLiteral("slider-") + slider + QStringLiteral("-value"));
    return label ? label->text() : QStringLiteral("<none>");
}

std::function<int(int)> toward(int target)
{
    // Builds a step function for dragSlider that gives +1 below the target, -1 above it and 0 on
    // it. For example, toward(30) moves a handle at 20 up and one at 40 down until it rests at 30.
    return [target](int v) { return v < target ? 1 : v > target ? -1 : 0; };
}

} // namespace

TEST_F(StyleSheetTest, LockedWithNothingSelected)
{
    loadLines({{0, 2000, QStringLiteral("One")}});
    editor().clearSelection();
    openSheet();
    // With no selection every control in the list is disabled, and the hint takes the place of the
    // selection badge.
    EXPECT_TRUE(find(QStringLiteral("style-locked-hint"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("style-selected-badge"))->isVisible());
    for (const QString& name :
         {QStringLiteral("preset-classic"), QStringLiteral("apply-to-all"), QStringLiteral("new-style"),
          QStringLiteral("format-bold"), QStringLiteral("slider-angle"), QStringLiteral("slider-fontSize"),
          QStringLiteral("swatch-text-3"), QStringLiteral("swatch-text-custom"), QStringLiteral("font-name-field"),
          QStringLiteral("font-import"), QStringLiteral("alignment-field"), QStringLiteral("margin-left"),
          QStringLiteral("apply-transition"), QStringLiteral("style-tab-text"), QStringLiteral("style-tab-stroke"),
          QStringLiteral("style-tab-shadow"), QStringLiteral("style-tab-background")}) {
        EXPECT_FALSE(find(name)->isEnabled()) << name.toStdString();
    }
    // Nothing the locked sheet is given reaches the document.
    const auto before = state().document;
    // A click on the disabled preset must leave the same document object in state.
    find<QAbstractButton>(QStringLiteral("preset-yellow"))->click();
    EXPECT_EQ(state().document, before);

    // Selecting the one loaded line unlocks the sheet, and the badge counts it.
    editor().selectAll();
    EXPECT_FALSE(find(QStringLiteral("style-locked-hint"))->isVisible());
    EXPECT_TRUE(find(QStringLiteral("slider-angle"))->isEnabled());
    EXPECT_EQ(find<QLabel>(QStringLiteral("style-selected-badge"))->text(), QStringLiteral("1 selected"));
}

TEST_F(StyleSheetTest, OutlineDragInLineModeIsOneStepOnTheSelectedLineOnly)
{
    const QStringList ids = loadLines({{0, 2000, QStringLiteral("One")}, {2000, 4000, QStringLiteral("Two")}});
    editor().select(ids[0]);
    openSheet();
    click(QStringLiteral("style-tab-stroke"));
    history().flush();
    // History depth is read after a flush so the drag's single step can be counted exactly.
    const int pastBefore = static_cast<int>(history().state().past.size());

    // Up to 5 and back to 3: many moves, one undo step, one tag.
    dragSlider(QStringLiteral("slider-outline"), [up = true](int v) mutable {
        // The handle climbs until it reaches 50, then heads back to 30 and stops. The many values
        // in between must still collapse into one undo step and one \bord tag.
        if (up && v >= 50) {
            up = false;
        }
        return up ? 1 : (v > 30 ? -1 : v < 30 ? 1 : 0);
    });
    history().flush();
    // Slider position 30 shows as 3.0 and becomes \bord3 on the first line only. The style keeps
    // its outline of 2.0.
    EXPECT_EQ(valueText(sheet.get(), QStringLiteral("outline")), QStringLiteral("3.0"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("{\\bord3}One"), QStringLiteral("Two")}));
    EXPECT_EQ(state().document->styles.value(QStringLiteral("Default"))->outline, 2.0);
    ASSERT_EQ(history().state().past.size(), pastBefore + 1);
    EXPECT_EQ(history().state().present.label, QStringLiteral("style:outline"));

    // Undo removes the override, and the field returns to the style's 2.0.
    editor().undo();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    EXPECT_EQ(valueText(sheet.get(), QStringLiteral("outline")), QStringLiteral("2.0"));
}

TEST_F(StyleSheetTest, OutlineDragInStyleModeChangesTheStyleAndEveryLine)
{
    const QStringList ids = loadLines({{0, 2000, QStringLiteral("One")}, {2000, 4000, QStringLiteral("Two")}});
    editor().select(ids[0]);
    openSheet();
    click(QStringLiteral("apply-to-all"));
    // apply-to-all switches the sheet into style mode, and the hint names the style being edited.
    EXPECT_TRUE(sheet->styleMode());
    EXPECT_EQ(find<QLabel>(QStringLiteral("apply-to-all-hint"))->text(),
              QStringLiteral("Edits the style \"Default\": every subtitle using it changes"));
    click(QStringLiteral("style-tab-stroke"));
    history().flush();
    const int pastBefore = static_cast<int>(history().state().past.size());
    // In style mode the same drag sets the style's outline to 3.0 and adds no tag to any line.
    dragSlider(QStringLiteral("slider-outline"), toward(30));
    history().flush();
    EXPECT_EQ(state().document->styles.value(QStringLiteral("Default"))->outline, 3.0);
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    ASSERT_EQ(history().state().past.size(), pastBefore + 1);
    EXPECT_EQ(history().state().present.label, QStringLiteral("style:outline"));
}

TEST_F(StyleSheetTest, RunsOfChangesLeaveOneTagPerProperty)
{
    const QStringList ids = loadLines({{0, 2000, QStringLiteral("One")}});
    editor().select(ids[0]);
    openSheet();
    // Each property is dragged twice, and bold, italic and the text swatch are each set as well.
    // The last value of each must replace the earlier tag rather than add a second one.
    dragSlider(QStringLiteral("slider-angle"), toward(180 - 45)); // -45
    dragSlider(QStringLiteral("slider-angle"), toward(0)); // to the end: -180
    dragSlider(QStringLiteral("slider-spacing"), toward(45)); // about 12.5
    dragSlider(QStringLiteral("slider-spacing"), toward(80)); // to the end: 30
    dragSlider(QStringLiteral("slider-scaleX"), toward(140)); // about 150
    dragSlider(QStringLiteral("slider-scaleX"), toward(290)); // to the end: 300
    click(QStringLiteral("format-bold"));
    click(QStringLiteral("format-italic"));
    click(QStringLiteral("swatch-text-4"));
    click(QStringLiteral("swatch-text-2"));
    const QString text = state().document->events.first()->text;
    EXPECT_EQ(countOf(text, QStringLiteral("\\frz")), 1) << text.toStdString();
    EXPECT_EQ(countOf(text, QStringLiteral("\\fsp")), 1) << text.toStdString();
    EXPECT_EQ(countOf(text, QStringLiteral("\\fscx")), 1) << text.toStdString();
    EXPECT_EQ(countOf(text, QStringLiteral("\\1c")), 1) << text.toStdString();
    EXPECT_EQ(countOf(text, QStringLiteral("\\b1")), 1) << text.toStdString();
    EXPECT_EQ(countOf(text, QStringLiteral("\\i1")), 1) << text.toStdString();
    // ASS writes colors in blue, green, red order, so &H00E0FF& is the RGB color FFE000.
    EXPECT_TRUE(text.contains(QStringLiteral("\\1c&H00E0FF&"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\\frz-180"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\\fsp30"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\\fscx300"))) << text.toStdString();
    // The angle field and the bold button reflect the line's final overrides.
    EXPECT_EQ(valueText(sheet.get(), QStringLiteral("angle")), QStringLiteral("-180.0"));
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("format-bold"))->isChecked());
}

TEST_F(StyleSheetTest, RotationShowsOneDecimalAndStaysInRange)
{
    struct Case {
        double angle;
        QString shown;
    };
    // Angles outside the range clamp to -180 or 180, and the field shows one decimal, so 12.26
    // shows as 12.3.
    const Case cases[] = {{-45, QStringLiteral("-45.0")},
                          {-250, QStringLiteral("-180.0")},
                          {400, QStringLiteral("180.0")},
                          {12.26, QStringLiteral("12.3")}};
    openSheet();
    for (const Case& c : cases) {
        // Each case loads a fresh document whose Default style carries the angle, then selects its
        // only line so the sheet refreshes.
        auto document = AssDocument::empty();
        AssStyle::Changes change;
        change.angle = c.angle;
        document->styles.insert(QStringLiteral("Default"),
                                document->styles.value(QStringLiteral("Default"))->copyWith(change));
        const QString id = newEventId();
        document->events.append(
            AssEvent::make(id, std::chrono::milliseconds(0), std::chrono::seconds(2), QStringLiteral("x")));
        editor().loadDocument(document);
        editor().select(id);
        EXPECT_EQ(valueText(sheet.get(), QStringLiteral("angle")), c.shown) << c.angle;
    }
}

TEST_F(StyleSheetTest, ColorOverrideShowsInLineModeOnlyAndSwatchesKeepAlpha)
{
    auto document = AssDocument::empty();
    AssStyle::Changes change;
    change.primaryColour = Color(0x80FFFFFF); // half transparent white
    document->styles.insert(QStringLiteral("Default"),
                            document->styles.value(QStringLiteral("Default"))->copyWith(change));
    const QString id = newEventId();
    // The line overrides the primary color with \1c&H0000FF&, which in blue-green-red order is
    // red. Its alpha still comes from the style.
    document->events.append(AssEvent::make(id, std::chrono::milliseconds(0), std::chrono::seconds(2),
                                           QStringLiteral("{\\1c&H0000FF&}Red")));
    editor().loadDocument(document);
    editor().select(id);
    openSheet();
    auto* human = find<QLabel>(QStringLiteral("color-text-human"));
    // The style's alpha 0x80 reads as 50% opaque. The tooltip gives the ASS form, where alpha is
    // inverted (0xFF - 0x80 = 0x7F), followed by blue, green, red.
    EXPECT_EQ(human->text(), QStringLiteral("#FF0000 · 50% opaque"));
    EXPECT_EQ(human->toolTip(), QStringLiteral("ASS: &H7F0000FF"));

    click(QStringLiteral("apply-to-all"));
    // In style mode the label shows the style's own white and ignores the line's override.
    EXPECT_EQ(human->text(), QStringLiteral("#FFFFFF · 50% opaque"));
    click(QStringLiteral("swatch-text-4")); // 0xFFE53935, alpha of the shown color kept
    // The swatch brings its color but not its alpha, so 0xFFE53935 is stored as 0x80E53935.
    EXPECT_EQ(state().document->styles.value(QStringLiteral("Default"))->primaryColour, Color(0x80E53935));
}

TEST_F(StyleSheetTest, PresetPerLineAndOnTheStyle)
{
    const QStringList ids = loadLines({{0, 2000, QStringLiteral("One")}, {2000, 4000, QStringLiteral("Two")}});
    editor().select(ids[1]);
    openSheet();
    const AssStylePtr style = state().document->styles.value(QStringLiteral("Default"));

    // Line mode: the selected line gets the look as overrides; the style stays.
    click(QStringLiteral("preset-yellow"));
    // Yellow goes onto the second line as overrides. The style pointer and the first line stay
    // untouched, while the second line's effective style gets the preset's color, outline and
    // bold.
    EXPECT_EQ(state().document->styles.value(QStringLiteral("Default")), style);
    EXPECT_EQ(texts()[0], QStringLiteral("One"));
    const AssStylePtr effective = LineOverrides::effective(*state().document->events[1], *style);
    EXPECT_EQ(effective->primaryColour, Color(0xFFFFE000));
    EXPECT_EQ(effective->outline, 3.0);
    EXPECT_NE(effective->bold, 0);
    EXPECT_EQ(history().state().present.label, QStringLiteral("line:preset:yellow"));
    // An opaque color shows without an opacity note.
    EXPECT_EQ(find<QLabel>(QStringLiteral("color-text-human"))->text(), QStringLiteral("#FFE000"));

    // A box preset is refused per line, with the reason.
    const auto before = state().document;
    // darkBox changes the border style, which only the style holds. In line mode it is refused
    // with a snack bar, and the document pointer stays the same.
    click(QStringLiteral("preset-darkBox"));
    EXPECT_EQ(state().document, before);
    ASSERT_NE(SnackBar::current(sheet.get()), nullptr);
    EXPECT_EQ(SnackBar::current(sheet.get())->text(),
              QStringLiteral("The box is part of the style: turn on “Apply to all subtitles” to change it."));

    // Style mode: the style itself takes the look, the lines' text stays.
    click(QStringLiteral("apply-to-all"));
    // In style mode the preset sets an opaque box with outline color 0xB3000000. The stroke
    // swatches then turn off with a hint, and the background tab shows a box padding of 8.0.
    click(QStringLiteral("preset-darkBox"));
    const AssStyle& boxed = *state().document->styles.value(QStringLiteral("Default"));
    EXPECT_EQ(boxed.borderStyle, BorderStyle::opaqueBox);
    EXPECT_EQ(boxed.outlineColour, Color(0xB3000000));
    EXPECT_EQ(texts()[0], QStringLiteral("One"));
    EXPECT_FALSE(find(QStringLiteral("stroke-box-hint"))->isHidden());
    EXPECT_FALSE(find(QStringLiteral("swatch-stroke-0"))->isEnabled());
    click(QStringLiteral("style-tab-background"));
    EXPECT_TRUE(find(QStringLiteral("slider-boxPadding"))->isVisible());
    EXPECT_EQ(valueText(sheet.get(), QStringLiteral("boxPadding")), QStringLiteral("8.0"));
    auto* boxSwitch = find<QAbstractButton>(QStringLiteral("background-box"));
    EXPECT_TRUE(boxSwitch->isChecked());
    // Switching the box off returns the style to the outline border.
    boxSwitch->toggle();
    EXPECT_EQ(state().document->styles.value(QStringLiteral("Default"))->borderStyle, BorderStyle::outline);

    // Back in line mode the box switch cannot be used and says why.
    click(QStringLiteral("apply-to-all"));
    // Back in line mode the switch is disabled, and its hint is shown.
    EXPECT_FALSE(boxSwitch->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("background-box-hint"))->isVisible());
}

TEST_F(StyleSheetTest, TypedFieldsSurviveChangesAndMarginsApplyOnEnterOrLeaving)
{
    const QStringList ids = loadLines({{0, 2000, QStringLiteral("One")}, {2000, 4000, QStringLiteral("Two")}});
    editor().select(ids[0]);
    openSheet();
    auto* left = find<QLineEdit>(QStringLiteral("margin-left"));
    auto* right = find<QLineEdit>(QStringLiteral("margin-right"));
    EXPECT_EQ(left->text(), QStringLiteral("20"));

    // The field keeps focus while typing, which is what keeps outside changes from replacing the
    // typed "33".
    typeInto(left, QStringLiteral("33"));
    ASSERT_TRUE(left->hasFocus());
    // Another part of the document changes while the user types.
    editor().setLinePropertyOfSelected(LineProperty::marginL, 44);
    editor().updateEvent(ids[1], state().document->events[1]->copyWith({.text = QStringLiteral("Changed")}));
    // Changes to the selected line's margin and to another line arrive while typing. Neither
    // replaces the typed text, and the right field keeps showing 20.
    EXPECT_EQ(left->text(), QStringLiteral("33"));
    EXPECT_EQ(right->text(), QStringLiteral("20"));

    // Only Enter applies.
    QTest::keyClick(left, Qt::Key_Return);
    // Enter applies the typed 33, not the 44 set meanwhile, and only to the selected line.
    EXPECT_EQ(state().document->events.first()->marginL, 33);
    EXPECT_EQ(state().document->events[1]->marginL, 0);

    // Text that is not a whole number applies the shown margin: nothing changes.
    const auto applied = state().document;
    // Unparseable text commits nothing, and the field shows the applied 33 again. A negative
    // number must not produce a negative margin.
    typeInto(left, QStringLiteral("abc"));
    QTest::keyClick(left, Qt::Key_Return);
    EXPECT_EQ(state().document, applied);
    EXPECT_EQ(left->text(), QStringLiteral("33"));
    typeInto(left, QStringLiteral("-5"));
    QTest::keyClick(left, Qt::Key_Return);
    EXPECT_GE(state().document->events.first()->marginL, 0);

    // A margin typed and left for another field applies as well, once.
    history().flush();
    // Typing 27 and moving focus to another field must commit it as exactly one history step.
    const int depth = int(history().state().past.size());
    typeInto(right, QStringLiteral("27"));
    left->setFocus(Qt::MouseFocusReason);
    history().flush();
    EXPECT_EQ(state().document->events.first()->marginR, 27);
    EXPECT_EQ(right->text(), QStringLiteral("27"));
    EXPECT_EQ(int(history().state().past.size()), depth + 1);
    // Passing through a field without typing changes nothing.
    const auto passed = state().document;
    // Focus passing through the fields without typing must not commit anything.
    right->setFocus(Qt::MouseFocusReason);
    left->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(state().document, passed);

    // Leaving the field lets it follow the document again.
    right->setFocus();
    // With no margin field focused, selecting the second line refreshes the left field to 20.
    editor().select(ids[1]);
    EXPECT_EQ(left->text(), QStringLiteral("20"));
}

// A family the font configuration serves by its metric-compatible substitute is
// information; a family nothing serves is the warning.
TEST_F(StyleSheetTest, AFontServedByItsSubstituteIsInformationNotAWarning)
{
    // The sheet gets a fonts controller over the bundled fonts, with its own fontconfig and cache
    // files. The test waits up to 60 seconds for the scan to finish.
    useBundledLibrary();
    const FontPaths paths{bundledFontsDir(), file(QStringLiteral("imported")), file(QStringLiteral("fontconfig")),
                          file(QStringLiteral("fc-cache"))};
    auto fonts = std::make_shared<FontsController>(
        std::make_shared<FontLibrary>(std::make_shared<FontBoxStore>(), paths), scanFontsInWorker);
    session->scope.overrideWith<std::shared_ptr<FontsController>>(fontsProvider, [fonts](Ref&) { return fonts; });
    fonts->refresh();
    ASSERT_TRUE(waitUntil([&] { return fonts->state().registry.complete; }, std::chrono::seconds(60)));
    // Arial must be absent from the registry, so that the substitute path is the one tested.
    ASSERT_FALSE(fonts->state().registry.has(QStringLiteral("Arial")));
    const QStringList ids = loadLines({{0, 2000, QStringLiteral("One")}});
    editor().select(ids[0]);
    openSheet();
    auto* warning = find<QLabel>(QStringLiteral("font-missing"));
    auto* info = find<QLabel>(QStringLiteral("font-substituted"));
    // The Default style asks for Arial, so only the information label shows, and it names Arimo.
    EXPECT_EQ(state().document->styles.value(QStringLiteral("Default"))->fontName, QStringLiteral("Arial"));
    EXPECT_FALSE(warning->isVisible());
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->toolTip(), QStringLiteral("Arial is shown with Arimo, which has the same letter widths"));

    // A family with no substitute switches to the warning, which names the face used instead.
    editor().setLinePropertyOfSelected(LineProperty::fontName, QStringLiteral("No Such Family"));
    EXPECT_TRUE(warning->isVisible());
    EXPECT_FALSE(info->isVisible());
    EXPECT_EQ(warning->toolTip(), QStringLiteral("No Such Family is not available; Arimo is used"));
}

TEST_F(StyleSheetTest, MissingStyleEditsTheFirstStyleAndListShowsNothing)
{
    // The document holds only the style Main, while the line names the style Gone.
    auto document = std::make_shared<AssDocument>();
    auto main = std::make_shared<AssStyle>();
    main->name = QStringLiteral("Main");
    main->fontSize = 60;
    document->styles.insert(main->name, main);
    const QString id = newEventId();
    document->events.append(AssEvent::make(id, std::chrono::milliseconds(0), std::chrono::seconds(2),
                                           QStringLiteral("x"), QStringLiteral("Gone")));
    editor().loadDocument(document);
    editor().select(id);
    openSheet();
    // The sheet falls back to the first style, and the list has no current entry and no
    // placeholder for the missing name.
    EXPECT_EQ(sheet->view().edited->name, QStringLiteral("Main"));
    auto* list = sheet->findChild<QComboBox*>(QStringLiteral("style-1-Gone"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_TRUE(list->placeholderText().isEmpty());
    EXPECT_EQ(valueText(sheet.get(), QStringLiteral("fontSize")), QStringLiteral("60.0"));

    // Choosing a style from the list assigns it.
    list->activated(0);
    // Activating index 0 assigns Main. The list's object name carries the style name, so
    // afterwards the list is found under style-1-Main.
    EXPECT_EQ(state().document->events.first()->style, QStringLiteral("Main"));
    EXPECT_NE(sheet->findChild<QComboBox*>(QStringLiteral("style-1-Main")), nullptr);
}

TEST_F(StyleSheetTest, WithNothingSelectedTheListShowsTheStyleANewLineGets)
{
    loadLines({{0, 2000, QStringLiteral("One")}});
    editor().clearSelection();
    openSheet();
    // With nothing selected, the list's object name holds no style name, and it shows the style a
    // new subtitle would receive.
    auto* list = find<QComboBox>(QStringLiteral("style-1-"));
    ASSERT_NE(list, nullptr);
    // A subtitle is added to learn that style's name. The selection is cleared again so the list
    // returns to the no-selection case.
    editor().addSubtitle();
    const QString added = state().document->events.last()->style;
    editor().clearSelection();
    EXPECT_EQ(list->currentText(), added);

    // A document without that style: the name still shows, as the list's placeholder.
    auto document = std::make_shared<AssDocument>();
    auto main = std::make_shared<AssStyle>();
    main->name = QStringLiteral("Main");
    document->styles.insert(main->name, main);
    editor().loadDocument(document);
    list = find<QComboBox>(QStringLiteral("style-1-"));
    ASSERT_NE(list, nullptr);
    // No entry is current because Main is the only style left.
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(list->placeholderText(), added);
}

TEST_F(StyleSheetTest, PresetNamesShowWholeAndTheRowScrollsWithoutABar)
{
    // German names are used, and the sheet is opened only 300 wide.
    useLocale(QStringLiteral("de"));
    loadLines({{0, 2000, QStringLiteral("One")}});
    editor().selectAll();
    openSheet(300, 900);
    QCoreApplication::processEvents();
    const QList<PresetTile*> tiles = sheet->findChildren<PresetTile*>();
    ASSERT_FALSE(tiles.isEmpty());
    for (PresetTile* tile : tiles) {
        // Each tile is at least as wide as its text, so no name is cut.
        EXPECT_LE(tile->fontMetrics().horizontalAdvance(tile->text()), tile->width()) << tile->text().toStdString();
    }
    auto* row = find<QScrollArea>(QStringLiteral("presets-strip"));
    ASSERT_NE(row, nullptr);
    // The bar stays hidden, while its maximum above zero shows the row still has content to scroll
    // to.
    EXPECT_FALSE(row->horizontalScrollBar()->isVisible());
    ASSERT_GT(row->horizontalScrollBar()->maximum(), 0);
    // The keyboard reaches the last chip, and the row scrolls to show it.
    PresetTile* last = tiles.last();
    // Tabbing from the second-to-last tile to the last must scroll the row so the last tile lies
    // wholly inside the viewport.
    tiles[tiles.size() - 2]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tiles[tiles.size() - 2], Qt::Key_Tab);
    ASSERT_TRUE(last->hasFocus());
    const QRect shown(last->mapTo(row->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(row->viewport()->rect().contains(shown)) << shown.x() << " in " << row->viewport()->width();
}

TEST_F(StyleSheetTest, AlignmentPopupAppliesAndCloses)
{
    const QStringList ids = loadLines({{0, 2000, QStringLiteral("One")}});
    editor().select(ids[0]);
    openSheet();
    auto* field = find<AlignmentField>(QStringLiteral("alignment-field"));
    click(QStringLiteral("alignment-field"));
    ASSERT_TRUE(field->isPopupOpen());
    // A screen reader hears the pop-up's name and which cell is the current one.
    const auto checkedCells = [&] {
        QStringList checked;
        for (int a = 1; a <= 9; ++a) {
            auto* cell = field->popup()->findChild<QAbstractButton*>(QStringLiteral("align-%1").arg(a));
            if (QAccessible::queryAccessibleInterface(cell)->state().checked) {
                checked << cell->accessibleName();
            }
        }
        return checked;
    };
    EXPECT_EQ(QAccessible::queryAccessibleInterface(field->popup())->text(QAccessible::Name),
              QStringLiteral("Alignment"));
    // A plain line uses alignment 2, so cell 2 starts checked.
    EXPECT_EQ(checkedCells(), QStringList{QStringLiteral("2")});
    auto* seven = field->popup()->findChild<QAbstractButton*>(QStringLiteral("align-7"));
    ASSERT_NE(seven, nullptr);
    // Clicking cell 7 closes the popup, writes \an7 on the line and moves the checked state to
    // that cell.
    QTest::mouseClick(seven, Qt::LeftButton);
    EXPECT_FALSE(field->isPopupOpen());
    EXPECT_EQ(texts().first(), QStringLiteral("{\\an7}One"));
    EXPECT_EQ(field->alignment(), 7);
    EXPECT_EQ(checkedCells(), QStringList{QStringLiteral("7")});
}

TEST_F(StyleSheetTest, NewStyleNamesAreTrimmedAndNeverHoldACommaFromAnyCaller)
{
    const QStringList ids = loadLines({{0, 2000, QStringLiteral("One")}});
    editor().select(ids[0]);

    NewStyleDialog dialog(*session->scope.read(appLocalizationsProvider));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("new-style-name"));
    auto* add = dialog.findChild<QPushButton*>(QStringLiteral("new-style-add"));
    auto* reason = dialog.findChild<QLabel*>(QStringLiteral("new-style-reason"));
    ASSERT_TRUE(name && add && reason);
    // The suggested name is Style_ followed by one to three digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Style_\\d{1,3}$")).match(name->text()).hasMatch())
        << name->text().toStdString();
    EXPECT_TRUE(add->isEnabled());
    // A comma disables Add and shows the reason. A name of only spaces is refused too, and an
    // accepted name has its surrounding spaces trimmed.
    name->setText(QStringLiteral("Songs, loud"));
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(reason->isHidden());
    EXPECT_EQ(reason->text(), QStringLiteral("A style name cannot contain a comma"));
    name->setText(QStringLiteral("   "));
    EXPECT_FALSE(add->isEnabled());
    name->setText(QStringLiteral("  Songs  "));
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(dialog.name(), QStringLiteral("Songs"));

    // The command itself refuses a comma and trims, whoever calls it.
    const auto before = state().document;
    // The editor command keeps the same rules. A comma or a blank name leaves the document pointer
    // unchanged, and a padded name is trimmed before the style is created and assigned.
    editor().setStyleOfSelected(QStringLiteral("A,B"));
    editor().setStyleOfSelected(QStringLiteral("  "));
    EXPECT_EQ(state().document, before);
    editor().setStyleOfSelected(QStringLiteral("  Songs "));
    EXPECT_TRUE(state().document->styles.contains(QStringLiteral("Songs")));
    EXPECT_EQ(state().document->events.first()->style, QStringLiteral("Songs"));
}

TEST_F(StyleSheetTest, WheelOverASliderScrollsTheSheetUnlessTheSliderHasTheKeyboard)
{
    openSheet(420, 300);
    auto document = AssDocument::empty();
    const QString id = newEventId();
    document->events.append(
        AssEvent::make(id, std::chrono::milliseconds(0), std::chrono::seconds(2), QStringLiteral("x")));
    editor().loadDocument(document);
    editor().select(id);
    auto* slider = find<QSlider>(QStringLiteral("slider-angle"));
    ASSERT_NE(slider, nullptr);
    // An ignored wheel event goes on to the parents, the sheet's scroll area among them (the toolkit
    // passes on only the window system's own events, so the scrolling itself is not seen here).
    auto wheel = [&] {
        // Sends one notch of downward wheel at the slider's center and reports whether the slider
        // accepted it.
        const QPointF at = slider->rect().center();
        QWheelEvent e(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &e);
        return e.isAccepted();
    };
    const int before = slider->value();
    const auto text = state().document->events.first()->text;
    // Without keyboard focus the slider ignores the wheel, so its value and the line's text stay
    // as they were.
    EXPECT_FALSE(wheel());
    EXPECT_EQ(slider->value(), before);
    EXPECT_EQ(state().document->events.first()->text, text);

    // With focus the slider takes the wheel itself, and its value moves.
    slider->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(slider->hasFocus());
    EXPECT_TRUE(wheel());
    EXPECT_NE(slider->value(), before);
}
