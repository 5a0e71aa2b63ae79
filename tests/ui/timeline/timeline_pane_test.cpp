// The timeline pane over a real editor controller: gestures with real events and
// the state and history they leave behind.

#include "../../core/editor/editor_fixture.h"
#include "timeline_test_support.h"

#include "common/playhead_value.h"
#include "common/snack_bar.h"
#include "features/timeline/timeline_pane.h"
#include "features/timeline/timeline_view.h"
#include "reading/reading_controller.h"
#include "storage/preferences.h"

#include <QAccessible>

#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cmath>

using namespace lirenna;
using namespace lirenna::test;

namespace {

class PaneTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        editor();
        window = std::make_unique<QWidget>();
        window->resize(1002, 330);
        // The editor screen's part: the observable playhead follows the state.
        QObject::connect(&editor(), &EditorController::changed, window.get(),
                         [this] { playhead.setValue(state().playhead); });
        pane = new TimelinePane(session->scope, playhead, window.get());
        pane->setGeometry(0, 0, 1002, 330);
        pane->setEditDialogOpener([this](const AssEventPtr& e) { edited << e->id; });
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        window.reset();
        EditorTest::TearDown();
    }

    TimelineView* view() { return pane->view(); }
    template <typename T = QToolButton>
    T* control(const QString& key)
    {
        return pane->findChild<T*>(key);
    }
    QPointF centreOf(const QString& id) { return view()->blockRect(id).value().center(); }
    qsizetype undoDepth() { return history().state().past.size(); }

    PlayheadValue playhead;
    std::unique_ptr<QWidget> window;
    TimelinePane* pane = nullptr;
    QStringList edited;
};

TEST_F(PaneTest, OneBlockDragIsOneUndoStepLabelledTimeline)
{
    const QStringList ids = loadLines({{1000, 3000, "one"}, {4000, 5000, "two"}});
    editor().setPlayhead(std::chrono::seconds(2));
    click(view(), centreOf(ids[0]), 1000); // selects it
    ASSERT_EQ(state().selectedIds, QStringList{ids[0]});
    QCoreApplication::processEvents();
    const qsizetype before = undoDepth();
    // 250 px right at 80 px/s in 5 px steps: 31 steps of 100 ms.
    drag(view(), centreOf(ids[0]), centreOf(ids[0]) + QPointF(250, 0), 2000, 5);
    EXPECT_EQ(timesMs()[0], std::make_pair(qint64(4000), qint64(5000)));
    EXPECT_EQ(timesMs()[1], std::make_pair(qint64(4100), qint64(6100)));
    session->clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(undoDepth(), before + 1);
    EXPECT_EQ(history().state().present.label, "timeline");
    editor().undo();
    EXPECT_EQ(timesMs()[0], std::make_pair(qint64(1000), qint64(3000)));
}

TEST_F(PaneTest, DragMovesTheSelectionOnlyWhenTheBlockBelongsToIt)
{
    const QStringList ids = loadLines({{1000, 2000, "a"}, {3000, 4000, "b"}, {6000, 7000, "c"}});
    editor().setPlayhead(std::chrono::seconds(3));
    // a selected; b long-pressed and dragged: only b moves (the long press selects it alone).
    editor().select(ids[0]);
    const QPointF b = centreOf(ids[1]);
    sendMouse(view(), QEvent::MouseButtonPress, b, 1000);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return state().selectedIds == QStringList{ids[1]}; }, TimelineView::longPressMs * 10));
    const ulong t = moveMouse(view(), b, b + QPointF(40, 0), 2000, 4);
    sendMouse(view(), QEvent::MouseButtonRelease, b + QPointF(40, 0), t);
    EXPECT_EQ(timesMs()[0], std::make_pair(qint64(1000), qint64(2000)));
    EXPECT_EQ(timesMs()[1], std::make_pair(qint64(3500), qint64(4500)));

    // With multiple selection on, a and c selected: dragging c moves both.
    editor().setTimelineMultiSelect(true);
    editor().clearSelection();
    click(view(), centreOf(ids[0]), 5000);
    click(view(), centreOf(ids[2]), 5500);
    ASSERT_EQ(state().selectedIds.size(), 2);
    const qsizetype before = undoDepth();
    drag(view(), centreOf(ids[2]), centreOf(ids[2]) - QPointF(40, 0), 6000, 4);
    EXPECT_EQ(timesMs()[0], std::make_pair(qint64(500), qint64(1500)));
    EXPECT_EQ(timesMs()[2], std::make_pair(qint64(5500), qint64(6500)));
    session->clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(undoDepth(), before + 1);
}

TEST_F(PaneTest, ControlAndShiftClicksToggleAndExtendInTimeOrder)
{
    // The document's order is not the time order.
    const QStringList ids = loadLines({{5000, 6000, "c"}, {1000, 2000, "a"}, {3000, 4000, "b"}, {7000, 8000, "d"}});
    editor().setPlayhead(std::chrono::seconds(4));
    QTest::mouseClick(view(), Qt::LeftButton, {}, centreOf(ids[1]).toPoint());
    ASSERT_EQ(state().selectedIds, QStringList{ids[1]});
    QTest::mouseClick(view(), Qt::LeftButton, Qt::ShiftModifier, centreOf(ids[3]).toPoint());
    EXPECT_EQ(QSet<QString>(state().selectedIds.begin(), state().selectedIds.end()),
              QSet<QString>(ids.begin(), ids.end()));
    // From the same anchor back to c: a, b, c.
    QTest::mouseClick(view(), Qt::LeftButton, Qt::ShiftModifier, centreOf(ids[0]).toPoint());
    EXPECT_EQ(QSet<QString>(state().selectedIds.begin(), state().selectedIds.end()),
              (QSet<QString>{ids[1], ids[2], ids[0]}));
    QTest::mouseClick(view(), Qt::LeftButton, Qt::ControlModifier, centreOf(ids[2]).toPoint());
    EXPECT_EQ(QSet<QString>(state().selectedIds.begin(), state().selectedIds.end()), (QSet<QString>{ids[1], ids[0]}));
    QTest::mouseClick(view(), Qt::LeftButton, Qt::ControlModifier, centreOf(ids[3]).toPoint());
    EXPECT_TRUE(state().selectedIds.contains(ids[3]));
    EXPECT_FALSE(state().timelineMultiSelect); // the touch toggle is left as it was
    EXPECT_TRUE(edited.isEmpty());
}

TEST_F(PaneTest, GripStretchKeepsTheMinimumLength)
{
    const QStringList ids = loadLines({{2000, 3000, "a"}});
    editor().setPlayhead(std::chrono::seconds(3));
    editor().select(ids[0]);
    const QPointF end = view()->gripRect(ids[0], SubtitleEdge::end)->center();
    sendMouse(view(), QEvent::MouseButtonPress, end, 1000);
    ulong t = moveMouse(view(), end, end - QPointF(160, 0), 1000, 8);
    EXPECT_EQ(timesMs()[0], std::make_pair(qint64(2000), qint64(2200)));
    t = moveMouse(view(), end - QPointF(160, 0), end + QPointF(40, 0), t, 8);
    sendMouse(view(), QEvent::MouseButtonRelease, end + QPointF(40, 0), t);
    EXPECT_EQ(timesMs()[0], std::make_pair(qint64(2000), qint64(3500)));
    session->clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(history().state().present.label, "timeline");
}

TEST_F(PaneTest, ControlWheelZoomsTheEditorAndScrubbingPausesPlayback)
{
    loadLines({{1000, 2000, "a"}});
    editor().setPlayhead(std::chrono::seconds(3));
    const QPointF at = QPointF(view()->trackRect().left() + 30, view()->trackRect().bottom() - 4);
    wheel(view(), at, QPoint(0, 720), Qt::ControlModifier);
    EXPECT_NEAR(state().timelinePxPerSecond, 80 * std::exp(1.0), 1e-9);

    editor().togglePlay();
    ASSERT_TRUE(state().isPlaying);
    // A press on the overview strip seeks without pausing.
    click(view(), view()->overviewRect().center(), 1000);
    EXPECT_TRUE(state().isPlaying);
    wheel(view(), at, QPoint(0, -120));
    EXPECT_FALSE(state().isPlaying);
}

TEST_F(PaneTest, ToolRowFollowsSelectionAndPlayhead)
{
    const QStringList ids = loadLines({{1000, 3000, "a"}, {4000, 5000, "b"}});
    EXPECT_TRUE(control("timeline-zoom-in")->isVisibleTo(pane));
    EXPECT_FALSE(control("timeline-split")->isVisibleTo(pane));
    EXPECT_FALSE(control("timeline-delete")->isEnabled());

    editor().select(ids[0]);
    EXPECT_FALSE(control("timeline-zoom-in")->isVisibleTo(pane));
    EXPECT_TRUE(control("timeline-split")->isVisibleTo(pane));
    EXPECT_FALSE(control("timeline-style")->isVisibleTo(pane)); // no style action given
    editor().setPlayhead(std::chrono::milliseconds(1150));
    EXPECT_FALSE(control("timeline-split")->isEnabled());
    editor().setPlayhead(std::chrono::milliseconds(1250));
    EXPECT_TRUE(control("timeline-split")->isEnabled());
    EXPECT_EQ(control<TimeReadout>("timeline-time-label")->text(), "0:01.25 / 0:10.00");
    control("timeline-split")->click();
    EXPECT_EQ(state().document->events.size(), 3);

    editor().setTimelineMultiSelect(true);
    editor().select(ids[0]);
    editor().addToSelection(ids[1]);
    auto* chip = pane->findChild<QWidget*>("timeline-selection-chip");
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->isVisibleTo(pane));
    EXPECT_EQ(chip->accessibleName(), "2 selected");
    EXPECT_FALSE(control("timeline-edit")->isEnabled());
    EXPECT_FALSE(control("set-start")->isEnabled());
    EXPECT_FALSE(control("set-end")->isEnabled());
    EXPECT_TRUE(control("timeline-multi-select")->isChecked());

    bool styled = false;
    pane->setOnStyle([&] { styled = true; });
    EXPECT_TRUE(control("timeline-style")->isVisibleTo(pane));
    control("timeline-style")->click();
    EXPECT_TRUE(styled);

    // Delete offers undo in a snack bar that stays.
    control("timeline-delete")->click();
    EXPECT_EQ(state().document->events.size(), 1);
    SnackBar* bar = SnackBar::current(pane);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), "2 subtitles deleted");
    bar->findChild<QPushButton*>("snack-bar-action")->click();
    EXPECT_EQ(state().document->events.size(), 3);
}

// Every tool of the row stays whole inside the pane, clear of the others, at every
// width the window takes: the row wraps instead of hiding what does not fit.
TEST_F(PaneTest, EveryToolStaysReachableAtEveryWidth)
{
    QList<std::tuple<int, int, QString>> lines;
    for (int i = 0; i < 12; ++i) {
        lines.append({1000 + i * 500, 1400 + i * 500, QStringLiteral("l%1").arg(i)});
    }
    const QStringList ids = loadLines(lines);
    pane->setOnStyle([] {});
    editor().setTimelineMultiSelect(true);
    const QStringList tools{"timeline-split",
                            "timeline-style",
                            "timeline-edit",
                            "timeline-duplicate",
                            "set-start",
                            "set-end",
                            "timeline-back",
                            "timeline-forward",
                            "timeline-snap",
                            "timeline-waveform",
                            "timeline-multi-select",
                            "timeline-add",
                            "timeline-delete",
                            "timeline-selection-chip"};
    for (const QStringList& selection : {ids.mid(0, 1), ids}) {
        editor().setSelection(selection);
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            window->setLayoutDirection(direction);
            for (const int width : {1280, 1100, 900, 400, 320}) {
                SCOPED_TRACE(QStringLiteral("%1 px, %2 selected, %3")
                                 .arg(width)
                                 .arg(selection.size())
                                 .arg(direction == Qt::RightToLeft ? "rtl" : "ltr")
                                 .toStdString());
                window->resize(width, 400);
                pane->setGeometry(0, 0, width, 400);
                pane->layout()->activate();
                QList<QRect> placed;
                for (const QString& key : tools) {
                    auto* tool = pane->findChild<QWidget*>(key);
                    ASSERT_NE(tool, nullptr) << key.toStdString();
                    if (key == "timeline-selection-chip" && selection.size() == 1) {
                        EXPECT_FALSE(tool->isVisibleTo(pane));
                        continue;
                    }
                    ASSERT_TRUE(tool->isVisibleTo(pane)) << key.toStdString();
                    const QRect box(tool->mapTo(pane, QPoint(0, 0)), tool->size());
                    EXPECT_TRUE(pane->rect().contains(box)) << key.toStdString();
                    EXPECT_LE(box.bottom(), view()->geometry().top()) << key.toStdString();
                    for (const QRect& other : placed) {
                        EXPECT_FALSE(other.intersects(box)) << key.toStdString();
                    }
                    placed << box;
                }
                // A click in the middle of Back reaches Back.
                auto* back = pane->findChild<QWidget*>("timeline-back");
                EXPECT_EQ(pane->childAt(back->mapTo(pane, back->rect().center())), back);
            }
        }
    }
    window->setLayoutDirection(Qt::LeftToRight);
    // The timeline keeps two lanes below the tools even at the narrowest.
    EXPECT_GE(view()->height(), view()->minimumHeight());
}

TEST_F(PaneTest, ZoomButtonsClamp)
{
    loadLines({{1000, 3000, "a"}}); // 8 s project; fit at 1000 px is 62.5 px/s
    const double fit = 1000.0 / 16.0;
    editor().setZoom(10);
    control("timeline-zoom-out")->click();
    EXPECT_DOUBLE_EQ(state().timelinePxPerSecond, fit);
    editor().setZoom(320);
    control("timeline-zoom-in")->click();
    EXPECT_DOUBLE_EQ(state().timelinePxPerSecond, 400);
    control("timeline-zoom-in")->click();
    EXPECT_DOUBLE_EQ(state().timelinePxPerSecond, 400);
    control("timeline-fit")->click();
    EXPECT_DOUBLE_EQ(state().timelinePxPerSecond, fit);
}

// Edits leave the tool row's icons alone: each new icon leaves its pixmaps in Qt's
// pixmap cache, and a new one per edit made memory grow with every undo and redo.
TEST_F(PaneTest, EditsKeepTheMultiSelectIconUntilItsStateChanges)
{
    const QStringList ids = loadLines({{1000, 3000, "a"}, {4000, 5000, "b"}});
    auto* multi = control<QToolButton>("timeline-multi-select");
    const qint64 key = multi->icon().cacheKey();
    editor().select(ids[0]);
    editor().undo();
    editor().redo();
    EXPECT_EQ(multi->icon().cacheKey(), key);
    multi->toggle();
    EXPECT_NE(multi->icon().cacheKey(), key);
}

TEST_F(PaneTest, DoubleTapOpensTheEditDialog)
{
    const QStringList ids = loadLines({{1000, 3000, "a"}});
    editor().setPlayhead(std::chrono::seconds(2));
    // A real mouse: the second press arrives as the window system's double click
    // alone, here more than the tap window after the first click.
    QTest::mouseClick(view(), Qt::LeftButton, {}, centreOf(ids[0]).toPoint());
    QTest::mouseDClick(view(), Qt::LeftButton, {}, centreOf(ids[0]).toPoint());
    QTest::mouseRelease(view(), Qt::LeftButton, {}, centreOf(ids[0]).toPoint());
    EXPECT_EQ(edited, QStringList{ids[0]});
    EXPECT_EQ(state().selectedIds, QStringList{ids[0]});

    // Two taps within the window, as a touch screen makes them, still open it.
    edited.clear();
    click(view(), centreOf(ids[0]), 100000);
    click(view(), centreOf(ids[0]) + QPointF(20, 0), 100250);
    EXPECT_EQ(edited, QStringList{ids[0]});
}

} // namespace

namespace {

// Fifty lines in two lanes, one selected, the playhead inside a line. The picture
// goes to $LIRENNA_SHOT_DIR when that is set, for looking at it.
class PaneShotTest : public PaneTest {
protected:
    QImage shoot(int width, const QString& name, Qt::LayoutDirection direction = Qt::LeftToRight)
    {
        QList<std::tuple<int, int, QString>> lines;
        for (int i = 0; i < 50; ++i) {
            lines.append({i * 1500, i * 1500 + (i % 3 == 0 ? 2600 : 1200),
                          QStringLiteral("Line %1: what was said here").arg(i + 1)});
        }
        const QStringList ids = loadLines(lines);
        editor().select(ids[4]);
        editor().setPlayhead(std::chrono::milliseconds(6800));
        window->setLayoutDirection(direction);
        window->resize(width, 330);
        pane->setGeometry(0, 0, width, 330);
        QCoreApplication::processEvents();
        const QImage image = window->grab().toImage();
        if (const QByteArray dir = qgetenv("LIRENNA_SHOT_DIR"); !dir.isEmpty()) {
            image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
        }
        return image;
    }
};

TEST_F(PaneShotTest, PaintsPlayheadAndBlocks)
{
    const QImage image = shoot(1002, QStringLiteral("timeline-50.png"));
    const QRectF track = view()->trackRect().translated(view()->pos());
    // The playhead line in the accent color at the centre of the track.
    const QPoint centre(qRound(view()->pos().x() + view()->width() / 2.0) - 1, qRound(track.bottom()) - 3);
    EXPECT_EQ(image.pixel(centre), 0xFF6C5CE7);
    // The selected line (4.5 s .. 5.7 s lies left of the playhead) in the accent color.
    const QRectF selected = view()->blockRect(state().selectedIds.first()).value().translated(view()->pos());
    EXPECT_EQ(image.pixel(QPoint(qRound(selected.center().x()), qRound(selected.top()) + 3)), 0xFF6C5CE7);
}

TEST_F(PaneShotTest, NarrowAndRightToLeft)
{
    const QImage image = shoot(400, QStringLiteral("timeline-400-rtl.png"), Qt::RightToLeft);
    EXPECT_EQ(image.width(), 400);
    // The tool row keeps its three buttons inside the pane.
    for (const QString key : {"timeline-add", "timeline-delete", "timeline-multi-select"}) {
        const QRect r(control(key)->mapTo(window.get(), QPoint(0, 0)), control(key)->size());
        EXPECT_TRUE(QRect(0, 0, 400, 330).contains(r)) << key.toStdString();
    }
}

} // namespace

namespace {

TEST_F(PaneShotTest, TenThousandLinesOverTwoHours)
{
    auto document = AssDocument::empty();
    QStringList ids;
    for (int i = 0; i < 10000; ++i) {
        ids << newEventId();
        const qint64 start = i * 720;
        document->events.append(AssEvent::make(ids.last(), std::chrono::milliseconds(start),
                                               std::chrono::milliseconds(start + 500 + (i % 7) * 300),
                                               QStringLiteral("Line %1").arg(i + 1)));
    }
    editor().loadDocument(document);
    editor().select(ids[5000]);
    editor().setPlayhead(std::chrono::milliseconds(5000 * 720 + 400));
    QCoreApplication::processEvents();
    EXPECT_EQ(control<TimeReadout>("timeline-time-label")->text(), "1:00:00.40 / 2:00:05.68");
    // Only the blocks near the playhead's pages exist.
    EXPECT_LT(view()->builtBlockIds().size(), 200);
    EXPECT_TRUE(view()->blockRect(ids[5000]).has_value());
    const QImage image = window->grab().toImage();
    if (const QByteArray dir = qgetenv("LIRENNA_SHOT_DIR"); !dir.isEmpty()) {
        image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/timeline-10000.png"));
    }
}

} // namespace

namespace {

// A block whose line breaks a reading rule shows the badge (red for an excess) and
// gives the reasons to its tooltip and accessible description; a clean one shows none.
TEST_F(PaneTest, BlocksShowTheReadingBadgeAndItsReasons)
{
    Preferences::remove(ReadingController::preferenceKey);
    const QStringList ids = loadLines({{0, 1000, "abcdefghijklmnopqrstuvwxy"}, {3000, 6000, "fine"}});
    editor().clearSelection();
    editor().setPlayhead(std::chrono::milliseconds(2000));
    QCoreApplication::processEvents();
    const QString reasons = view()->blockReadingReasons(ids[0]);
    EXPECT_TRUE(reasons.contains("25.0 CPS")) << reasons.toStdString();
    EXPECT_TRUE(view()->blockReadingReasons(ids[1]).isEmpty());

    QAccessibleInterface* timeline = QAccessible::queryAccessibleInterface(view());
    QString description;
    for (int i = 0; i < timeline->childCount(); ++i) {
        QAccessibleInterface* child = timeline->child(i);
        if (child->text(QAccessible::Name).startsWith("abcdef")) {
            description = child->text(QAccessible::Description);
        }
    }
    EXPECT_TRUE(description.endsWith(reasons)) << description.toStdString();

    // The badge's disc is red beside its white cross; the clean block has its own colour there.
    const QImage image = view()->grab().toImage();
    auto badgePixel = [&](const QString& id) {
        const QRectF box = readingBadgeRect(view()->blockRect(id).value());
        return image.pixelColor(QPointF(box.left() + 2.5, box.center().y()).toPoint());
    };
    // blockRect includes the touch margin, which blocks this wide do not have.
    const QColor fast = badgePixel(ids[0]);
    EXPECT_GT(fast.red(), 200);
    EXPECT_LT(fast.green(), 120);
    EXPECT_LT(badgePixel(ids[1]).red(), 120);
    Preferences::remove(ReadingController::preferenceKey);
}

} // namespace
