// End to end: a look chosen in the sheet, written as ASS and drawn by the real
// renderer with the delivered fonts, shows on the frame.
#include "../../core/renderer/local_fonts.h"
#include "style_sheet_fixture.h"

#include "ass/ass_generator.h"
#include "ass/style_presets.h"
#include "lir_context.h"

#include <QComboBox>

#include <cmath>

using namespace lirenna;
using namespace lirenna::test;

namespace {

constexpr int frameW = 960;
constexpr int frameH = 540;

// Counts opaque-enough frame pixels near a color (premultiplied RGBA from the renderer).
struct Frame {
    LirRender render;

    int near(Color c, int minAlpha = 200, int tolerance = 40) const
    {
        if (!render.frame) {
            return 0;
        }
        const LirFrame& f = *render.frame;
        const auto* p = reinterpret_cast<const quint8*>(f.pixels.constData());
        int count = 0;
        for (int i = 0; i < f.width * f.height; ++i) {
            const int a = p[4 * i + 3];
            if (a < minAlpha) {
                continue;
            }
            const int r = p[4 * i] * 255 / a;
            const int g = p[4 * i + 1] * 255 / a;
            const int b = p[4 * i + 2] * 255 / a;
            if (std::abs(r - c.red()) <= tolerance && std::abs(g - c.green()) <= tolerance
                && std::abs(b - c.blue()) <= tolerance) {
                ++count;
            }
        }
        return count;
    }
    int area() const { return render.frame ? render.frame->width * render.frame->height : 0; }
};

} // namespace

class StyleRenderTest : public StyleSheetTest {
protected:
    void SetUp() override
    {
        StyleSheetTest::SetUp();
        useBundledLibrary();
        context = LirContext::create(localFontConfig());
        context->setSizes(frameW, frameH, frameW, frameH);
    }

    Frame renderMiddle()
    {
        const AssEvent& line = *state().document->events.first();
        context->setDocument(AssGenerator::generate(*state().document));
        const qint64 middle =
            std::chrono::duration_cast<std::chrono::milliseconds>(line.start + (line.end - line.start) / 2).count();
        return Frame{context->render(middle)};
    }

    std::unique_ptr<LirContext> context;
};

TEST_F(StyleRenderTest, EveryPresetAndATransitionShowOnTheFrame)
{
    for (const StylePreset& preset : StylePreset::all()) {
        SCOPED_TRACE(preset.id.toStdString());
        const QStringList ids = loadLines({{0, 4000, QStringLiteral("HHHH")}});
        editor().select(ids[0]);
        if (!sheet) {
            openSheet();
        }
        auto* toAll = find<QAbstractButton>(QStringLiteral("apply-to-all"));
        if (toAll->isChecked() != preset.box) {
            toAll->click(); // a box is a style's look; the rest are applied per line
        }
        click(QStringLiteral("preset-") + preset.id);
        click(QStringLiteral("apply-transition")); // the entry/exit chosen in the section: none
        // Per line the look is written as tags; on the style, the line keeps its text.
        ASSERT_EQ(texts().first() == QStringLiteral("HHHH"), preset.box) << texts().first().toStdString();

        const Frame frame = renderMiddle();
        ASSERT_EQ(frame.render.result, LirResult::changed);
        EXPECT_GT(frame.near(preset.primaryColour), 60) << "fill";
        if (preset.box) {
            // The box fills far more of the picture than the glyphs do.
            EXPECT_GT(frame.near(preset.outlineColour, 150), frame.area() / 3) << "box";
        } else if (preset.outline >= 2) {
            EXPECT_GT(frame.near(preset.outlineColour), 40) << "outline";
        }
    }
}

TEST_F(StyleRenderTest, AppliedFadeEntryIsHalfwayAtItsMiddle)
{
    const QStringList ids = loadLines({{0, 4000, QStringLiteral("HHHH")}});
    editor().select(ids[0]);
    openSheet();
    auto* entry = sheet->findChild<QComboBox*>(QStringLiteral("transition-in/none"));
    ASSERT_NE(entry, nullptr);
    const int fade = entry->findData(QStringLiteral("transition-in-item-fade"), Qt::UserRole + 2);
    entry->setCurrentIndex(fade);
    Q_EMIT entry->activated(fade);
    click(QStringLiteral("apply-transition"));

    context->setDocument(AssGenerator::generate(*state().document));
    const LirRender early = context->render(200); // halfway through a 400 ms fade
    const LirRender settled = context->render(2000);
    ASSERT_TRUE(early.frame && settled.frame);
    auto maxAlpha = [](const LirFrame& f) {
        int best = 0;
        for (int i = 3; i < f.pixels.size(); i += 4) {
            best = std::max(best, int(quint8(f.pixels[i])));
        }
        return best;
    };
    EXPECT_GT(maxAlpha(*settled.frame), 240);
    EXPECT_LT(maxAlpha(*early.frame), 200);
    EXPECT_GT(maxAlpha(*early.frame), 60);
}
