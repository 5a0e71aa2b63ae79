// The transition section: what it shows for the selected lines and what one press
// of its button writes to all of them.
#include "style_sheet_fixture.h"

#include "ass/transition_engine.h"
#include "features/style_editor/transition_section.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>

using namespace lirenna;
using namespace lirenna::test;

// Helpers for the sheet that the fixture opens. The section's lists carry their state in their
// object names, as "transition-in/fade" or "transition-out/mixed", so the tests find a list by its
// prefix and check a state by looking up the full name.
class TransitionSectionTest : public StyleSheetTest {
protected:
    // Returns the first list whose object name starts with the prefix, whatever preset it shows
    // now. If there is none, it records a non-fatal failure and returns nullptr, so the test goes
    // on.
    QComboBox* combo(const QString& prefix)
    {
        const auto combos = sheet->findChildren<QComboBox*>();
        for (QComboBox* c : combos) {
            if (c->objectName().startsWith(prefix)) {
                return c;
            }
        }
        ADD_FAILURE() << "no combo " << prefix.toStdString();
        return nullptr;
    }
    // Chooses an entry as the user does: by its marker name.
    void choose(QComboBox* c, const QString& marker)
    {
        // Each entry carries its marker name in Qt::UserRole + 2. findData gives -1 when no entry
        // has it, and the assertion then leaves only this helper.
        const int index = c->findData(marker, Qt::UserRole + 2);
        ASSERT_GE(index, 0) << marker.toStdString();
        c->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so the signal is emitted here for the section to react to.
        Q_EMIT c->activated(index);
    }
    QString shown(const QString& slider)
    {
        // The value, or what an empty field says in its place.
        auto* field = find<QLineEdit>(QStringLiteral("slider-transition-") + slider + QStringLiteral("-value"));
        // When the selected lines disagree, the field is left empty and its placeholder says so,
        // for example "Mixed".
        return field->text().isEmpty() ? field->placeholderText() : field->text();
    }
    // Reads the spec back from the line's text in the document, so the checks see what was written
    // and not what the section shows.
    TransitionSpec specAt(int i) { return TransitionEngine::specOf(state().document->events[i]->text); }
};

TEST_F(TransitionSectionTest, MixedDurationsAreKeptPerLineWhenApplied)
{
    const QStringList ids = loadLines(
        {{0, 3000, QStringLiteral("One")}, {3000, 6000, QStringLiteral("Two")}, {6000, 9000, QStringLiteral("Three")}});
    editor().selectAll();
    editor().setTransitionOfSelected(300, TransitionPreset::fade, std::nullopt, std::nullopt);
    editor().clearSelection();
    editor().select(ids[1]);
    editor().setTransitionOfSelected(500, TransitionPreset::fade, std::nullopt, std::nullopt);
    editor().clearSelection();
    editor().select(ids[0]);
    editor().addToSelection(ids[1]);
    openSheet();

    EXPECT_NE(sheet->findChild<QComboBox*>(QStringLiteral("transition-in/fade")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("in")), QStringLiteral("Mixed"));
    EXPECT_EQ(shown(QStringLiteral("out")), QStringLiteral("400"));

    choose(combo(QStringLiteral("transition-out/")), QStringLiteral("transition-out-item-wipe"));
    click(QStringLiteral("apply-transition"));
    EXPECT_EQ(specAt(0), (TransitionSpec{TransitionPreset::fade, 300, TransitionPreset::wipe, 400}));
    EXPECT_EQ(specAt(1), (TransitionSpec{TransitionPreset::fade, 500, TransitionPreset::wipe, 400}));
    EXPECT_EQ(specAt(2), (TransitionSpec{TransitionPreset::fade, 300, TransitionPreset::none, 400}));
    // The press writes both lines as one history step labelled "transition", so a single undo
    // takes both exits back to none.
    EXPECT_EQ(history().state().present.label, QStringLiteral("transition"));
    // One press, one undo step for all the lines.
    editor().undo();
    EXPECT_EQ(specAt(0).outPreset, TransitionPreset::none);
    EXPECT_EQ(specAt(1).outPreset, TransitionPreset::none);
}

// Fresh lines show no entrance and a 400 ms duration.
TEST_F(TransitionSectionTest, DurationSliderStepsAndApplyToAllSelected)
{
    const QStringList ids = loadLines({{0, 3000, QStringLiteral("One")}, {3000, 6000, QStringLiteral("Two")}});
    editor().selectAll();
    openSheet();
    EXPECT_NE(sheet->findChild<QComboBox*>(QStringLiteral("transition-in/none")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("in")), QStringLiteral("400"));
    choose(combo(QStringLiteral("transition-in/")), QStringLiteral("transition-in-item-zoom"));
    // The step function moves the slider up while it is below 7 and down while it is above, so the
    // drag rests at step 7, which the field shows as 700.
    dragSlider(QStringLiteral("slider-transition-in"), [](int v) { return v < 7 ? 1 : v > 7 ? -1 : 0; });
    EXPECT_EQ(shown(QStringLiteral("in")), QStringLiteral("700"));
    // Nothing is written before the button.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    click(QStringLiteral("apply-transition"));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(specAt(i), (TransitionSpec{TransitionPreset::zoom, 700, TransitionPreset::none, 400})) << i;
    }
}

// A typed value is kept as typed (250) while the slider moves to its nearest step. A value past
// the range is clamped to 2000, and text that is not a number brings back the last value. None of
// this reaches the lines before the button.
TEST_F(TransitionSectionTest, TypedDurationsClampToTheSliderRangeAndWaitForTheButton)
{
    loadLines({{0, 3000, QStringLiteral("One")}, {3000, 6000, QStringLiteral("Two")}});
    editor().selectAll();
    openSheet();
    choose(combo(QStringLiteral("transition-in/")), QStringLiteral("transition-in-item-fade"));
    choose(combo(QStringLiteral("transition-out/")), QStringLiteral("transition-out-item-fade"));
    auto* in = find<QLineEdit>(QStringLiteral("slider-transition-in-value"));
    auto* out = find<QLineEdit>(QStringLiteral("slider-transition-out-value"));
    typeInto(in, QStringLiteral("250"));
    QTest::keyClick(in, Qt::Key_Return);
    EXPECT_EQ(find<QSlider>(QStringLiteral("slider-transition-in"))->value(), 3); // the nearest step
    typeInto(out, QStringLiteral("99999"));
    in->setFocus(Qt::MouseFocusReason); // leaving the field takes the value too
    EXPECT_EQ(shown(QStringLiteral("out")), QStringLiteral("2000"));
    typeInto(in, QStringLiteral("soon"));
    QTest::keyClick(in, Qt::Key_Return);
    EXPECT_EQ(shown(QStringLiteral("in")), QStringLiteral("250"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    click(QStringLiteral("apply-transition"));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(specAt(i), (TransitionSpec{TransitionPreset::fade, 250, TransitionPreset::fade, 2000})) << i;
    }
}

// Choosing a slide exit first raises no note. The later slide entrance turns that exit into a fade
// and shows the note.
TEST_F(TransitionSectionTest, SlideExitAfterSlideEntryTurnsToFadeWithNote)
{
    const QStringList ids = loadLines({{0, 3000, QStringLiteral("One")}});
    editor().select(ids[0]);
    openSheet();
    auto* note = find(QStringLiteral("transition-forced-fade"));
    choose(combo(QStringLiteral("transition-out/")), QStringLiteral("transition-out-item-slide-left"));
    EXPECT_FALSE(note->isVisible());
    choose(combo(QStringLiteral("transition-in/")), QStringLiteral("transition-in-item-slide-up"));
    EXPECT_TRUE(note->isVisible());
    EXPECT_NE(sheet->findChild<QComboBox*>(QStringLiteral("transition-out/fade")), nullptr);
    click(QStringLiteral("apply-transition"));
    EXPECT_EQ(specAt(0), (TransitionSpec{TransitionPreset::slideUp, 400, TransitionPreset::fade, 400}));
    // Applying re-synchronises from the line: the note goes.
    EXPECT_FALSE(note->isVisible());
}

TEST_F(TransitionSectionTest, OwnPositionDisablesSlides)
{
    const QStringList ids =
        loadLines({{0, 3000, QStringLiteral("{\\pos(100,200)}Here")}, {3000, 6000, QStringLiteral("Two")}});
    editor().selectAll();
    openSheet();
    auto* in = combo(QStringLiteral("transition-in/"));
    auto* model = qobject_cast<QStandardItemModel*>(in->model());
    ASSERT_NE(model, nullptr);
    int disabled = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStandardItem* item = model->item(row);
        const bool slide = item->data(Qt::UserRole + 2).toString().contains(QStringLiteral("slide-"));
        EXPECT_EQ(item->isEnabled(), !slide) << item->text().toStdString();
        if (slide) {
            ++disabled;
            EXPECT_EQ(item->toolTip(),
                      QStringLiteral("This line sets its own position (\\pos or \\move), so it cannot slide."));
        }
    }
    EXPECT_EQ(disabled, 4);
    // Even a forced choice of a slide does not take.
    const int slide = in->findData(QStringLiteral("transition-in-item-slide-up"), Qt::UserRole + 2);
    // Emitting activated directly reaches the section even though the item is disabled. The fields
    // must still keep the entrance at none.
    Q_EMIT in->activated(slide);
    EXPECT_EQ(sheet->findChild<TransitionSection*>()->fields().inPreset, TransitionPreset::none);

    // The model fetched before this selection is read again, so the test expects the items to be
    // re-enabled in place once no selected line sets a position.
    editor().select(ids[1]);
    EXPECT_TRUE(model->item(slide)->isEnabled());
}

// A choice that has not been applied survives a playhead move and an edit of another line, but not
// a new selection. The new selection shows that line's own none/400.
TEST_F(TransitionSectionTest, ChangingTheSelectionDropsAnUnappliedChoice)
{
    const QStringList ids = loadLines({{0, 3000, QStringLiteral("One")}, {3000, 6000, QStringLiteral("Two")}});
    editor().select(ids[0]);
    openSheet();
    choose(combo(QStringLiteral("transition-in/")), QStringLiteral("transition-in-item-blur"));
    // A change elsewhere keeps the choice.
    editor().setPlayhead(std::chrono::seconds(1));
    editor().updateEvent(ids[1], state().document->events[1]->copyWith({.text = QStringLiteral("Other")}));
    EXPECT_NE(sheet->findChild<QComboBox*>(QStringLiteral("transition-in/blur")), nullptr);
    // Another selection drops it.
    editor().select(ids[1]);
    EXPECT_NE(sheet->findChild<QComboBox*>(QStringLiteral("transition-in/none")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("in")), QStringLiteral("400"));
}

// What a screen reader is told: a list that shows no entry, as the lines differ,
// says "Mixed"; a slide that cannot be chosen says why.
TEST_F(TransitionSectionTest, ScreenReadersHearMixedAndWhyASlideIsDisabled)
{
    // The lines differ in entrance (none against fade), so the list shows no entry and is named
    // "transition-in/mixed". The screen reader hears its label as the name and "Mixed" as the
    // description.
    const QStringList ids =
        loadLines({{0, 3000, QStringLiteral("{\\pos(100,200)}Here")}, {3000, 6000, QStringLiteral("Two")}});
    editor().select(ids[1]);
    editor().setTransitionOfSelected(400, TransitionPreset::fade, std::nullopt, std::nullopt);
    editor().selectAll();
    openSheet();
    auto* in = combo(QStringLiteral("transition-in/"));
    ASSERT_EQ(in->objectName(), QStringLiteral("transition-in/mixed"));
    QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(in);
    EXPECT_EQ(entry->text(QAccessible::Name), QStringLiteral("Entrance"));
    EXPECT_EQ(entry->text(QAccessible::Description), QStringLiteral("Mixed"));

    // The rows of the popup view are checked through its table interface. Only the slide rows
    // describe the position reason, and there must be four of them.
    QAccessibleTableInterface* list = QAccessible::queryAccessibleInterface(in->view())->tableInterface();
    ASSERT_NE(list, nullptr);
    int disabled = 0;
    for (int row = 0; row < in->count(); ++row) {
        const bool slide = in->itemData(row, Qt::UserRole + 2).toString().contains(QStringLiteral("slide-"));
        const QString said = list->cellAt(row, 0)->text(QAccessible::Description);
        EXPECT_EQ(said == QStringLiteral("This line sets its own position (\\pos or \\move), so it cannot slide."),
                  slide)
            << row;
        disabled += slide ? 1 : 0;
    }
    EXPECT_EQ(disabled, 4);

    // One entry for all the selected lines: it is the value, and "Mixed" is not said.
    editor().select(ids[1]);
    in = combo(QStringLiteral("transition-in/"));
    // The list is fetched again, since its object name follows the state. With one line selected,
    // the entry is the accessible value and the description is empty.
    EXPECT_EQ(in->objectName(), QStringLiteral("transition-in/fade"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(in)->text(QAccessible::Value), QStringLiteral("Fade"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(in)->text(QAccessible::Description), QString());
}
