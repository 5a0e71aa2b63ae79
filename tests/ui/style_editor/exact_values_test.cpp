// Exact values in the style sheet: numbers typed beside the sliders, color codes,
// and the eyedropper taking a color from what the window shows.
#include "style_sheet_fixture.h"

#include "ass/property_ranges.h"
#include "features/style_editor/style_sheet_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

using namespace lirenna;
using namespace lirenna::test;

namespace {

// Stands where the video is: a frame of two flat colors, left and right.
class FakeFrame final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints the left half 0x123456 and the right half 0xFEDCBA. The right rectangle starts at
    // width()/2 and spans width() - width()/2, so an odd width leaves no unpainted column: a width
    // of 201 gives 100 pixels on the left and 101 on the right.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width() / 2, height()), QColor(0x12, 0x34, 0x56));
        p.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), QColor(0xFE, 0xDC, 0xBA));
    }
};

} // namespace

class ExactValuesTest : public StyleSheetTest {
protected:
    // Looks the style up in the document that state holds now, so after each commit it returns the
    // new style and not the one from before the edit.
    const AssStyle& defaultStyle() { return *state().document->styles.value(QStringLiteral("Default")); }

    // Enter commits the typed text. Checks that commit by moving focus call typeInto alone.
    void typeAndEnter(QLineEdit* field, const QString& text)
    {
        typeInto(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

TEST_F(ExactValuesTest, TypedNumbersClampToTheSliderRangeAndCommitOnEnterOrLeaving)
{
    const QStringList ids = loadLines({{0, 2000, QStringLiteral("One")}});
    editor().select(ids[0]);
    openSheet();
    click(QStringLiteral("apply-to-all"));

    // Each case types text into a slider's value field and gives the value expected in the style
    // and the text the field shows afterwards.
    struct Case {
        const char* slider;
        const char* typed;
        double stored;
        const char* shown;
    };
    // The cases clamp at both ends (-999 to -180, 301 to 300, 9 to 10, 10.5 to 10) and store
    // 12.345 as 12.35. They accept a comma as the decimal mark and surrounding spaces. They also
    // show one decimal that can differ from the stored value (0.25 shown as 0.3).
    const Case cases[] = {
        {"angle", "45.5", 45.5, "45.5"}, {"angle", "-999", -180, "-180.0"}, {"angle", "12.345", 12.35, "12.3"},
        {"scaleX", "301", 300, "300.0"}, {"scaleX", "9", 10, "10.0"},       {"spacing", "2,5", 2.5, "2.5"},
        {"spacing", " 7 ", 7, "7.0"},    {"fontSize", "64", 64, "64.0"},    {"outline", "10.5", 10, "10.0"},
        {"shadow", "0.25", 0.25, "0.3"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.slider);
        // Outline lives on the stroke tab and shadow on the shadow tab. Every other slider here is
        // on the text tab, which is opened before its field is typed into.
        click(QStringLiteral("style-tab-")
              + (name == QStringLiteral("outline")      ? QStringLiteral("stroke")
                     : name == QStringLiteral("shadow") ? QStringLiteral("shadow")
                                                        : QStringLiteral("text")));
        auto* field = find<QLineEdit>(QStringLiteral("slider-") + name + QStringLiteral("-value"));
        auto* slider = find<QSlider>(QStringLiteral("slider-") + name);
        ASSERT_NE(field, nullptr);
        // Flushing before and after the edit closes any pending history step, so the depth count
        // sees exactly the one step this commit adds.
        history().flush();
        const int depth = int(history().state().past.size());
        typeAndEnter(field, QString::fromLatin1(c.typed));
        history().flush();
        const LineValue v =
            LineOverrides::valueOf(defaultStyle(), propertySlider(QLatin1StringView(c.slider)).property);
        // The property value is a variant. Integer properties are widened to double so that one
        // comparison serves both kinds.
        const double stored = std::holds_alternative<double>(v) ? std::get<double>(v) : std::get<int>(v);
        EXPECT_DOUBLE_EQ(stored, c.stored) << c.slider << " " << c.typed;
        EXPECT_EQ(field->text(), QString::fromLatin1(c.shown)) << c.slider << " " << c.typed;
        EXPECT_EQ(int(history().state().past.size()), depth + 1) << c.slider << " " << c.typed;
        // The handle follows the typed value.
        const PropertyRange range = propertySlider(QLatin1StringView(c.slider)).range;
        // A range with no divisions is taken to move in steps of 0.1. The handle position is the
        // distance from the minimum counted in steps, rounded.
        const double step = range.divisions > 0 ? range.step() : 0.1;
        EXPECT_EQ(slider->value(), int(std::lround((c.stored - range.minimum) / step))) << c.slider;
    }

    // Text that is no number changes nothing and shows the value that applies.
    click(QStringLiteral("style-tab-text"));
    auto* angle = find<QLineEdit>(QStringLiteral("slider-angle-value"));
    // Documents are compared by pointer, so an unchanged pointer means no edit was made.
    const auto before = state().document;
    typeAndEnter(angle, QStringLiteral("abc"));
    EXPECT_EQ(state().document, before);
    // The field falls back to the angle left by the last case, 12.35, shown as 12.3.
    EXPECT_EQ(angle->text(), QStringLiteral("12.3"));

    // What is being typed survives a change elsewhere, and leaving the field commits it.
    typeInto(angle, QStringLiteral("-30"));
    // A style change made while "-30" is still being typed must not replace the typed text.
    // Focusing another field then commits it, and the scaleX field shows the outside change.
    editor().setStyleProperty(defaultStyle(), LineProperty::scaleX, 150.0);
    EXPECT_EQ(angle->text(), QStringLiteral("-30"));
    find<QLineEdit>(QStringLiteral("slider-scaleY-value"))->setFocus(Qt::MouseFocusReason);
    EXPECT_DOUBLE_EQ(defaultStyle().angle, -30);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("slider-scaleX-value"))->text(), QStringLiteral("150.0"));
}

TEST_F(ExactValuesTest, TypedNumberInLineModeOverridesTheSelectedLineOnly)
{
    const QStringList ids = loadLines({{0, 2000, QStringLiteral("One")}, {2000, 4000, QStringLiteral("Two")}});
    editor().select(ids[1]);
    openSheet();
    // Without apply-to-all the typed angle becomes a \frz override on the selected second line,
    // and the first line's text is left alone.
    typeAndEnter(find<QLineEdit>(QStringLiteral("slider-angle-value")), QStringLiteral("15"));
    EXPECT_EQ(state().document->events[0]->text, QStringLiteral("One"));
    EXPECT_EQ(state().document->events[1]->text, QStringLiteral("{\\frz15}Two"));
}

TEST(StyleSheetTextTest, ColorCodesReadAndWrite)
{
    struct Case {
        const char* typed;
        std::optional<std::uint32_t> argb; // with a kept alpha of 0x80
    };
    // Six digits take the given alpha 0x80, and eight digits carry their own as AARRGGBB; case and
    // surrounding spaces do not matter. Wrong lengths, non-hex letters, a sign and non-ASCII
    // digits give no value.
    const Case cases[] = {
        {"#00FF00", 0x8000FF00u},   {"00ff00", 0x8000FF00u},   {" #AbCdEf ", 0x80ABCDEFu}, {"#FF112233", 0xFF112233u},
        {"#00112233", 0x00112233u}, {"#12345", std::nullopt},  {"#1234567", std::nullopt}, {"#GG0000", std::nullopt},
        {"", std::nullopt},         {"#+12345", std::nullopt}, {"#١٢٣٤٥٦", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = StyleSheetText::parseHexColor(QString::fromUtf8(c.typed), 0x80);
        EXPECT_EQ(parsed.has_value(), c.argb.has_value()) << c.typed;
        if (parsed && c.argb) {
            EXPECT_EQ(parsed->argb, *c.argb) << c.typed;
        }
    }
    // A fully opaque color prints as six digits. Any other alpha, zero included, prints all eight.
    EXPECT_EQ(StyleSheetText::hexColor(Color(0xFF0A0B0C)), QStringLiteral("#0A0B0C"));
    EXPECT_EQ(StyleSheetText::hexColor(Color(0x800A0B0C)), QStringLiteral("#800A0B0C"));
    EXPECT_EQ(StyleSheetText::hexColor(Color(0x00000000)), QStringLiteral("#00000000"));
}

TEST_F(ExactValuesTest, ColorCodeFieldSetsTheColorAndKeepsOrSetsItsAlpha)
{
    const QStringList ids = loadLines({{0, 2000, QStringLiteral("One")}});
    editor().select(ids[0]);
    openSheet();
    click(QStringLiteral("apply-to-all"));
    auto* hex = find<QLineEdit>(QStringLiteral("color-text-hex"));
    ASSERT_NE(hex, nullptr);
    // The default primary color is opaque white, so the field shows six digits.
    EXPECT_EQ(hex->text(), QStringLiteral("#FFFFFF"));

    // Eight digits set the alpha too, 0x80 here, and the field echoes all eight in upper case.
    typeInto(hex, QStringLiteral("#80e53935"));
    QTest::keyClick(hex, Qt::Key_Return);
    EXPECT_EQ(defaultStyle().primaryColour, Color(0x80E53935));
    EXPECT_EQ(hex->text(), QStringLiteral("#80E53935"));

    // Six digits keep the alpha, as the swatches do; leaving the field commits.
    typeInto(hex, QStringLiteral("00FF00"));
    find<QLineEdit>(QStringLiteral("slider-angle-value"))->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(defaultStyle().primaryColour, Color(0x8000FF00));
    EXPECT_EQ(find<QLabel>(QStringLiteral("color-text-human"))->text(), QStringLiteral("#00FF00 · 50% opaque"));

    const auto before = state().document;
    // Too few digits commit nothing. The field shows the current color again, in eight digits
    // because its alpha is 0x80.
    typeInto(hex, QStringLiteral("#12"));
    QTest::keyClick(hex, Qt::Key_Return);
    EXPECT_EQ(state().document, before);
    EXPECT_EQ(hex->text(), QStringLiteral("#8000FF00"));
}

TEST_F(ExactValuesTest, EyedropperTakesTheColorUnderThePointerAndKeepsTheAlpha)
{
    // The line's \1a&H40& is an ASS alpha, which counts transparency. As an ARGB alpha that is
    // 0xFF - 0x40 = 0xBF.
    const QStringList ids = loadLines({{0, 2000, QStringLiteral("{\\1a&H40&}One")}});
    editor().select(ids[0]);
    editor();
    // The sheet beside a picture, in one window, as the editor shows them.
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* frame = new FakeFrame(&window);
    frame->setMinimumSize(200, 120);
    row->addWidget(frame);
    auto* sheetInWindow = new StyleEditorSheet(session->scope, &window);
    row->addWidget(sheetInWindow);
    window.resize(700, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto* button = window.findChild<QAbstractButton*>(QStringLiteral("color-text-eyedropper"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->accessibleName().isEmpty());
    // Clicks the eyedropper button and returns the overlay it shows, or null if none is visible.
    // The QPointer lets later checks notice an overlay that has been deleted.
    auto openOverlay = [&]() -> QPointer<QWidget> {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        for (QWidget* w : window.findChildren<QWidget*>(QStringLiteral("eyedropper-overlay"))) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    };
    // The overlay must cover the whole window. A click at a frame point, mapped into window
    // coordinates, picks or cancels, and afterwards the overlay is gone or hidden.
    auto pickAt = [&](QPoint inFrame, Qt::MouseButton mouseButton) {
        QPointer<QWidget> overlay = openOverlay();
        ASSERT_NE(overlay, nullptr);
        ASSERT_TRUE(overlay->isVisible());
        EXPECT_EQ(overlay->geometry(), window.rect());
        QTest::mouseClick(overlay, mouseButton, {}, frame->mapTo(&window, inFrame));
        EXPECT_TRUE(!overlay || !overlay->isVisible());
    };

    // Line mode: an override with the color picked and the line's own alpha (0x40 transparent).
    pickAt(QPoint(frame->width() / 4, frame->height() / 2), Qt::LeftButton);
    const AssStyle& style = *state().document->styles.value(QStringLiteral("Default"));
    // A quarter of the way across, the frame is 0x123456, so the picked color with alpha 0xBF
    // gives 0xBF123456.
    EXPECT_EQ(LineOverrides::effective(*state().document->events[0], style)->primaryColour, Color(0xBF123456));

    // A right click gives up; so does Escape.
    const auto before = state().document;
    // The right half is 0xFEDCBA, so a pick here would show in the document. The right click and
    // Escape must both leave the pointer unchanged.
    pickAt(QPoint(frame->width() * 3 / 4, frame->height() / 2), Qt::RightButton);
    QPointer<QWidget> overlay = openOverlay();
    ASSERT_NE(overlay, nullptr);
    QTest::keyClick(overlay, Qt::Key_Escape);
    EXPECT_TRUE(!overlay || !overlay->isVisible());
    EXPECT_EQ(state().document, before);
}
