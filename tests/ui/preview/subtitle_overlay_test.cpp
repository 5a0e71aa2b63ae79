/*
 * Exercises LibassSubtitleLayer and LibassLinePreview against a prepared Scope. The tests cover
 * real rendering over a video frame, the 1920 frame cap and its scaling, and dropping pictures
 * decoded for a stale size. They also cover the debounce of document sends and the switch to the
 * approximate renderer, whether forced or because the native library failed to load. Some tests
 * call the layer's _layout and _onFrame directly and pump the event loop with processEvents. This
 * lets them see the results of picture decoding, which does not finish inside the call.
 */
#include "preview_fixture.h"

#include "common/playhead_value.h"
#include "features/preview/approximate_subtitle_renderer.h"
#include "features/preview/libass_line_preview.h"
#include "features/preview/libass_subtitle_layer.h"
#include "features/preview/subtitle_image.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace lirenna;
using namespace lirenna::test;

namespace {

// Builds a script with a 640 x 360 play resolution, a Default style in Arimo at size 40, and one
// event from start to end with the given text.
AssDocumentPtr documentWith(const QString& text, Duration start = 0s, Duration end = 5s)
{
    auto doc = AssDocument::empty();
    doc->scriptInfo->playResX = 640;
    doc->scriptInfo->playResY = 360;
    auto style = std::make_shared<AssStyle>();
    style->fontName = QStringLiteral("Arimo");
    style->fontSize = 40;
    doc->styles.insert(QStringLiteral("Default"), style);
    doc->events.append(AssEvent::make(QStringLiteral("line"), start, end, text));
    return doc;
}

// Four bytes per pixel, all 0xFF, so a 100 x 20 frame carries 8000 bytes at the box (10, 20, w,
// h).
SubtitleFrame changedFrame(int w, int h)
{
    SubtitleFrame f;
    f.result = LirResult::changed;
    f.x = 10;
    f.y = 20;
    f.width = w;
    f.height = h;
    f.pixels = QByteArray(w * h * 4, char(0xFF));
    return f;
}

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override { preparePreviewScope(scope); }
    Scope scope;
    // At 1 s the playhead lies inside the default 0–5 s line, so the overlay has something to
    // draw.
    PlayheadValue playhead{1s};
};

} // namespace

TEST_F(OverlayTest, RendersRealSubtitlesOverAVideoFrame)
{
    ASSERT_TRUE(waitForEngine(scope));
    // A frame of a real clip under the overlay, composited as the preview paints them.
    const QString clip = testClip();
    // The decoded frame is scaled to the layer's 640 x 360, so composited pixels line up with the
    // overlay's target rectangle.
    const QImage frame = ffmpegFrame(clip, 25, QSize(320, 180)).scaled(640, 360);
    LibassSubtitleLayer layer(scope, playhead, documentWith(QStringLiteral("Hello preview")), QSize(320, 180));
    layer.resize(640, 360);
    layer.show();
    ASSERT_TRUE(waitUntil([&] { return !layer.imageView()->image().isNull(); }));
    EXPECT_EQ(layer.frameSize(), QSize(640, 360));
    // Never a picture rendered for the size the layer had before it was shown.
    EXPECT_LE(layer.imageView()->box().bottom(), 360);
    const QRectF target = layer.imageView()->targetRect(QSizeF(640, 360));
    EXPECT_GT(target.center().y(), 250); // bottom-centred by the default alignment
    EXPECT_NEAR(target.center().x(), 320, 20);
    QImage composed = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    layer.render(&composed, QPoint(), QRegion(), QWidget::DrawChildren); // the overlay is see-through
    composed.save(shotPath(QStringLiteral("overlay-over-frame.png")));
    // White text with a black outline: both appear inside the picture's box.
    int white = 0;
    int black = 0;
    // Only pixels inside the picture's target rectangle are counted. Near-white means every
    // channel is above 240, and near-black means every channel is below 15.
    for (int y = int(target.top()); y < int(target.bottom()); ++y) {
        for (int x = int(target.left()); x < int(target.right()); ++x) {
            const QRgb c = composed.pixel(x, y);
            white += qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240;
            black += qRed(c) < 15 && qGreen(c) < 15 && qBlue(c) < 15;
        }
    }
    EXPECT_GT(white, 200);
    EXPECT_GT(black, 200);
    // After the line's end the picture goes away.
    playhead.setValue(6s);
    EXPECT_TRUE(waitUntil([&] { return layer.imageView()->image().isNull(); }));
}

TEST_F(OverlayTest, CapsTheFrameAt1920AndScalesThePictureToTheArea)
{
    ASSERT_TRUE(waitForEngine(scope));
    LibassSubtitleLayer layer(scope, playhead, documentWith(QStringLiteral("x")), QSize(1920, 1080));
    auto engine = scope.read(subtitleEngineProvider);
    QSignalSpy sizes(engine.get(), &SubtitleEngine::sizesPosted);
    QSignalSpy renders(engine.get(), &SubtitleEngine::renderPosted);
    // An area of 2560 x 1440 at scale 1.0 is larger than the cap, so the frame stays at 1920 x
    // 1080.
    layer._layout(QSizeF(2560, 1440), 1.0);
    EXPECT_EQ(layer.frameSize(), QSize(1920, 1080));
    ASSERT_GE(sizes.size(), 1);
    EXPECT_EQ(sizes.first().at(0).value<RenderSizes>(), (RenderSizes{1920, 1080, 1920, 1080}));
    layer.imageView()->setImage(QImage(300, 60, QImage::Format_RGBA8888_Premultiplied));
    layer.imageView()->setBox(QRect(30, 900, 300, 60));
    layer.imageView()->setFrame(layer.frameSize());
    // The scale is 2560 / 1920 = 4/3, so the box (30, 900, 300, 60) maps to (40, 1200, 400, 80).
    EXPECT_EQ(layer.imageView()->targetRect(QSizeF(2560, 1440)), QRectF(40, 1200, 400, 80)); // 4/3
    // The same area again sends nothing.
    const auto sizesBefore = sizes.size();
    const auto rendersBefore = renders.size();
    // 1280 x 720 at scale 2.0 is again 2560 x 1440 device pixels, so no sizes or renders are
    // posted.
    layer._layout(QSizeF(1280, 720), 2.0);
    EXPECT_EQ(sizes.size(), sizesBefore);
    EXPECT_EQ(renders.size(), rendersBefore);
}

TEST_F(OverlayTest, DropsAPictureDecodedForAnOldSizeAndHandlesEmptyAndUnchanged)
{
    LibassSubtitleLayer layer(scope, playhead, documentWith(QStringLiteral("x")), QSize(640, 360));
    // No waitForEngine here. Clearing onFrame keeps engine frames from replacing the ones fed by
    // hand.
    scope.read(subtitleEngineProvider)->onFrame = nullptr; // only the frames given here
    layer._layout(QSizeF(640, 360), 1.0);
    // A frame arrives, then the area changes before its picture is decoded.
    layer._onFrame(changedFrame(100, 20));
    layer._layout(QSizeF(800, 450), 1.0);
    // The picture is decoded after the call returns. By then the area is 800 x 450, so the result
    // made for 640 x 360 is thrown away.
    QCoreApplication::processEvents();
    EXPECT_TRUE(layer.imageView()->image().isNull());
    // A frame for the current size is shown; an unchanged one keeps it; an empty one clears it.
    layer._onFrame(changedFrame(100, 20));
    QCoreApplication::processEvents();
    ASSERT_FALSE(layer.imageView()->image().isNull());
    EXPECT_EQ(layer.imageView()->box(), QRect(10, 20, 100, 20));
    // The shown picture is tagged with the size current when its frame arrived.
    EXPECT_EQ(layer.imageView()->frame(), QSize(800, 450));
    SubtitleFrame unchanged;
    unchanged.result = LirResult::unchanged;
    layer._onFrame(unchanged);
    QCoreApplication::processEvents();
    EXPECT_FALSE(layer.imageView()->image().isNull());
    // An empty frame clears at once, with no event processing needed.
    layer._onFrame(SubtitleFrame::empty());
    EXPECT_TRUE(layer.imageView()->image().isNull());
    // A newer frame wins over an older one still being decoded.
    layer._onFrame(changedFrame(100, 20));
    // Both frames start decoding before events run; only the later 50 x 10 one may end up shown.
    layer._onFrame(changedFrame(50, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(layer.imageView()->box().size(), QSize(50, 10));
}

TEST_F(OverlayTest, QuickEditsSendTheDocumentOnceAfterA30MsPause)
{
    ASSERT_TRUE(waitForEngine(scope));
    auto engine = scope.read(subtitleEngineProvider);
    LibassSubtitleLayer layer(scope, playhead, documentWith(QStringLiteral("a")), QSize(640, 360));
    QSignalSpy documents(engine.get(), &SubtitleEngine::documentPosted);
    for (const char* text : {"ab", "abc", "abcd"}) {
        layer.setDocument(documentWith(QString::fromLatin1(text)));
    }
    // The three calls come back to back and none sends synchronously. Only the pause afterwards
    // lets one document out.
    EXPECT_EQ(documents.size(), 0);
    ASSERT_TRUE(waitUntil([&] { return documents.size() > 0; }, 1s));
    // One later edit: the documents sent are the burst's last and this one, nothing between.
    layer.setDocument(documentWith(QStringLiteral("after")));
    // Argument 1 of documentPosted is checked as the document's text, so the test can tell which
    // edit was sent.
    ASSERT_TRUE(waitUntil([&] { return documents.last().at(1).toString().contains(QStringLiteral("after")); }, 1s));
    ASSERT_EQ(documents.size(), 2);
    EXPECT_TRUE(documents.first().at(1).toString().contains(QStringLiteral("abcd")));
}

TEST_F(OverlayTest, TheForcedPreferenceSwitchesBothControlsToTheApproximateRenderer)
{
    ASSERT_TRUE(waitForEngine(scope));
    LibassSubtitleLayer layer(scope, playhead, documentWith(QStringLiteral("Hello")), QSize(640, 360));
    layer.resize(640, 360);
    layer.show();
    LibassLinePreview line(scope);
    line.resize(320, 180);
    line.show();
    EXPECT_FALSE(layer.showsApproximate());
    EXPECT_FALSE(line.showsApproximate());
    // Setting the provider switches both widgets without showing them again.
    scope.set(previewForceApproximateProvider, true);
    EXPECT_TRUE(layer.showsApproximate());
    EXPECT_TRUE(line.showsApproximate());
    auto* chip = layer.findChild<QLabel*>(QStringLiteral("preview-approximate-chip"));
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(chip->accessibleName(), QStringLiteral("Preview may differ from export"));
    // While approximate, the native picture's view is hidden and the chip is visible in its place.
    EXPECT_FALSE(layer.imageView()->isVisible());
    layer.grab().save(shotPath(QStringLiteral("overlay-forced-approximate.png")));
    scope.set(previewForceApproximateProvider, false);
    EXPECT_FALSE(layer.showsApproximate());
    EXPECT_FALSE(chip->isVisible());
}

TEST_F(OverlayTest, TheLinePreviewRendersTheLineWhenItsEntryHasFinished)
{
    ASSERT_TRUE(waitForEngine(scope));
    // The line has a 300 ms entry fade. The preview's time is the end of that fade, as the case
    // table further down checks.
    const AssDocumentPtr doc = documentWith(QStringLiteral("{lirenna:tr in=fade:300}Line preview"), 10s, 12s);
    LibassLinePreview preview(scope);
    preview.resize(640, 400);
    preview.setLine(doc->events.first(), doc->styles.value(QStringLiteral("Default")), *doc->scriptInfo);
    preview.show();
    // A 16:9 frame across 640 wide is 360 high, centred in 400: (400 − 360) / 2 = 20.
    EXPECT_EQ(preview.frameRect(), QRect(0, 20, 640, 360)); // 16:9 inside 640 x 400
    ASSERT_TRUE(waitUntil([&] { return !preview.imageView()->image().isNull(); }));
    EXPECT_EQ(preview.imageView()->frame(), QSize(640, 360));
    preview.grab().save(shotPath(QStringLiteral("line-preview.png")));
    // Rendering the same line in a second preview shows it too (the renderer is shared).
    LibassLinePreview twin(scope);
    twin.resize(640, 360);
    twin.setLine(doc->events.first(), doc->styles.value(QStringLiteral("Default")), *doc->scriptInfo);
    twin.show();
    ASSERT_TRUE(waitUntil([&] { return !twin.imageView()->image().isNull(); }));
}

TEST_F(OverlayTest, TheLinePreviewShowsALineThatFadesIn)
{
    ASSERT_TRUE(waitForEngine(scope));
    // A 500 ms fade-in. The preview time lands at its end, so the pixels counted should be mostly
    // opaque.
    const AssDocumentPtr doc = documentWith(QStringLiteral("{\\fad(500,0)}Fading in"), 10s, 12s);
    LibassLinePreview preview(scope);
    preview.resize(640, 360);
    preview.setLine(doc->events.first(), doc->styles.value(QStringLiteral("Default")), *doc->scriptInfo);
    preview.show();
    ASSERT_TRUE(waitUntil([&] { return !preview.imageView()->image().isNull(); }));
    const QImage image = preview.imageView()->image().convertToFormat(QImage::Format_RGBA8888);
    int visible = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A pixel counts as visible above half opacity (alpha over 128).
            visible += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(visible, 200);
    preview.grab().save(shotPath(QStringLiteral("line-preview-fade-in.png")));
}

TEST_F(OverlayTest, TheApproximateNoticeFollowsTheLanguage)
{
    LibassSubtitleLayer layer(scope, playhead, documentWith(QStringLiteral("Hello")), QSize(640, 360));
    layer.resize(640, 360);
    scope.set(previewForceApproximateProvider, true);
    layer.show();
    auto* chip = layer.findChild<QLabel*>(QStringLiteral("preview-approximate-chip"));
    ASSERT_NE(chip, nullptr);
    // Changing the localization alone is not checked. The LanguageChange event sent next is what
    // the chip's text and accessible name are expected to follow.
    scope.set(appLocalizationsProvider, lookupAppLocalizations(AppLocale::fromTag(QStringLiteral("de"))));
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&layer, &change);
    EXPECT_EQ(chip->accessibleName(), QStringLiteral("Die Vorschau kann vom Export abweichen"));
    EXPECT_EQ(chip->text(), chip->accessibleName());
}

TEST(LinePreview, PreviewTimeIsTheEndOfTheEntryTransition)
{
    const struct {
        const char* text;
        Duration length;
        // An expected value of -1 means only a range check: strictly between 0 and 1000 ms.
        qint64 expected;
    } cases[] = {
        {"plain", 2s, 0},
        {"{lirenna:tr in=fade:300}x", 2s, 300},
        {"{lirenna:tr out=fade:300}x", 2s, 0},
        {"{lirenna:tr in=fade:2000 out=fade:2000}x", 1s, -1}, // clamped to fit the line
        // A fade written by hand: once it is over, or the middle when the fades overlap.
        {"{\\fad(500,0)}x", 2s, 500},
        {"{\\an8\\fad( 300 , 200 )}x", 2s, 300},
        {"{\\fad(800,800)}x", 1s, 500},
        {"{\\fad(3000,0)}x", 2s, 1000},
    };
    for (const auto& c : cases) {
        // Every line starts at 5 s, yet the expected values are 0–1000, so previewTimeMs measures
        // from the line's own start. Overlapping fades give the middle: \fad(800,800) on a 1 s
        // line gives 500. A fade-in longer than the line also gives the middle: 3000 ms on 2 s
        // gives 1000.
        const auto e = AssEvent::make(QStringLiteral("x"), 5s, 5s + c.length, QString::fromLatin1(c.text));
        const qint64 t = LibassLinePreview::previewTimeMs(*e);
        if (c.expected >= 0) {
            EXPECT_EQ(t, c.expected) << c.text;
        } else {
            EXPECT_GT(t, 0) << c.text;
            EXPECT_LT(t, 1000) << c.text;
        }
    }
}

TEST(OverlayWithoutNativeRenderer, TheApproximateRendererStandsInWithItsNotice)
{
    Scope scope;
    preparePreviewScope(scope);
    // Pointing the library at a path that does not exist makes the engine fail. The layer and the
    // line preview must then fall back to the approximate renderer.
    LirLibrary::setPath(QDir(tempDir()).filePath(QStringLiteral("missing/liblirenna_ass.so")));
    PlayheadValue playhead(1s);
    LibassSubtitleLayer layer(scope, playhead, documentWith(QStringLiteral("Still shown")), QSize(640, 360));
    layer.resize(640, 360);
    layer.show();
    LibassLinePreview line(scope);
    const AssDocumentPtr doc = documentWith(QStringLiteral("Line"));
    line.setLine(doc->events.first(), doc->styles.value(QStringLiteral("Default")), *doc->scriptInfo);
    line.resize(320, 180);
    line.show();
    auto engine = scope.read(subtitleEngineProvider);
    // Both widgets are checked only after the engine reports failure.
    ASSERT_TRUE(waitUntil([&] { return engine->status() == EngineStatus::failed; }));
    EXPECT_TRUE(layer.showsApproximate());
    EXPECT_TRUE(line.showsApproximate());
    auto* chip = layer.findChild<QLabel*>(QStringLiteral("preview-approximate-chip"));
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->isVisible());
    // The fallback still renders the document's line, not just the notice.
    ASSERT_NE(layer.approximateView()->preview()->shownEvent(), nullptr);
    layer.grab().save(shotPath(QStringLiteral("overlay-without-native.png")));
    // The library path was set through a static call, so it outlasts this test; useBundledLibrary
    // runs at the end for that reason.
    useBundledLibrary();
}
