// Renders small scripts through LirContext with the delivered fonts only and
// compares them with reference pictures in tests/data/render. Set
// LIRENNA_UPDATE_RENDER_REFERENCES=1 to write new references (then look at them).
#include "lir_context.h"
#include "local_fonts.h"
#include "png_image.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace lirenna;
using namespace lirenna::test;

namespace {

// The frame matches PlayResX and PlayResY in script(), so script coordinates land one to one on
// frame pixels, and renderCase passes the same numbers to setSizes.
constexpr int frameW = 384;
constexpr int frameH = 216;

// Builds a whole script from a fixed header: Script Info, the Styles section with its 23-field
// Format line, the given Style lines, then the Events header and the given Dialogue lines.
QString script(const QString& styles, const QString& events)
{
    return QStringLiteral("[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 216\nWrapStyle: 0\n\n"
                          "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
                          "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
                          "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n")
        + styles
        + QStringLiteral("\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
                         "Text\n")
        + events;
}

// rest must hold the remaining 20 fields in Format order, from PrimaryColour to Encoding. Each
// chained arg fills the lowest marker still open, so name, font, size and rest go to %1 to %4.
QString style(const QString& name, const QString& font, int size, const QString& rest)
{
    return QStringLiteral("Style: %1,%2,%3,%4\n").arg(name, font).arg(size).arg(rest);
}

// Layer 0, zero margins so the style's margins apply, and empty Name and Effect. The default span
// of 0 to 5 s covers every time a case renders (1000 or 3500 ms).
QString dialogue(const QString& styleName, const QString& text, const QString& start = QStringLiteral("0:00:00.00"),
                 const QString& end = QStringLiteral("0:00:05.00"))
{
    return QStringLiteral("Dialogue: 0,%1,%2,%3,,0,0,0,,%4\n").arg(start, end, styleName, text);
}

// White text without border; yellow on blue outline with shadow; an opaque box.
const QString plainStyle =
    QStringLiteral("&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,0,0,2,10,10,20,1");
// Colours are &HAABBGGRR, so the primary is yellow. Fields: Bold -1, BorderStyle 1 with Outline 3
// and Shadow 3, and a half-transparent back colour that draws the shadow.
const QString outlineStyle =
    QStringLiteral("&H0000FFFF,&H000000FF,&H00A04000,&H80000000,-1,0,0,0,100,100,0,0,1,3,3,2,10,10,20,1");
// BorderStyle 3 draws the opaque box with Outline 4 as its padding, no shadow, and Alignment 5
// centres the text in the frame.
const QString boxStyle =
    QStringLiteral("&H00FFFFFF,&H000000FF,&H00602080,&H00000000,0,0,0,0,100,100,0,0,3,4,0,5,10,10,20,1");

// One rendered picture. name also names the reference file render/<name>.png; timeMs is the moment
// rendered; fallback goes to localFontConfig.
struct Case {
    const char* name;
    QString document;
    qint64 timeMs;
    HanFallback fallback;
};

// The three cjk cases share text, font and size and differ only in fallback, which
// HanFallbacksDrawDifferentRegionalForms relies on. For "moving" at 3500 ms of a 5 s line, \move
// is 70% along: x = 40 + 0.7 × 260 = 222 and y = 190 − 0.7 × 130 = 99.
std::vector<Case> cases()
{
    const QString han = QStringLiteral("直骨角 今天说话");
    return {
        {"plain", script(style("Default", "Arimo", 28, plainStyle), dialogue("Default", "Plain line, Arimo")), 1000,
         HanFallback::ja},
        {"outline_shadow",
         script(style("Default", "Tinos", 32, outlineStyle), dialogue("Default", "Outline {\\i1}and{\\i0} shadow")),
         1000, HanFallback::ja},
        {"box", script(style("Default", "Bangers", 30, boxStyle), dialogue("Default", "Boxed LINE\\Nsecond row")), 1000,
         HanFallback::ja},
        {"cjk_ja", script(style("Default", "Arimo", 30, plainStyle), dialogue("Default", han)), 1000, HanFallback::ja},
        {"cjk_zh", script(style("Default", "Arimo", 30, plainStyle), dialogue("Default", han)), 1000, HanFallback::zh},
        {"cjk_tw", script(style("Default", "Arimo", 30, plainStyle), dialogue("Default", han)), 1000, HanFallback::tw},
        {"moving",
         script(style("Default", "Luckiest Guy", 26, outlineStyle),
                dialogue("Default", "{\\move(40,190,300,60)\\fad(0,1000)\\frz8}Moving")),
         3500, HanFallback::ja},
    };
}

// Fill colour for the flattened frame. It is not black, so dark outlines and shadows stay visible
// against it.
constexpr quint8 background[3] = {36, 44, 52};

// The frame as a video would show it: the premultiplied picture over a plain background.
RgbImage flatten(const LirRender& render)
{
    // Every pixel starts as the background. Frame pixels are then blended over it, and parts of
    // the frame outside the rendered rectangle keep it.
    RgbImage image{frameW, frameH, QByteArray(frameW * frameH * 3, '\0')};
    auto* out = reinterpret_cast<quint8*>(image.rgb.data());
    for (int i = 0; i < frameW * frameH; ++i) {
        std::copy(background, background + 3, out + 3 * i);
    }
    // With no frame, for example when nothing is on screen, the plain background is the result.
    if (!render.frame) {
        return image;
    }
    // The rendered frame covers the rectangle at f.x, f.y with 4 bytes a pixel, colour first and
    // alpha at s[3]. Its rows are f.width × 4 bytes apart. The index is not clipped, so the
    // rectangle must lie within the 384×216 frame.
    const LirFrame& f = *render.frame;
    const auto* in = reinterpret_cast<const quint8*>(f.pixels.constData());
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            const quint8* s = in + 4 * (y * f.width + x);
            quint8* d = out + 3 * ((f.y + y) * frameW + f.x + x);
            for (int c = 0; c < 3; ++c) {
                // Premultiplied "over" with rounding: out = src + dst × (255 − alpha) / 255.
                // Example: src 100, alpha 128, dst 36 gives (36 × 127 + 127) / 255 = 18, so 118.
                d[c] = static_cast<quint8>(s[c] + (d[c] * (255 - s[3]) + 127) / 255);
            }
        }
    }
    return image;
}

struct Difference {
    double meanAbs = 0;
    int pixelsOff = 0; // pixels with a channel off by more than 24
};

// Both pictures must have the same size; the test asserts this before calling. Example: one pixel
// off by (30, 0, 0) adds 30 to the sum and counts once in pixelsOff.
Difference compare(const RgbImage& a, const RgbImage& b)
{
    Difference d;
    double sum = 0;
    for (int i = 0; i < a.width * a.height; ++i) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int delta = std::abs(int(quint8(a.rgb[3 * i + c])) - int(quint8(b.rgb[3 * i + c])));
            sum += delta;
            worst = std::max(worst, delta);
        }
        d.pixelsOff += worst > 24 ? 1 : 0;
    }
    // Averages over every channel of every pixel. A limit of 0.5 therefore allows a total
    // difference of 0.5 × 3 × 82944 = 124416.
    d.meanAbs = sum / (3.0 * a.width * a.height);
    return d;
}

// A fresh context for each case keeps fonts and Han fallback from leaking between cases. A render
// that does not report changed is recorded as a failure, but its picture is still flattened and
// returned.
RgbImage renderCase(const Case& c)
{
    auto context = LirContext::create(localFontConfig(c.fallback));
    context->setSizes(frameW, frameH, frameW, frameH);
    context->setDocument(c.document);
    const LirRender render = context->render(c.timeMs);
    EXPECT_EQ(render.result, LirResult::changed) << c.name;
    return flatten(render);
}

class RenderReference : public ::testing::Test {
protected:
    void SetUp() override { useBundledLibrary(); }
};

} // namespace

TEST_F(RenderReference, ScriptsMatchTheirReferences)
{
    // Only the value 1 turns on update mode; any other value, or an unset variable, compares
    // against the references.
    const bool update = qEnvironmentVariableIntValue("LIRENNA_UPDATE_RENDER_REFERENCES") == 1;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const RgbImage actual = renderCase(c);
        const QString reference = dataPath(QStringLiteral("render/%1.png").arg(QLatin1String(c.name)));
        // In update mode the picture becomes the new reference and no comparison runs, so the test
        // passes whatever was drawn.
        if (update) {
            ASSERT_TRUE(writePng(reference, actual));
            continue;
        }
        const RgbImage expected = readPng(reference);
        ASSERT_FALSE(expected.isNull()) << "missing reference " << reference.toStdString();
        ASSERT_EQ(expected.width, actual.width);
        ASSERT_EQ(expected.height, actual.height);
        const Difference d = compare(expected, actual);
        const QString saved = tempDir() + QStringLiteral("/%1-actual.png").arg(QLatin1String(c.name));
        // The pixel limit is 82944 / 500 = 165 in integer division. The actual picture is written
        // only when a limit is broken, so passing runs leave no files.
        if (d.meanAbs > 0.5 || d.pixelsOff > frameW * frameH / 500) {
            writePng(saved, actual);
        }
        EXPECT_LE(d.meanAbs, 0.5) << "actual picture: " << saved.toStdString();
        EXPECT_LE(d.pixelsOff, frameW * frameH / 500) << "actual picture: " << saved.toStdString();
    }
}

TEST_F(RenderReference, HanFallbacksDrawDifferentRegionalForms)
{
    const std::vector<Case> all = cases();
    // The result of find_if is dereferenced unchecked, so each name looked up must be in cases().
    const auto find = [&](const char* name) {
        return *std::find_if(all.begin(), all.end(), [&](const Case& c) { return qstrcmp(c.name, name) == 0; });
    };
    const RgbImage ja = renderCase(find("cjk_ja"));
    const RgbImage zh = renderCase(find("cjk_zh"));
    const RgbImage tw = renderCase(find("cjk_tw"));
    // Each pair must differ in at least one pixel by more than 24. This shows that the fallback
    // setting changes the glyphs drawn for the same text.
    EXPECT_GT(compare(ja, zh).pixelsOff, 0);
    EXPECT_GT(compare(zh, tw).pixelsOff, 0);
    EXPECT_GT(compare(ja, tw).pixelsOff, 0);
}

TEST_F(RenderReference, ArialAndTheOtherProprietaryNamesRenderWithTheirSubstitutes)
{
    const struct {
        const char* proprietary;
        const char* substitute;
    } pairs[] = {{"Arial", "Arimo"}, {"Times New Roman", "Tinos"}, {"Courier New", "Cousine"}};
    const auto draw = [](const QString& font) {
        return renderCase({"alias",
                           script(style("Default", font, 28, plainStyle), dialogue("Default", "Hamburgefonstiv 123")),
                           1000, HanFallback::ja});
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.proprietary);
        const RgbImage proprietary = draw(QString::fromLatin1(pair.proprietary));
        // Zero pixels off means the substitute draws the same picture as the proprietary name,
        // within the tolerance of 24 per channel.
        EXPECT_EQ(compare(proprietary, draw(QString::fromLatin1(pair.substitute))).pixelsOff, 0);
        // And the font name matters at all: Bangers draws something else.
        EXPECT_GT(compare(proprietary, draw(QStringLiteral("Bangers"))).pixelsOff, 100);
    }
}

TEST_F(RenderReference, LibassFindsEveryDeliveredFamilyByName)
{
    const auto draw = [](const QString& font) {
        return renderCase({"family", script(style("Default", font, 28, plainStyle), dialogue("Default", "Hamburg 123")),
                           1000, HanFallback::ja});
    };
    // An unknown family falls back to the sans-serif list, whose first member is Arimo.
    const RgbImage fallback = draw(QStringLiteral("No Such Family"));
    // The baseline for the loop: any family that libass could not find would draw the same as this
    // fallback.
    EXPECT_EQ(compare(fallback, draw(QStringLiteral("Arimo"))).pixelsOff, 0);
    for (const char* family :
         {"Tinos", "Cousine", "Bangers", "Luckiest Guy", "Noto Sans JP", "Noto Sans SC", "Noto Sans TC", "Noto Sans KR",
          "Noto Sans Arabic", "Noto Sans Devanagari", "Noto Sans Thai"}) {
        // More than 20 differing pixels shows the family was found by name and did not fall back
        // to Arimo.
        EXPECT_GT(compare(fallback, draw(QString::fromLatin1(family))).pixelsOff, 20) << family;
    }
}
