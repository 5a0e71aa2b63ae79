#include "../editor_screen/screen_fixture.h"

#include "common/theme.h"
#include "features/locale/ui_locale.h"
#include "features/subtitle_list/subtitle_list_model.h"
#include "features/subtitle_list/subtitle_list_panel.h"
#include "features/subtitle_list/subtitle_list_view.h"
#include "reading/reading_controller.h"
#include "storage/preferences.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace lirenna::test {

class ListTest : public ScreenTest {
protected:
    SubtitleListPanel* list() { return find<SubtitleListPanel>(QStringLiteral("subtitle-list")); }
    SubtitleListView* view() { return list()->view(); }
    QPoint rowPoint(int row, QPoint inside = QPoint(60, 0))
    {
        const QRect r = view()->visualRect(list()->model()->index(row, 0));
        return QPoint(r.left() + inside.x(), inside.y() ? r.top() + inside.y() : r.center().y());
    }
    void settle()
    {
        view()->doItemsLayout();
        QCoreApplication::processEvents();
    }
};

TEST_F(ListTest, EmptyStateButtonAddsTheFirstLine)
{
    show();
    editor().selectAll();
    editor().deleteSelected();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view()->isVisible());
    if (const char* dir = std::getenv("LIRENNA_SHOT_DIR")) {
        window->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("list-emptied.png")));
    }
    auto* stack = list()->findChild<QStackedWidget*>();
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("subtitle-list-empty"));
    find<QPushButton>(QStringLiteral("subtitle-list-empty-add"))->click();
    EXPECT_EQ(state().document->events.size(), 1);
    EXPECT_EQ(stack->currentWidget(), view());
    EXPECT_EQ(list()->model()->rowCount(), 1);
}

TEST_F(ListTest, RowsShowPlainTextOrEmptyAndToggleOnTap)
{
    const QStringList ids =
        loadLines({{0, 1000, "{\\b1}Bold{\\b0} words"}, {1000, 2000, "{\\an8}"}, {2000, 3000, "three"}});
    show();
    settle();
    auto* model = list()->model();
    EXPECT_EQ(model->index(0).data().toString(), QStringLiteral("Bold words"));
    EXPECT_EQ(model->index(1).data().toString(), QStringLiteral("(empty)"));
    EXPECT_EQ(model->index(0).data(SubtitleListModel::IdRole).toString(), ids[0]);
    EXPECT_EQ(model->index(2).data(SubtitleListModel::TimesRole).toString(),
              QStringLiteral("0:00:02.00 → 0:00:03.00 • Default"));

    auto* del = find<QToolButton>(QStringLiteral("subtitle-list-delete"));
    EXPECT_FALSE(del->isEnabled());
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowPoint(0));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowPoint(2));
    EXPECT_EQ(state().selectedIds, (QStringList{ids[0], ids[2]}));
    EXPECT_TRUE(del->isEnabled());
    // Tapping a selected row deselects only that row.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowPoint(0));
    EXPECT_EQ(state().selectedIds, QStringList{ids[2]});
    EXPECT_TRUE(model->index(2).data(SubtitleListModel::SelectedRole).toBool());
    EXPECT_FALSE(model->index(0).data(SubtitleListModel::SelectedRole).toBool());
}

// With the program's fonts, a line drawn in a fallback font with a taller ascent
// (Arabic) sits on the same baseline as a Latin one and stays clear of the times
// below it: the times look the same under both.
TEST_F(ListTest, ArabicTextStaysClearOfTheTimesBelowIt)
{
    const QString assets = QDir(bundleDir()).filePath(QStringLiteral("data/assets"));
    ASSERT_TRUE(AppTheme::loadUiTypeface(assets));
    ASSERT_TRUE(loadUiScriptFonts(assets));
    applyUiLocale(AppLocale("en"));
    loadLines({{0, 1000, "Hello"}, {0, 1000, "مرحبا، هذا هو السطر الثاني"}});
    show();
    settle();
    const QImage shot = view()->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const auto rowImage = [&](int row) { return shot.copy(view()->visualRect(list()->model()->index(row, 0))); };
    const QImage latin = rowImage(0);
    const QImage arabic = rowImage(1);
    ASSERT_EQ(latin.size(), arabic.size());
    // Rows of pixels with ink in the text column, top to bottom: the title's, a gap, the times'.
    const QRgb background = latin.pixel(latin.width() / 2, latin.height() - 8);
    const int left = SubtitleRowDelegate::padding + SubtitleRowDelegate::box + 20;
    const auto inked = [&](const QImage& image, int y) {
        for (int x = left; x < image.width() / 2; ++x) {
            if (image.pixel(x, y) != background) {
                return true;
            }
        }
        return false;
    };
    int y = SubtitleRowDelegate::marginV + 2; // below the card's border
    while (y < latin.height() && !inked(latin, y)) {
        ++y;
    }
    while (y < latin.height() && inked(latin, y)) {
        ++y; // the title
    }
    while (y < latin.height() && !inked(latin, y)) {
        ++y;
    }
    const int timesTop = y;
    while (y < latin.height() && inked(latin, y)) {
        ++y;
    }
    ASSERT_LT(timesTop, y) << "no times found";
    const QRect times(left, timesTop - 1, latin.width() / 2 - left, y - timesTop + 2);
    EXPECT_EQ(latin.copy(times), arabic.copy(times));
}

TEST_F(ListTest, DraggingTheFirstRowBelowTheThirdIsOneReorderStep)
{
    loadLines({{0, 1000, "one"}, {1000, 2000, "two"}, {2000, 3000, "three"}, {3000, 4000, "four"}});
    show();
    settle();
    const QRect first = view()->visualRect(list()->model()->index(0));
    const QPoint handle = SubtitleRowDelegate::handleRect(first, view()->layoutDirection()).center();
    const QRect third = view()->visualRect(list()->model()->index(2));
    const int undoDepth = history().state().past.size();
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, handle);
    QTest::mouseMove(view()->viewport(), QPoint(handle.x(), third.center().y() + 4));
    QTest::mouseMove(view()->viewport(), QPoint(handle.x(), third.bottom() - 2));
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, QPoint(handle.x(), third.bottom() - 2));
    session->clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(texts(), (QStringList{"two", "three", "one", "four"}));
    ASSERT_EQ(history().state().past.size(), undoDepth + 1);
    EXPECT_EQ(history().state().present.label, QStringLiteral("reorder"));
    // The rows moved with their lines.
    EXPECT_EQ(list()->model()->index(2).data().toString(), QStringLiteral("one"));
}

TEST_F(ListTest, DeleteOffersUndoUntilDismissed)
{
    const QStringList ids = loadLines({{0, 1000, "one"}, {1000, 2000, "two"}, {2000, 3000, "three"}});
    show();
    editor().select(ids[0]);
    editor().select(ids[2], true);
    find<QToolButton>(QStringLiteral("subtitle-list-delete"))->click();
    EXPECT_EQ(texts(), QStringList{"two"});
    SnackBar* bar = SnackBar::current(window.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("2 subtitles deleted"));
    // It stays until dismissed: no dismissal is timed (a bar with the default duration has one).
    const auto dismissal = [](SnackBar* b) { return b->findChild<QTimer*>(QStringLiteral("snack-bar-dismissal")); };
    EXPECT_EQ(dismissal(bar), nullptr);
    bar->findChild<QPushButton*>(QStringLiteral("snack-bar-action"))->click();
    EXPECT_EQ(texts(), (QStringList{"one", "two", "three"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(SnackBar::current(window.get()), nullptr);

    // The count is the number of ids that were selected, even stale ones.
    editor().select(ids[1]);
    editor().addToSelection(QStringLiteral("gone"));
    find<QToolButton>(QStringLiteral("subtitle-list-delete"))->click();
    EXPECT_EQ(SnackBar::current(window.get())->text(), QStringLiteral("2 subtitles deleted"));

    SnackBar* timed = SnackBar::show(window.get(), QStringLiteral("timed"));
    ASSERT_NE(dismissal(timed), nullptr);
    EXPECT_TRUE(dismissal(timed)->isActive());
    EXPECT_EQ(dismissal(timed)->intervalAsDuration(), SnackBar::defaultDuration);
}

// The offer to undo a deletion ends with the first other change of the document, so a
// still visible "Undo" never takes back something else (delete, Ctrl+Z, Ctrl+N, Undo
// removed the new line).
TEST_F(ListTest, AnUndoOfferEndsWithTheNextChangeOfTheDocument)
{
    show();
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"undo", [this] { editor().undo(); }},
        {"add", [this] { editor().addSubtitle(); }},
        {"shift", [this] { editor().shiftSelected(std::chrono::milliseconds(500)); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const QStringList ids = loadLines({{0, 1000, "one"}, {1000, 2000, "two"}});
        editor().select(ids[0]);
        find<QToolButton>(QStringLiteral("subtitle-list-delete"))->click();
        ASSERT_NE(SnackBar::current(window.get()), nullptr);
        editor().select(ids[1]); // a change of selection leaves the offer open
        ASSERT_NE(SnackBar::current(window.get()), nullptr);
        change();
        const QStringList after = texts();
        EXPECT_EQ(SnackBar::current(window.get()), nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(texts(), after);
    }
    // Nothing deleted, nothing offered.
    editor().clearSelection();
    deleteSelectedWithUndo(view(), session->scope);
    EXPECT_EQ(SnackBar::current(window.get()), nullptr);
}

// With the focus in the list, Space toggles the focused row (it does not play) and
// Enter edits the selected line, or the focused one when none is selected.
TEST_F(ListTest, SpaceTogglesTheFocusedRowAndEnterEditsTheSelectedLine)
{
    const QStringList ids = loadLines({{0, 1000, "one"}, {1000, 2000, "two"}, {2000, 3000, "three"}});
    show();
    settle();
    view()->setFocus();
    view()->setCurrentIndex(list()->model()->index(1));
    QTest::keyClick(view(), Qt::Key_Space);
    EXPECT_EQ(state().selectedIds, QStringList{ids[1]});
    EXPECT_FALSE(state().isPlaying);
    QTest::keyClick(view(), Qt::Key_Space);
    EXPECT_TRUE(state().selectedIds.isEmpty());
    EXPECT_FALSE(state().isPlaying);

    QSignalSpy edits(view(), &SubtitleListView::editRequested);
    const struct {
        const char* name;
        QStringList selected;
        int focused;
        int edited;
    } cases[] = {
        {"none selected", {}, 1, 1},
        {"another selected", {ids[2]}, 0, 2},
        {"the focused one among the selected", {ids[0], ids[2]}, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor().selectLines(c.selected);
        view()->setCurrentIndex(list()->model()->index(c.focused));
        edits.clear();
        QTest::keyClick(view(), Qt::Key_Return);
        ASSERT_EQ(edits.size(), 1);
        EXPECT_EQ(edits.first().first().toModelIndex().row(), c.edited);
    }
}

// Ctrl+click toggles a row and Shift+click selects the rows from the one last
// toggled (added to the selection with Ctrl too), as on every desktop; a plain tap
// still toggles.
TEST_F(ListTest, CtrlClickTogglesAndShiftClickSelectsARange)
{
    const QStringList ids =
        loadLines({{0, 1000, "a"}, {1000, 2000, "b"}, {2000, 3000, "c"}, {3000, 4000, "d"}, {4000, 5000, "e"}});
    show();
    settle();
    const auto click = [this](int row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers, rowPoint(row));
    };
    const auto selected = [this] {
        QStringList sorted = state().selectedIds;
        sorted.sort();
        return sorted;
    };
    click(1, {});
    click(3, Qt::ShiftModifier);
    EXPECT_EQ(state().selectedIds, (QStringList{ids[1], ids[2], ids[3]}));
    click(2, Qt::ControlModifier);
    EXPECT_EQ(state().selectedIds, (QStringList{ids[1], ids[3]}));
    // From the row last toggled (2): with Ctrl added, without it instead.
    click(0, Qt::ControlModifier | Qt::ShiftModifier);
    QStringList expected{ids[0], ids[1], ids[2], ids[3]};
    expected.sort();
    EXPECT_EQ(selected(), expected);
    click(4, Qt::ShiftModifier);
    EXPECT_EQ(state().selectedIds, (QStringList{ids[2], ids[3], ids[4]}));
    click(4, {});
    EXPECT_EQ(state().selectedIds, (QStringList{ids[2], ids[3]}));
}

// Choosing a line in the list while paused moves the playhead to its start, so the
// video shows it; not while playing, not for a line taken out of the selection, and
// not once the menu's setting is off (which is stored).
TEST_F(ListTest, ChoosingALineWhilePausedMovesThePlayheadToItsStart)
{
    const QString key = QString::fromLatin1(SubtitleListPanel::playheadFollowsSelectionKey);
    Preferences::remove(key);
    loadLines({{1000, 2000, "a"}, {5000, 6000, "b"}, {9000, 9500, "c"}});
    show();
    settle();
    const auto click = [this](int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers, rowPoint(row));
    };
    click(1);
    EXPECT_EQ(state().playhead, std::chrono::milliseconds(5000));
    click(0, Qt::ShiftModifier);
    EXPECT_EQ(state().playhead, std::chrono::milliseconds(1000));
    view()->setFocus();
    view()->setCurrentIndex(list()->model()->index(2));
    QTest::keyClick(view(), Qt::Key_Space);
    EXPECT_EQ(state().playhead, std::chrono::milliseconds(9000));
    click(1); // taken out of the selection
    EXPECT_EQ(state().playhead, std::chrono::milliseconds(9000));

    editor().togglePlay();
    click(1);
    EXPECT_EQ(state().playhead, std::chrono::milliseconds(9000));
    editor().togglePlay();

    QAction* follow = window->findChild<QAction*>(QStringLiteral("follow-selection"));
    ASSERT_NE(follow, nullptr);
    EXPECT_TRUE(follow->isChecked());
    follow->trigger();
    EXPECT_EQ(Preferences::getBool(key), false);
    click(0);
    click(0);
    EXPECT_EQ(state().playhead, std::chrono::milliseconds(9000));
    Preferences::remove(key);
}

TEST_F(ListTest, MissingGlyphNotesAppearOnceCoverageIsKnown)
{
    const QStringList ids = loadLines({{0, 1000, "plain"}, {1000, 2000, "ab漢c"}});
    show();
    settle();
    auto* model = list()->model();
    EXPECT_TRUE(model->index(1).data(SubtitleListModel::MissingGlyphsRole).toStringList().isEmpty());
    EXPECT_TRUE(model->index(1).data(SubtitleListModel::MissingGlyphsKeyRole).toString().isEmpty());

    // The first scan pass finishes: the fonts draw ASCII only.
    ASSERT_FALSE(scans.empty());
    FontScanResult result;
    result.drawable = {0x20, 0x7E};
    scans.front()(result);
    QCoreApplication::processEvents();
    EXPECT_EQ(model->index(1).data(SubtitleListModel::MissingGlyphsRole).toStringList(),
              QStringList{QStringLiteral("漢")});
    EXPECT_EQ(model->index(1).data(SubtitleListModel::MissingGlyphsKeyRole).toString(),
              QStringLiteral("missing-glyphs-") + ids[1]);
    EXPECT_TRUE(
        model->index(1).data(SubtitleListModel::MissingGlyphsNoteRole).toString().contains(QStringLiteral("漢")));
    EXPECT_TRUE(model->index(0).data(SubtitleListModel::MissingGlyphsRole).toStringList().isEmpty());
}

TEST_F(ListTest, ModelTellsEditsAndMovesAsRowChangesNotResets)
{
    const QStringList ids = loadLines({{0, 1000, "one"}, {1000, 2000, "two"}, {2000, 3000, "three"}});
    show();
    auto* model = list()->model();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    QSignalSpy moves(model, &QAbstractItemModel::rowsMoved);
    QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(model, &QAbstractItemModel::rowsRemoved);

    auto event = state().document->events.at(1);
    editor().updateEvent(ids[1], event->copyWith({.text = QStringLiteral("TWO")}));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changes.first().at(1).toModelIndex().row(), 1);

    editor().setPlayhead(std::chrono::seconds(10));
    editor().addSubtitle();
    EXPECT_EQ(inserts.size(), 1);
    editor().reorderEvents(0, 3);
    EXPECT_EQ(moves.size(), 1);
    editor().select(ids[1]);
    editor().deleteSelected();
    EXPECT_EQ(removes.size(), 1);
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(model->rowOf(ids[2]), 0);
    EXPECT_EQ(model->rowOf(ids[0]), 1);
}

} // namespace lirenna::test

namespace lirenna::test {

// A right-to-left line that wraps stands at the right in a left-to-right list,
// its short last line too; a left-to-right one stays at the left.
TEST(SubtitleRowText, WrappedRightToLeftLinesEndAtTheRight)
{
    const QString assets = QDir(bundleDir()).filePath(QStringLiteral("data/assets"));
    ASSERT_TRUE(loadUiScriptFonts(assets));
    const QFont font = QApplication::font();
    const QFontMetricsF fm(font);
    const QRect rect(10, 0, 200, 200);
    const auto twoLines = [&](const QString& word) {
        // Words until the text takes a second line, which then holds one word.
        QString text = word;
        while (SubtitleRowDelegate::textLines(text, font, rect, 5, Qt::LeftToRight).size() < 2) {
            text += QLatin1Char(' ') + word;
        }
        return text;
    };
    const auto arabic =
        SubtitleRowDelegate::textLines(twoLines(QStringLiteral("مرحبا")), font, rect, 2, Qt::LeftToRight);
    ASSERT_EQ(arabic.size(), 2);
    for (const auto& line : arabic) {
        EXPECT_NEAR(line.x + fm.horizontalAdvance(line.text), rect.right() + 1, 1.0) << line.text.toStdString();
    }
    EXPECT_GT(arabic[1].x, rect.left() + rect.width() / 2); // the short last line, at the right

    const auto latin =
        SubtitleRowDelegate::textLines(twoLines(QStringLiteral("hello")), font, rect, 2, Qt::LeftToRight);
    ASSERT_EQ(latin.size(), 2);
    EXPECT_EQ(latin[1].x, rect.left());
    const auto mirrored =
        SubtitleRowDelegate::textLines(twoLines(QStringLiteral("hello")), font, rect, 2, Qt::RightToLeft);
    EXPECT_NEAR(mirrored[1].x + fm.horizontalAdvance(mirrored[1].text), rect.right() + 1, 1.0);
}

} // namespace lirenna::test

namespace lirenna::test {

// The rows show the core's reading result: level and speed as roles, the reasons as
// tooltip and accessible description, and a changed line updates the row before it.
TEST_F(ListTest, RowsCarryTheReadingResultAndFollowEdits)
{
    Preferences::remove(ReadingController::preferenceKey);
    // 25 characters in one second; then a line 40 ms after the next one's end.
    const QStringList ids = loadLines({{0, 1000, "abcdefghijklmnopqrstuvwxy"},
                                       {2000, 4000, "fine"},
                                       {5000, 7000, "also fine"},
                                       {9000, 10200, "last"}});
    show();
    settle();
    auto* model = list()->model();
    const auto reading = session->scope.read(readingProvider);
    for (int row = 0; row < 4; ++row) {
        const QModelIndex index = model->index(row);
        const ReadingResult r = reading->resultAt(state().document->events, row);
        EXPECT_EQ(index.data(SubtitleListModel::ReadingLevelRole).toInt(), int(r.worst()));
    }
    const QModelIndex fast = model->index(0);
    EXPECT_EQ(fast.data(SubtitleListModel::ReadingLevelRole).toInt(), int(ReadingLevel::over));
    EXPECT_DOUBLE_EQ(fast.data(SubtitleListModel::ReadingCpsRole).toDouble(), 25.0);
    const QString reasons = fast.data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(reasons.contains("25.0 CPS")) << reasons.toStdString();
    EXPECT_TRUE(fast.data(Qt::AccessibleDescriptionRole).toString().endsWith(reasons));
    EXPECT_EQ(model->index(1).data(SubtitleListModel::ReadingLevelRole).toInt(), int(ReadingLevel::ok));
    EXPECT_TRUE(model->index(1).data(Qt::ToolTipRole).toString().isEmpty());
    EXPECT_EQ(model->index(3).data(SubtitleListModel::ReadingLevelRole).toInt(), int(ReadingLevel::ok));

    // Moving the third line up to 40 ms after the second changes the second's gap.
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    editor().retimeEvent(ids[2], std::chrono::milliseconds(4040), std::chrono::milliseconds(7000));
    QSet<int> rows;
    for (const auto& c : changes) {
        for (int row = c.at(0).toModelIndex().row(); row <= c.at(1).toModelIndex().row(); ++row) {
            rows.insert(row);
        }
    }
    EXPECT_EQ(rows, (QSet<int>{1, 2}));
    EXPECT_EQ(model->index(1).data(SubtitleListModel::ReadingLevelRole).toInt(), int(ReadingLevel::over));
    EXPECT_TRUE(model->index(1).data(Qt::ToolTipRole).toString().contains("40 ms"));

    // Another profile in force: every row is checked again (1.2 s is under Strict's 1.5 s).
    reading->setProfile(QStringLiteral("strict"));
    EXPECT_EQ(model->index(3).data(SubtitleListModel::ReadingLevelRole).toInt(), int(ReadingLevel::over));
    Preferences::remove(ReadingController::preferenceKey);
}

} // namespace lirenna::test
