// Placing the selected line by hand on the picture: the line lands where it was
// dropped, in the preview and in the burnt video, one undo step per drag.
#include "../../core/editor/editor_fixture.h"
#include "preview_fixture.h"

#include "ass/ass_generator.h"
#include "ass/line_placement.h"
#include "common/playhead_value.h"
#include "features/preview/libass_subtitle_layer.h"
#include "features/preview/line_placement_tool.h"
#include "features/preview/subtitle_image.h"
#include "features/preview/video_preview.h"
#include "features/preview/video_preview_pane.h"

#include <QMainWindow>
#include <QProcessEnvironment>
#include <QTest>

using namespace lirenna;
using namespace lirenna::test;

namespace {

constexpr int kResX = 1920;
constexpr int kResY = 1080;

class PlacementTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        preparePreviewScope(session->scope);
        auto& c = editor();
        playhead = std::make_unique<PlayheadValue>(c.state().playhead);
        QObject::connect(&c, &EditorController::changed, &c, [this, &c] { playhead->setValue(c.state().playhead); });
        ASSERT_TRUE(waitForEngine(session->scope));
    }
    void TearDown() override
    {
        window.reset();
        playhead.reset();
        EditorTest::TearDown();
    }

    // One line in Arimo 72 over a 1920 × 1080 script, well inside the frame, selected,
    // the playhead inside it.
    QString loadLine(const QString& text)
    {
        auto document = AssDocument::empty();
        document->scriptInfo->playResX = kResX;
        document->scriptInfo->playResY = kResY;
        AssStyle style;
        style.fontName = QStringLiteral("Arimo");
        style.fontSize = 72;
        style.marginV = 200;
        document->styles.insert(style.name, std::make_shared<AssStyle>(style));
        const QString id = QStringLiteral("placed");
        document->events.append(AssEvent::make(id, 0s, 4s, text));
        editor().loadDocument(document);
        editor().setPlayhead(1s);
        editor().select(id);
        return id;
    }

    void build()
    {
        window = std::make_unique<QMainWindow>();
        pane = new VideoPreviewPane(session->scope, *playhead);
        window->setCentralWidget(pane);
        window->resize(800, 480);
        window->show();
        tool = pane->placement();
        ASSERT_NE(tool, nullptr);
        ASSERT_EQ(tool->geometry(), pane->preview()->pictureRect());
    }

    // The tool's box once it is the box of the current line at the playhead.
    QRectF settledBox()
    {
        EXPECT_TRUE(waitUntil([&] { return tool->settled() && !tool->lineBox().isEmpty(); }));
        return tool->lineBox();
    }

    QString text(const QString& id) { return editor().eventById(id)->text; }

    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mousePress(tool, Qt::LeftButton, modifiers, from.toPoint());
        for (int step = 1; step <= 4; ++step) {
            QTest::mouseMove(tool, (from + (to - from) * step / 4.0).toPoint());
        }
        QTest::mouseRelease(tool, Qt::LeftButton, modifiers, to.toPoint());
    }

    std::unique_ptr<PlayheadValue> playhead;
    std::unique_ptr<QMainWindow> window;
    VideoPreviewPane* pane = nullptr;
    LinePlacementTool* tool = nullptr;
};

// The box of what the renderer draws for document at 1 s, in script pixels (the
// frame is the script's size).
QRect renderedBox(Scope& scope, const AssDocument& document)
{
    auto engine = scope.read(subtitleEngineProvider);
    auto future = engine->renderDetached(AssGenerator::generate(document), kResX, kResY, kResX, kResY, 1000);
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
    const SubtitleFrame frame = future.result();
    return frame.result == LirResult::changed ? QRect(frame.x, frame.y, frame.width, frame.height) : QRect();
}

// The box of what the export's filter burns into a black frame at 1 s.
QRect burntBox(const AssDocument& document, const QString& name)
{
    const QString ass = QDir(tempDir()).filePath(name);
    QFile f(ass);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(AssGenerator::generate(document).toUtf8());
    f.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), localFontConfig());
    p.setProcessEnvironment(env);
    p.start(ffmpegPath(),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("color=black:s=%1x%2:r=25:d=2").arg(kResX).arg(kResY), QStringLiteral("-vf"),
             QStringLiteral("format=rgb24,ass=filename=") + ass + QStringLiteral(",select=eq(n\\,25)"),
             QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
             QStringLiteral("-pix_fmt"), QStringLiteral("gray"), QStringLiteral("-")});
    p.waitForFinished(120000);
    const QByteArray raw = p.readAllStandardOutput();
    if (raw.size() != kResX * kResY) {
        ADD_FAILURE() << "ffmpeg: " << p.readAllStandardError().toStdString();
        return {};
    }
    QRect box;
    for (int y = 0; y < kResY; ++y) {
        const char* row = raw.constData() + qsizetype(y) * kResX;
        for (int x = 0; x < kResX; ++x) {
            if (uchar(row[x]) > 8) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

void expectWithin(const QRectF& actual, const QRectF& expected, double tolerance, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_NEAR(actual.left(), expected.left(), tolerance);
    EXPECT_NEAR(actual.top(), expected.top(), tolerance);
    EXPECT_NEAR(actual.right(), expected.right(), tolerance);
    EXPECT_NEAR(actual.bottom(), expected.bottom(), tolerance);
}

} // namespace

TEST_F(PlacementTest, ALineDraggedOnThePictureRendersWhereItWasDropped)
{
    const QString id = loadLine(QStringLiteral("Placed by hand"));
    build();
    const AssDocumentPtr before = state().document;
    const QRectF box = settledBox();
    const QPoint from = box.center().toPoint();
    const QPoint to = from + QPoint(-150, -91);
    // A click that moves nothing is no step of the history.
    const qsizetype steps = history().state().past.size();
    QTest::mouseClick(tool, Qt::LeftButton, Qt::NoModifier, from);
    EXPECT_EQ(history().state().past.size(), steps);
    EXPECT_EQ(state().document, before);

    drag(from, to);

    // The anchor moved by the drag, in whole script pixels.
    const QPointF scriptDrag = tool->toScript(to) - tool->toScript(from);
    const QPointF anchorBefore = LinePlacement::anchor(
        *before->events[0], *EditorController::_styleOf(*before, *before->events[0]), *before->scriptInfo);
    const QPoint anchor = (anchorBefore + scriptDrag).toPoint();
    const QPoint moved = anchor - anchorBefore.toPoint();
    EXPECT_EQ(text(id), QStringLiteral("{\\pos(%1,%2)}Placed by hand").arg(anchor.x()).arg(anchor.y()));

    // The preview outlines the line where it was dropped (to its rendered pixel).
    ASSERT_TRUE(waitUntil([&] { return tool->settled() && tool->lineBox() != box; }));
    expectWithin(tool->lineBox(), box.translated(tool->toControl(moved)), 1.0, "preview");
    // The subtitles drawn on the picture lie in the outline.
    const SubtitleImage* shown = pane->overlay()->imageView();
    EXPECT_TRUE(waitUntil([&] {
        const QRectF drawn = shown->targetRect(shown->size());
        return (drawn.topLeft() - tool->lineBox().topLeft()).manhattanLength() <= 1
            && (drawn.bottomRight() - tool->lineBox().bottomRight()).manhattanLength() <= 1;
    }));
    window->grab().save(shotPath(QStringLiteral("placement-moved.png")));

    // At the script's own size, the renderer and the burn-in draw it moved by exactly
    // that many script pixels (one pixel for the rounding).
    const QRect start = renderedBox(session->scope, *before);
    expectWithin(renderedBox(session->scope, *state().document), start.translated(moved), 1.0, "renderer");
    const QRect burntStart = burntBox(*before, QStringLiteral("placement-before.ass"));
    ASSERT_FALSE(burntStart.isEmpty());
    expectWithin(burntBox(*state().document, QStringLiteral("placement-after.ass")), burntStart.translated(moved), 1.0,
                 "burn-in");

    // The whole drag is one step of the history.
    editor().undo();
    EXPECT_EQ(text(id), QStringLiteral("Placed by hand"));
    editor().redo();
    EXPECT_EQ(text(id), QStringLiteral("{\\pos(%1,%2)}Placed by hand").arg(anchor.x()).arg(anchor.y()));
}

TEST_F(PlacementTest, TheHandleTurnsAltSetsThePivotAndArrowsNudge)
{
    const QString id = loadLine(QStringLiteral("{\\pos(960,540)}Turn me"));
    build();
    const QRectF box = settledBox();
    const QPointF pivot = tool->pivotPoint();
    EXPECT_NEAR(pivot.x(), box.center().x(), 2);

    // A quarter turn: the handle above the pivot dragged to its left.
    const QPoint handle = tool->turnHandle().toPoint();
    const QPoint left = (pivot + QPointF(-(pivot.y() - handle.y()), 0)).toPoint();
    drag(handle, left);
    const QPointF centre = tool->toScript(pivot);
    const auto degrees = [&](QPoint at) {
        const QPointF p = tool->toScript(at) - centre;
        return std::atan2(-p.y(), p.x()) * 180 / M_PI;
    };
    const QString turned = text(id);
    EXPECT_TRUE(turned.startsWith(QStringLiteral("{\\pos(960,540)\\frz"))) << turned.toStdString();
    const double angle = turned.section(QStringLiteral("\\frz"), 1).section(u'}', 0, 0).toDouble();
    EXPECT_NEAR(angle, std::remainder(degrees(left) - degrees(handle), 360.0), 0.01);
    EXPECT_NEAR(angle, 90, 3);
    editor().undo();
    EXPECT_EQ(text(id), QStringLiteral("{\\pos(960,540)}Turn me"));
    editor().redo();

    // Alt+drag puts the pivot under the pointer, in whole script pixels.
    const QPoint target = tool->toControl(QPointF(400, 200)).toPoint();
    drag(tool->toControl(QPointF(900, 600)).toPoint(), target, Qt::AltModifier);
    const QPoint org = tool->toScript(target).toPoint();
    EXPECT_TRUE(text(id).contains(QStringLiteral("\\org(%1,%2)").arg(org.x()).arg(org.y()))) << text(id).toStdString();
    EXPECT_NEAR(tool->pivotPoint().x(), target.x(), 1);

    // With the focus on the picture the arrows move the line by one script pixel, Shift by ten.
    tool->setFocus();
    QTest::keyClick(tool, Qt::Key_Right);
    QTest::keyClick(tool, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(text(id).startsWith(QStringLiteral("{\\pos(961,550)"))) << text(id).toStdString();
    EXPECT_TRUE(text(id).contains(QStringLiteral("\\org(%1,%2)").arg(org.x() + 1).arg(org.y() + 10)))
        << text(id).toStdString();

    // Nothing is outlined with two lines selected, and a press passes through.
    auto second = AssEvent::make(QStringLiteral("second"), 0s, 4s, QStringLiteral("Other"));
    editor().loadDocument(state().document->copyWith(AssEventList{state().document->events[0], second}));
    editor().setSelection({id, QStringLiteral("second")});
    ASSERT_TRUE(waitUntil([&] { return tool->settled(); }));
    EXPECT_TRUE(tool->lineBox().isEmpty());
}
