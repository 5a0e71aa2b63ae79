// The subtitle edit dialog in a real editor scope: tag insertion, hidden tags
// under real typing, the color and font tools, the missing-glyph warning, the
// libass preview and Save as one undo step.
#include "../../core/editor/editor_fixture.h"
#include "../../core/renderer/local_fonts.h"

#include "ass/ass_generator.h"
#include "ass/hide_tags_controller.h"
#include "ass/transition_engine.h"
#include "common/color_picker.h"
#include "common/playhead_value.h"
#include "common/snack_bar.h"
#include "features/edit_dialog/font_list_dialog.h"
#include "features/edit_dialog/line_preview_box.h"
#include "features/edit_dialog/spell_marks.h"
#include "features/edit_dialog/subtitle_edit_dialog.h"
#include "features/edit_dialog/text_field_highlighter.h"
#include "features/fonts/missing_glyphs.h"
#include "features/preview/libass_line_preview.h"
#include "features/preview/libass_subtitle_layer.h"
#include "features/preview/preview_providers.h"
#include "features/preview/subtitle_image.h"
#include "features/preview/video_preview.h"
#include "features/preview/video_preview_pane.h"
#include "fonts/fonts_controller.h"
#include "lir_context.h"
#include "reading/reading_controller.h"
#include "storage/preferences.h"

#include <QApplication>
#include <QComboBox>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>

using namespace lirenna;
using namespace lirenna::test;

class EditDialogTest : public EditorTest {
protected:
    void SetUp() override
    {
        Preferences::remove(HideTagsController::preferenceKey);
        EditorTest::SetUp();
        useBundledLibrary();
        const FontPaths paths{bundledFontsDir(), file(QStringLiteral("imported")), file(QStringLiteral("fontconfig")),
                              file(QStringLiteral("fc-cache"))};
        library = std::make_shared<FontLibrary>(std::make_shared<FontBoxStore>(), paths);
        session->scope.overrideWith<std::shared_ptr<FontLibrary>>(fontLibraryProvider,
                                                                  [this](Ref&) { return library; });
    }
    void TearDown() override
    {
        delete dialog.data();
        EditorTest::TearDown();
    }

    // Opens the dialog for the first line of a document holding one line with text.
    SubtitleEditDialog& open(const QString& text, bool hideTags, int startMs = 1000, int endMs = 3000)
    {
        session->scope.read(hideTagsProvider)->set(hideTags);
        loadLines({{startMs, endMs, text}});
        dialog = new SubtitleEditDialog(session->scope, state().document->events.first());
        dialog->show();
        return *dialog;
    }
    QPlainTextEdit* field() { return dialog->textField(); }
    void select(qsizetype from, qsizetype to)
    {
        QTextCursor c = field()->textCursor();
        c.setPosition(int(from));
        c.setPosition(int(to), QTextCursor::KeepAnchor);
        field()->setFocus();
        field()->setTextCursor(c);
    }
    void press(const QString& key)
    {
        // Dialogs closed before are gone, so findChild sees only the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialog->findChild<QToolButton*>(key)->click();
    }
    FontsController& fonts() { return *session->scope.read(fontsProvider); }
    bool fontsComplete()
    {
        return waitUntil([&] { return fonts().state().registry.complete && fonts().state().glyphs.has_value(); },
                         std::chrono::seconds(60));
    }

    std::shared_ptr<FontLibrary> library;
    QPointer<SubtitleEditDialog> dialog;
};

TEST_F(EditDialogTest, BoldWrapsTheSelectionWithTagsHidden)
{
    open(QStringLiteral("{\\b1}Hello world"), true);
    EXPECT_EQ(field()->objectName(), QStringLiteral("edit-text-true"));
    EXPECT_EQ(field()->toPlainText(), QStringLiteral("Hello world"));
    select(6, 11);
    press(QStringLiteral("edit-tool-bold"));
    EXPECT_EQ(dialog->rawText(), QStringLiteral("{\\b1}Hello {\\b1}world{\\r}"));
    EXPECT_EQ(field()->toPlainText(), QStringLiteral("Hello world"));
    EXPECT_EQ(field()->textCursor().position(), 11);
    EXPECT_FALSE(field()->textCursor().hasSelection());
}

// Where each tool puts its block, by mode and cursor.
TEST_F(EditDialogTest, ToolsInsertTheirBlockWhereTheCursorRules)
{
    struct Case {
        const char* name;
        QString text;
        bool hidden;
        qsizetype from, to; // -1: the field was never focused
        QString tool;
        QString expected;
    };
    const AssEventPtr plain =
        AssEvent::make(QStringLiteral("x"), Duration(0), std::chrono::seconds(2), QStringLiteral("Hi there"));
    const QString fade = TransitionEngine::apply(TransitionSpec{}.copyWith(TransitionPreset::fade, 300), *plain,
                                                 AssStyle{}, AssScriptInfo{});
    ASSERT_TRUE(fade.startsWith(QStringLiteral("{lirenna:tr")));
    const QList<Case> cases{
        {"never focused, shown: raw start", QStringLiteral("{\\i1}Hi"), false, -1, -1,
         QStringLiteral("edit-tool-outline"), QStringLiteral("{\\bord3\\3c&H00000000&}{\\i1}Hi")},
        {"shown, selection wraps raw", QStringLiteral("Hi there"), false, 3, 8, QStringLiteral("edit-tool-shadow"),
         QStringLiteral("Hi {\\shad2\\4c&H000000&\\4a&H80&}there{\\r}")},
        {"shown, collapsed cursor inserts", QStringLiteral("Hi there"), false, 2, 2, QStringLiteral("edit-tool-bold"),
         QStringLiteral("Hi{\\b1} there")},
        {"hidden, cursor at 0 lands behind leading blocks", QStringLiteral("{\\an8}{\\i1}Hi"), true, 0, 0,
         QStringLiteral("edit-tool-bold"), QStringLiteral("{\\an8}{\\i1}{\\b1}Hi")},
        {"hidden, selection end stays in front of blocks there", QStringLiteral("ab{\\i1}cd"), true, 0, 2,
         QStringLiteral("edit-tool-bold"), QStringLiteral("{\\b1}ab{\\r}{\\i1}cd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.text, c.hidden);
        if (c.from >= 0) {
            select(c.from, c.to);
        }
        press(c.tool);
        EXPECT_EQ(dialog->rawText(), c.expected);
        delete dialog.data();
    }

    // A transition line: in every mode, never focused or with the cursor or a
    // selection at the very start, the block lands behind the marker and the
    // generated block, so the line keeps its transition.
    const QString behindMarker = fade.left(fade.indexOf(QStringLiteral("Hi there")));
    const struct {
        bool hidden;
        qsizetype from, to;
        QString expected;
    } transitionCases[] = {
        {false, -1, -1, behindMarker + QStringLiteral("{\\b1}Hi there")},
        {false, 0, 0, behindMarker + QStringLiteral("{\\b1}Hi there")},
        {false, 0, behindMarker.size() + 2, behindMarker + QStringLiteral("{\\b1}Hi{\\r} there")},
        {true, 0, 0, behindMarker + QStringLiteral("{\\b1}Hi there")},
    };
    for (const auto& c : transitionCases) {
        SCOPED_TRACE(testing::Message() << "hidden " << c.hidden << " from " << c.from << " to " << c.to);
        open(fade, c.hidden);
        if (c.from >= 0) {
            select(c.from, c.to);
        }
        press(QStringLiteral("edit-tool-bold"));
        EXPECT_EQ(dialog->rawText(), c.expected);
        EXPECT_EQ(TransitionEngine::specOf(dialog->rawText()).inPreset, TransitionPreset::fade);
        delete dialog.data();
    }
}

// Italic, Underline, Strikeout and Size follow the rules of the other tools: the
// selection is wrapped, and nothing lands in front of a transition's marker. Each
// tag changes what the renderer draws.
TEST_F(EditDialogTest, StyleToolsWrapTheSelectionAndRender)
{
    const auto chooseSize = [&](const QString& size) {
        auto* menu = dialog->findChild<QMenu*>(QStringLiteral("edit-tool-size-menu"));
        ASSERT_NE(menu, nullptr);
        Q_EMIT menu->aboutToShow(); // as the button does before it shows the menu
        auto* action = menu->findChild<QAction*>(QStringLiteral("edit-size-") + size);
        ASSERT_NE(action, nullptr);
        action->trigger();
    };
    EXPECT_EQ(SubtitleEditDialog::sizeChoices(48), (QList<double>{24, 36, 60, 72, 96}));
    EXPECT_EQ(SubtitleEditDialog::sizeChoices(1), (QList<double>{1, 2}));

    const auto context = LirContext::create(localFontConfig());
    context->setSizes(960, 540, 960, 540);
    const auto render = [&](const QString& text) {
        auto document = AssDocument::empty();
        document->events.append(AssEvent::make(QStringLiteral("r"), 0s, 4s, text));
        context->setDocument(AssGenerator::generate(*document));
        const LirRender frame = context->render(1000);
        return frame.frame ? QImage(reinterpret_cast<const uchar*>(frame.frame->pixels.constData()), frame.frame->width,
                                    frame.frame->height, frame.frame->width * 4, QImage::Format_RGBA8888_Premultiplied)
                                 .copy()
                           : QImage();
    };
    const QImage plain = render(QStringLiteral("Hi there"));
    ASSERT_FALSE(plain.isNull());

    const AssEventPtr line =
        AssEvent::make(QStringLiteral("x"), Duration(0), std::chrono::seconds(2), QStringLiteral("Hi there"));
    const QString fade = TransitionEngine::apply(TransitionSpec{}.copyWith(TransitionPreset::fade, 300), *line,
                                                 AssStyle{}, AssScriptInfo{});
    const QString behindMarker = fade.left(fade.indexOf(QStringLiteral("Hi there")));
    const struct {
        QString tool;
        QString tag;
    } tools[] = {
        {QStringLiteral("edit-tool-italic"), QStringLiteral("{\\i1}")},
        {QStringLiteral("edit-tool-underline"), QStringLiteral("{\\u1}")},
        {QStringLiteral("edit-tool-strikeout"), QStringLiteral("{\\s1}")},
        {QStringLiteral("edit-tool-size"), QStringLiteral("{\\fs96}")},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.tool.toStdString());
        const auto use = [&] {
            if (t.tool == QStringLiteral("edit-tool-size")) {
                chooseSize(QStringLiteral("96"));
            } else {
                press(t.tool);
            }
        };
        open(QStringLiteral("Hi there"), false);
        EXPECT_EQ(dialog->findChild<QToolButton*>(t.tool)->accessibleName(),
                  dialog->findChild<QToolButton*>(t.tool)->text());
        select(3, 8);
        use();
        EXPECT_EQ(dialog->rawText(), QStringLiteral("Hi ") + t.tag + QStringLiteral("there{\\r}"));
        const QImage styled = render(dialog->rawText());
        EXPECT_FALSE(styled.isNull());
        EXPECT_NE(styled, plain) << "the renderer drew the same picture";
        delete dialog.data();

        // Never focused on a transition line: behind the marker.
        open(fade, false);
        use();
        EXPECT_EQ(dialog->rawText(), behindMarker + t.tag + QStringLiteral("Hi there"));
        delete dialog.data();
    }
    // Twice the size: the line is drawn about twice as tall.
    const QImage big = render(QStringLiteral("{\\fs96}Hi there"));
    EXPECT_NEAR(double(big.height()) / plain.height(), 2.0, 0.25);
}

// With tags shown, override blocks are coloured; another rule's format merges
// with theirs; with tags hidden nothing is coloured by the block rule.
TEST_F(EditDialogTest, OverrideBlocksAreColouredWhileTagsAreShown)
{
    open(QStringLiteral("Hi {\\b1\\1c&H0000FF&}there{\\r}"), false);
    const auto formatAt = [&](int position) {
        const QTextBlock block = field()->document()->findBlock(position);
        for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
            if (position - block.position() >= r.start && position - block.position() < r.start + r.length) {
                return r.format;
            }
        }
        return QTextCharFormat();
    };
    const QString text = field()->toPlainText();
    const int brace = int(text.indexOf(u'{'));
    const int name = int(text.indexOf(QStringLiteral("\\1c")));
    const int value = int(text.indexOf(QStringLiteral("&H0000FF")));
    const QColor tagColor = formatAt(brace).foreground().color();
    EXPECT_TRUE(formatAt(brace).hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(formatAt(name + 2).foreground().color(), tagColor);
    EXPECT_TRUE(formatAt(value).hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_NE(formatAt(value).foreground().color(), tagColor);
    EXPECT_FALSE(formatAt(0).hasProperty(QTextFormat::ForegroundBrush)); // "Hi"
    EXPECT_FALSE(formatAt(int(text.indexOf(QStringLiteral("there")))).hasProperty(QTextFormat::ForegroundBrush));

    // A further rule (a wavy underline on "b1") keeps the block's colour under it.
    dialog->textHighlighter()->addRule([](const QString& paragraph, const TextFieldHighlighter::Mark& mark) {
        const qsizetype at = paragraph.indexOf(QStringLiteral("b1"));
        if (at < 0) {
            return;
        }
        QTextCharFormat f;
        f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        mark(int(at), 2, f);
    });
    const int b1 = int(text.indexOf(QStringLiteral("b1")));
    EXPECT_EQ(formatAt(b1).underlineStyle(), QTextCharFormat::WaveUnderline);
    EXPECT_EQ(formatAt(b1).foreground().color(), tagColor);
    dialog->grab().save(QDir(tempDir()).filePath(QStringLiteral("edit-dialog-colouring.png")));

    // Hidden tags: the new field keeps the further rule, without the block colours.
    dialog->switchTagMode(true);
    EXPECT_EQ(field()->toPlainText(), QStringLiteral("Hi there"));
    for (int i = 0; i < field()->toPlainText().size(); ++i) {
        EXPECT_FALSE(formatAt(i).hasProperty(QTextFormat::ForegroundBrush)) << i;
    }
    dialog->switchTagMode(false);
    EXPECT_EQ(formatAt(b1).underlineStyle(), QTextCharFormat::WaveUnderline);
    EXPECT_EQ(formatAt(b1).foreground().color(), tagColor);
}

// Text typed in front of the marker does not cost the line its transition on
// Save; removing the marker does.
TEST_F(EditDialogTest, SaveKeepsTheTransitionWhileItsMarkerIsInTheText)
{
    const AssEventPtr plain =
        AssEvent::make(QStringLiteral("x"), Duration(0), std::chrono::seconds(2), QStringLiteral("Hi"));
    const QString fade = TransitionEngine::apply(TransitionSpec{}.copyWith(TransitionPreset::fade, 300), *plain,
                                                 AssStyle{}, AssScriptInfo{});
    open(fade, false);
    select(0, 0);
    QTest::keyClicks(field(), QStringLiteral("Oh "));
    ASSERT_TRUE(dialog->rawText().startsWith(QStringLiteral("Oh {lirenna:tr")));
    dialog->save();
    const QString saved = state().document->events.first()->text;
    EXPECT_EQ(TransitionEngine::specOf(saved).inPreset, TransitionPreset::fade);
    EXPECT_EQ(TransitionEngine::strip(saved), QStringLiteral("Oh Hi"));

    // The marker deleted by hand: the line has no transition any more.
    delete dialog.data();
    dialog = new SubtitleEditDialog(session->scope, state().document->events.first());
    dialog->show();
    field()->setPlainText(TransitionEngine::strip(saved));
    dialog->save();
    EXPECT_EQ(state().document->events.first()->text, QStringLiteral("Oh Hi"));
}

TEST_F(EditDialogTest, SwitchingModesKeepsTheRawTextAndMovesTheCursor)
{
    const QString raw = QStringLiteral("{\\an8}Hello {\\b1}big{\\b0} world");
    open(raw, false);
    // Shown → hidden with the cursor inside "{\b1}": it goes to the block's visible place.
    select(raw.indexOf(QStringLiteral("\\b1")), raw.indexOf(QStringLiteral("\\b1")));
    session->scope.read(hideTagsProvider)->set(true);
    EXPECT_EQ(field()->objectName(), QStringLiteral("edit-text-true"));
    EXPECT_EQ(dialog->rawText(), raw);
    EXPECT_EQ(field()->toPlainText(), QStringLiteral("Hello big world"));
    EXPECT_EQ(field()->textCursor().position(), 6);
    // Hidden → shown: the cursor goes behind the blocks standing there.
    dialog->findChild<QToolButton*>(QStringLiteral("edit-hide-tags"))->toggle();
    EXPECT_FALSE(session->scope.read(hideTagsProvider)->state());
    EXPECT_EQ(field()->objectName(), QStringLiteral("edit-text-false"));
    EXPECT_EQ(dialog->rawText(), raw);
    EXPECT_EQ(field()->textCursor().position(), raw.indexOf(QStringLiteral("big")));
    // The toggle's tooltip names what it will do.
    auto* toggle = dialog->findChild<QToolButton*>(QStringLiteral("edit-hide-tags"));
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Hide tags"));
    toggle->toggle();
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Show tags"));
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(dialog->rawText(), raw);
}

// Real key and input-method events through the field while tags are hidden.
TEST_F(EditDialogTest, TypingThroughHiddenTagsKeepsEveryBlockAndWholeCodePoints)
{
    open(QStringLiteral("{\\b1}ab{\\i1}cd{\\r}"), true);
    select(2, 2); // between "ab" and "cd", where "{\i1}" stands
    const auto type = [&](const QString& text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(field(), &press);
    };
    const auto commit = [&](const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(field(), &event);
    };
    type(QStringLiteral("😀"));
    type(QStringLiteral("e\u0301"));
    commit(QStringLiteral("مرحبا"));
    EXPECT_EQ(field()->toPlainText(), QStringLiteral("ab😀e\u0301مرحباcd"));
    // Typing where a block stands puts the text behind it.
    EXPECT_EQ(dialog->rawText(), QStringLiteral("{\\b1}ab{\\i1}😀e\u0301مرحباcd{\\r}"));
    // Deleting back over the typed text never splits a surrogate pair.
    for (int i = 0; i < 12 && field()->toPlainText() != QStringLiteral("abcd"); ++i) {
        QTest::keyClick(field(), Qt::Key_Backspace);
        const QString raw = dialog->rawText();
        for (qsizetype k = 0; k < raw.size(); ++k) {
            if (raw[k].isHighSurrogate()) {
                ASSERT_TRUE(k + 1 < raw.size() && raw[k + 1].isLowSurrogate()) << raw.toStdString();
            }
            ASSERT_FALSE(raw[k].isLowSurrogate() && (k == 0 || !raw[k - 1].isHighSurrogate())) << raw.toStdString();
        }
    }
    EXPECT_EQ(dialog->rawText(), QStringLiteral("{\\b1}ab{\\i1}cd{\\r}"));
    // Deleting every visible letter keeps every block.
    field()->selectAll();
    QTest::keyClick(field(), Qt::Key_Delete);
    EXPECT_EQ(dialog->rawText(), QStringLiteral("{\\b1}{\\i1}{\\r}"));
}

TEST_F(EditDialogTest, ColorToolInsertsThePickedColor)
{
    open(QStringLiteral("Hi"), false);
    select(0, 2);
    press(QStringLiteral("edit-tool-color"));
    auto* picker = dialog->findChild<ColorPickerDialog*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Pick a color"));
    EXPECT_EQ(picker->picker()->color().rgba(), ColorPickerDialog::defaultColor);
    QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("color-swatch-FFFFFF")), Qt::LeftButton);
    EXPECT_EQ(dialog->rawText(), QStringLiteral("{\\c&HFFFFFF&}Hi{\\r}"));

    // "Select" takes the picker's color with its alpha; "Cancel" inserts nothing.
    press(QStringLiteral("edit-tool-color"));
    picker = dialog->findChild<ColorPickerDialog*>();
    picker->picker()->setColor(QColor(255, 0, 0, 128));
    picker->findChild<QPushButton*>(QStringLiteral("color-select"))->click();
    EXPECT_TRUE(dialog->rawText().contains(QStringLiteral("{\\c&H0000FF&\\1a&H7F&}")));
    const QString before = dialog->rawText();
    press(QStringLiteral("edit-tool-color"));
    dialog->findChild<ColorPickerDialog*>()->findChild<QPushButton*>(QStringLiteral("color-cancel"))->click();
    EXPECT_EQ(dialog->rawText(), before);
    EXPECT_EQ(SubtitleEditDialog::colorTag(QColor(255, 0, 0)), QStringLiteral("{\\c&H0000FF&}"));
    EXPECT_EQ(SubtitleEditDialog::colorTag(QColor(0x12, 0x34, 0x56, 0)), QStringLiteral("{\\c&H563412&\\1a&HFF&}"));
}

// The Shadow and Color tools' blocks as the renderer draws them, on a red line
// without outline: a dark half-transparent shadow (never a light one), and the
// picked color at the picked opacity (never opaque white).
TEST_F(EditDialogTest, ToolBlocksRenderInTheirColorAndOpacity)
{
    const auto context = LirContext::create(localFontConfig());
    context->setSizes(960, 540, 960, 540);
    struct Pixel {
        int r, g, b, a; // not premultiplied
    };
    const auto render = [&] {
        context->setDocument(AssGenerator::generate(*state().document));
        const LirRender frame = context->render(2000);
        QList<Pixel> pixels;
        if (frame.frame) {
            const auto* p = reinterpret_cast<const quint8*>(frame.frame->pixels.constData());
            for (int i = 0; i < frame.frame->width * frame.frame->height; ++i, p += 4) {
                if (p[3] > 24) {
                    pixels.append({p[0] * 255 / p[3], p[1] * 255 / p[3], p[2] * 255 / p[3], p[3]});
                }
            }
        }
        return pixels;
    };
    const auto count = [](const QList<Pixel>& pixels, auto&& test) {
        return std::count_if(pixels.cbegin(), pixels.cend(), test);
    };
    const auto light = [](const Pixel& p) { return p.r > 180 && p.g > 180 && p.b > 180; };

    // Shadow: the part of the shadow beside the red letters is black at about half opacity.
    open(QStringLiteral("{\\fs120\\bord0\\shad0\\c&H0000FF&}HHHH"), true);
    select(0, 4);
    press(QStringLiteral("edit-tool-shadow"));
    dialog->save();
    QList<Pixel> pixels = render();
    ASSERT_FALSE(pixels.isEmpty());
    EXPECT_EQ(count(pixels, light), 0);
    EXPECT_GT(count(pixels, [](const Pixel& p) { return p.r < 40 && p.g < 40 && p.b < 40 && p.a > 100 && p.a < 160; }),
              50);

    // Color at 25 % opacity: red letters, none of them more than about a quarter opaque.
    delete dialog.data();
    open(QStringLiteral("{\\fs120\\bord0\\shad0}HHHH"), true);
    select(0, 4);
    press(QStringLiteral("edit-tool-color"));
    auto* picker = dialog->findChild<ColorPickerDialog*>();
    picker->picker()->setColor(QColor(255, 0, 0, 64));
    picker->findChild<QPushButton*>(QStringLiteral("color-select"))->click();
    dialog->save();
    pixels = render();
    ASSERT_FALSE(pixels.isEmpty());
    EXPECT_EQ(count(pixels, light), 0);
    EXPECT_EQ(count(pixels, [](const Pixel& p) { return p.a > 80; }), 0);
    EXPECT_GT(count(pixels, [](const Pixel& p) { return p.r > 200 && p.g < 50 && p.b < 50 && p.a > 50; }), 50);
}

TEST_F(EditDialogTest, FontToolListsTheRegistryAndImports)
{
    ASSERT_TRUE(fontsComplete());
    open(QStringLiteral("Hi"), false);
    select(0, 2);
    press(QStringLiteral("edit-tool-font"));
    auto* list = dialog->findChild<FontListDialog*>();
    ASSERT_NE(list, nullptr);
    QStringList shown;
    for (int i = 0; i < list->view()->model()->rowCount(); ++i) {
        shown << list->view()->model()->index(i, 0).data().toString();
    }
    QStringList registry;
    for (const auto& info : fonts().state().registry.families) {
        registry << info.family;
    }
    EXPECT_EQ(shown, registry);
    const int arimo = int(shown.indexOf(QStringLiteral("Arimo")));
    ASSERT_GE(arimo, 0);
    Q_EMIT list->view()->activated(list->view()->model()->index(arimo, 0));
    EXPECT_EQ(dialog->rawText(), QStringLiteral("{\\fnArimo}Hi{\\r}"));

    // The import entry: the tag of the imported family and a snack bar.
    library->setFilePicker(
        [] { return std::optional<QString>(bundledFontsDir() + QStringLiteral("/Bangers_400Regular.ttf")); });
    select(0, 0);
    press(QStringLiteral("edit-tool-font"));
    dialog->findChild<FontListDialog*>()->findChild<QPushButton*>(QStringLiteral("font-import"))->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->rawText().startsWith(QStringLiteral("{\\fnBangers}")); }));
    ASSERT_NE(SnackBar::current(dialog), nullptr);
    EXPECT_EQ(SnackBar::current(dialog)->text(), QStringLiteral("Font loaded: Bangers"));
    // The message leaves Save and Cancel uncovered.
    for (const char* button : {"edit-save", "edit-cancel"}) {
        auto* b = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
        EXPECT_FALSE(SnackBar::current(dialog)->geometry().intersects(QRect(b->mapTo(dialog, QPoint(0, 0)), b->size())))
            << button;
    }
    // The same file again: the tag once more, a message that says so, and no second copy.
    select(0, 0);
    press(QStringLiteral("edit-tool-font"));
    dialog->findChild<FontListDialog*>()->findChild<QPushButton*>(QStringLiteral("font-import"))->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->rawText().startsWith(QStringLiteral("{\\fnBangers}{\\fnBangers}")); }));
    EXPECT_EQ(SnackBar::current(dialog)->text(), QStringLiteral("Bangers is already imported"));
    EXPECT_EQ(library->imported().size(), 1);

    // An import that yields nothing inserts nothing. The import runs once the list has
    // closed; it is over when the file picker has answered.
    const QString before = dialog->rawText();
    bool asked = false;
    library->setFilePicker([&asked] {
        asked = true;
        return std::optional<QString>();
    });
    press(QStringLiteral("edit-tool-font"));
    dialog->findChild<FontListDialog*>()->findChild<QPushButton*>(QStringLiteral("font-import"))->click();
    ASSERT_TRUE(waitUntil([&] { return asked; }));
    EXPECT_EQ(dialog->rawText(), before);
}

TEST_F(EditDialogTest, WarnsAboutLettersNoFontDraws)
{
    ASSERT_TRUE(fontsComplete());
    open(QStringLiteral("{\\b1}Hello"), true);
    auto* warning = dialog->findChild<MissingGlyphs*>(QStringLiteral("missing-glyphs-dialog"));
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->isHidden());
    select(5, 5);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral(" ሀ日ሀ"));
    QApplication::sendEvent(field(), &press);
    EXPECT_FALSE(warning->isHidden());
    EXPECT_EQ(warning->missing(), QStringList{QStringLiteral("ሀ")});
    EXPECT_EQ(warning->text(), QStringLiteral("Shown as a box in preview and export: ሀ"));
}

TEST_F(EditDialogTest, SaveIsOneUndoStepAndCancelChangesNothing)
{
    auto document = AssDocument::empty();
    auto styles = document->styles;
    AssStyle top;
    top.name = QStringLiteral("Top");
    top.alignment = 8;
    styles.insert(top.name, std::make_shared<const AssStyle>(top));
    const QString a = newEventId(), b = newEventId();
    document->styles = styles;
    document->events.append(
        AssEvent::make(a, std::chrono::seconds(1), std::chrono::seconds(2), QStringLiteral("first")));
    document->events.append(
        AssEvent::make(b, std::chrono::seconds(5), std::chrono::seconds(6), QStringLiteral("second")));
    editor().loadDocument(document);
    const auto loaded = state().document;

    // Cancel or Escape with a change asks first; "Keep editing" keeps the dialog and
    // the text, "Discard" closes it and nothing changes.
    dialog = new SubtitleEditDialog(session->scope, loaded->events.at(1));
    dialog->show();
    field()->setPlainText(QStringLiteral("changed"));
    const auto answer = [&](const char* button) {
        auto* ask = dialog->findChild<QDialog*>(QStringLiteral("discard-changes-dialog"));
        ASSERT_NE(ask, nullptr);
        ASSERT_TRUE(ask->isVisible());
        ask->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    QTest::keyClick(field(), Qt::Key_Escape);
    answer("discard-changes-keep");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->rawText(), QStringLiteral("changed"));
    dialog->findChild<QPushButton*>(QStringLiteral("edit-cancel"))->click();
    answer("discard-changes-discard");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(state().document, loaded);
    // Nothing changed: Escape closes at once.
    delete dialog.data();
    dialog = new SubtitleEditDialog(session->scope, loaded->events.at(1));
    dialog->show();
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QDialog*>(QStringLiteral("discard-changes-dialog")), nullptr);

    // Save: new times, style and text in one step; the line moves to its new place.
    delete dialog.data();
    dialog = new SubtitleEditDialog(session->scope, loaded->events.at(1));
    dialog->show();
    dialog->findChild<QLineEdit*>(QStringLiteral("edit-start"))->setText(QStringLiteral("0:00:00.25"));
    dialog->findChild<QLineEdit*>(QStringLiteral("edit-end"))->setText(QStringLiteral("0:00:00.75"));
    auto* style = dialog->findChild<QComboBox*>(QStringLiteral("edit-style"));
    EXPECT_EQ(style->currentText(), QStringLiteral("Default"));
    style->setCurrentIndex(style->findText(QStringLiteral("Top")));
    Q_EMIT style->activated(style->currentIndex());
    field()->setPlainText(QStringLiteral("moved"));
    const int depth = int(history().state().past.size());
    dialog->findChild<QPushButton*>(QStringLiteral("edit-save"))->click();
    session->clock->advance(std::chrono::milliseconds(300)); // the history's debounce
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("moved"), QStringLiteral("first")}));
    const AssEvent& saved = *state().document->events.first();
    EXPECT_EQ(saved.id, b);
    EXPECT_EQ(saved.start, std::chrono::milliseconds(250));
    EXPECT_EQ(saved.end, std::chrono::milliseconds(750));
    EXPECT_EQ(saved.style, QStringLiteral("Top"));
    EXPECT_EQ(int(history().state().past.size()), depth + 1);
    editor().undo();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    // An unreadable time is refused: Save keeps the dialog open, changes nothing
    // and names the reason under the field; once mended, Save goes through. An
    // empty text previews "(empty)" and saves "".
    delete dialog.data();
    dialog = new SubtitleEditDialog(session->scope, state().document->events.first());
    dialog->show();
    auto* start = dialog->findChild<QLineEdit*>(QStringLiteral("edit-start"));
    auto* error = dialog->findChild<QLabel*>(QStringLiteral("edit-start-error"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isHidden());
    start->setText(QStringLiteral("soon"));
    field()->clear();
    EXPECT_EQ(dialog->previewEvent()->text, QStringLiteral("(empty)"));
    EXPECT_EQ(dialog->previewEvent()->start, Duration(0));
    const auto before = state().document;
    dialog->findChild<QPushButton*>(QStringLiteral("edit-save"))->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(state().document, before);
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->text(), QStringLiteral("Not a time: write it like 0:01:02.50"));
    EXPECT_EQ(start->accessibleDescription(), error->text());
    EXPECT_EQ(dialog->focusWidget(), start);
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("edit-end-error"))->isHidden());
    start->setText(QStringLiteral("0:00:00.00"));
    EXPECT_TRUE(error->isHidden());
    dialog->save();
    EXPECT_FALSE(dialog->isVisible());
    const AssEvent& cleared = *state().document->events.first();
    EXPECT_EQ(cleared.text, QString());
    EXPECT_EQ(cleared.start, Duration(0));
}

TEST_F(EditDialogTest, UnknownStyleShowsTheFirstAndPreviewsWithTheStandBy)
{
    auto document = AssDocument::empty();
    const QString id = newEventId();
    document->events.append(AssEvent::make(id, std::chrono::seconds(1), std::chrono::seconds(2), QStringLiteral("x"),
                                           QStringLiteral("Gone")));
    editor().loadDocument(document);
    dialog = new SubtitleEditDialog(session->scope, state().document->events.first());
    dialog->show();
    EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("edit-style"))->currentText(), QStringLiteral("Default"));
    const AssStylePtr standby = dialog->previewStyle();
    AssStyle expected;
    expected.name = QStringLiteral("Gone");
    EXPECT_EQ(*standby, expected);
    dialog->save();
    EXPECT_EQ(state().document->events.first()->style, QStringLiteral("Gone"));
}

TEST_F(EditDialogTest, PreviewDrawsTheLineWithLibass)
{
    ASSERT_TRUE(fontsComplete());
    open(QStringLiteral("{\\c&H0000FF&}Red line"), false);
    auto* preview = dialog->findChild<LinePreviewBox*>();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !preview->image().isNull(); }, std::chrono::seconds(30)));
    // Some of the picture is red (the color tag reached the renderer).
    const QImage image = preview->image().convertToFormat(QImage::Format_ARGB32);
    bool red = false;
    for (int y = 0; y < image.height() && !red; ++y) {
        for (int x = 0; x < image.width() && !red; ++x) {
            const QColor c = image.pixelColor(x, y);
            red = c.alpha() > 200 && c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    }
    EXPECT_TRUE(red);
    // Typing renders again.
    const qint64 before = preview->image().cacheKey();
    select(3, 3);
    QTest::keyClicks(field(), QStringLiteral("!"));
    EXPECT_TRUE(waitUntil([&] { return preview->image().cacheKey() != before; }, std::chrono::seconds(30)));
}

// The line preview draws the line at least as large as the window's own preview,
// showing the part of the frame around it when the dialog is narrower.
TEST_F(EditDialogTest, ThePreviewDrawsTheLineNoSmallerThanTheMainPreview)
{
    ASSERT_TRUE(fontsComplete());
    loadLines({{1000, 3000, QStringLiteral("Readable line")}});
    editor().setPlayhead(2s);
    PlayheadValue playhead(state().playhead);
    QMainWindow window;
    auto* pane = new VideoPreviewPane(session->scope, playhead);
    window.setCentralWidget(pane);
    window.resize(1100, 640);
    window.show();
    const auto shownHeight = [](const SubtitleImage* view) { return view->targetRect(view->size()).height(); };
    ASSERT_TRUE(waitUntil([&] { return pane->overlay() && !pane->overlay()->imageView()->image().isNull(); }, 30s));
    const double mainHeight = shownHeight(pane->overlay()->imageView());
    ASSERT_GT(mainHeight, 10);

    dialog = new SubtitleEditDialog(session->scope, state().document->events.first(), &window);
    dialog->show();
    auto* preview = dialog->findChild<LinePreviewBox*>()->preview();
    ASSERT_LT(preview->frameRect().width(), pane->preview()->pictureRect().width());
    const SubtitleImage* view = preview->imageView();
    EXPECT_TRUE(waitUntil([&] { return !view->image().isNull() && shownHeight(view) >= mainHeight - 1; }, 10s))
        << shownHeight(view) << " px against " << mainHeight;
    // The whole line is in view, and centred on it.
    const QRectF line = view->targetRect(view->size());
    EXPECT_TRUE(QRectF(view->rect()).contains(line));
    EXPECT_NEAR(line.center().x(), view->width() / 2.0, 2);
    dialog->grab().save(QDir(tempDir()).filePath(QStringLiteral("edit-dialog-preview-scale.png")));
}

// A key reaches the preview before the field handles it: the 30 ms pause runs
// from the keystroke, not from the moment the field has laid out its new text; a
// key that changes nothing renders nothing.
TEST_F(EditDialogTest, TheKeystrokeStartsThePreviewsPause)
{
    ASSERT_TRUE(fontsComplete());
    open(QStringLiteral("{\\b1}Line"), true);
    auto* box = dialog->findChild<LinePreviewBox*>();
    ASSERT_TRUE(waitUntil([&] { return !box->image().isNull(); }, std::chrono::seconds(30)));
    auto engine = session->scope.read(subtitleEngineProvider);
    QSignalSpy posted(engine.get(), &SubtitleEngine::detachedPosted);
    const auto renders = [&] { return posted.size(); };
    select(4, 4);
    // The document reports the change before the field lays out the new text.
    std::chrono::steady_clock::time_point changedAt;
    QObject::connect(field()->document(), &QTextDocument::contentsChange, dialog,
                     [&] { changedAt = std::chrono::steady_clock::now(); });
    const auto keyAt = std::chrono::steady_clock::now();
    QTest::keyClick(field(), Qt::Key_S);
    EXPECT_EQ(dialog->rawText(), QStringLiteral("{\\b1}Lines"));
    const auto pauseAt = box->preview()->pauseStartedAt();
    EXPECT_GE(pauseAt, keyAt);
    EXPECT_LT(pauseAt, changedAt);
    ASSERT_TRUE(waitUntil([&] { return renders() == 1; }, std::chrono::seconds(5)));

    // Copying sends a key with text, and changes nothing: the pause it starts runs out
    // without a render.
    ASSERT_TRUE(waitUntil([&] { return !box->preview()->pauseRunning(); }));
    const auto copyAt = std::chrono::steady_clock::now();
    QTest::keyClick(field(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_GE(box->preview()->pauseStartedAt(), copyAt);
    ASSERT_TRUE(waitUntil([&] { return !box->preview()->pauseRunning(); }));
    EXPECT_EQ(renders(), 1);
}

// The picture paints the preview's backdrop beneath itself, so only it is
// repainted when a new picture comes; where a larger old picture was, the
// window shows the backdrop again, rounded corners included.
TEST_F(EditDialogTest, ANewPictureRepaintsTheBackdropWhereTheOldOneWas)
{
    ASSERT_TRUE(fontsComplete());
    open(QStringLiteral("Line"), false);
    auto* box = dialog->findChild<LinePreviewBox*>();
    ASSERT_TRUE(waitUntil([&] { return !box->image().isNull(); }, std::chrono::seconds(30)));
    SubtitleImage* view = box->preview()->imageView();
    EXPECT_TRUE(view->testAttribute(Qt::WA_OpaquePaintEvent));
    const QSize frame = view->frame();
    const auto show = [&](QRect where) {
        QImage picture(where.size(), QImage::Format_RGBA8888_Premultiplied);
        picture.fill(Qt::white);
        view->setImage(picture);
        view->setBox(where);
        QCoreApplication::processEvents();
        return dialog->screen()->grabWindow(dialog->winId()).toImage();
    };
    const QRect middle(frame.width() / 4, frame.height() / 4, frame.width() / 2, frame.height() / 2);
    const QRect dot(frame.width() / 2, frame.height() / 2, 4, 4);
    const auto pixel = [&](const QImage& shown, QPoint p) {
        return shown.pixelColor((view->mapTo(dialog, QPoint(0, 0)) + p) * shown.devicePixelRatio());
    };
    const QColor backdrop(0x10, 0x10, 0x14);
    // From a picture over the whole frame to a dot: the corners are drawn again.
    show(QRect(QPoint(0, 0), frame));
    QImage shown = show(dot);
    EXPECT_EQ(pixel(shown, {0, 0}), QColor(Qt::black)); // outside the rounded corner
    EXPECT_EQ(pixel(shown, {12, 12}), backdrop); // inside it
    EXPECT_EQ(pixel(shown, {view->width() / 2 + 1, view->height() / 2 + 1}), QColor(Qt::white));
    // From a picture in the middle to a dot: the middle is backdrop again.
    show(middle);
    shown = show(dot);
    EXPECT_EQ(pixel(shown, {view->width() / 3, view->height() / 3}), backdrop);
    EXPECT_EQ(pixel(shown, {view->width() / 2 + 1, view->height() / 2 + 1}), QColor(Qt::white));
}

// In a right-to-left sentence the new-line tag still reads "\N": the backslash
// is drawn left of the N.
TEST_F(EditDialogTest, TheTipShowsTheNewLineTagAsWrittenInArabic)
{
    QApplication::setLayoutDirection(Qt::RightToLeft);
    Session arabic(file(QStringLiteral("ar")), QStringLiteral("ar"));
    auto document = AssDocument::empty();
    document->events.append(
        AssEvent::make(newEventId(), std::chrono::seconds(1), std::chrono::seconds(2), QStringLiteral("x")));
    arabic.editor().loadDocument(document);
    SubtitleEditDialog d(arabic.scope, arabic.state().document->events.first());
    QApplication::setLayoutDirection(Qt::LeftToRight);
    auto* tip = d.findChild<QLabel*>(QStringLiteral("edit-tip"));
    ASSERT_NE(tip, nullptr);
    const QString text = tip->text();
    const qsizetype at = text.indexOf(QStringLiteral("\\N"));
    ASSERT_GE(at, 0);
    QTextLayout layout(text, tip->font());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    const auto leftOf = [&](qsizetype i) {
        const QList<QGlyphRun> runs = line.glyphRuns(int(i), 1);
        return runs.isEmpty() ? -1.0 : runs.first().boundingRect().left();
    };
    EXPECT_LT(leftOf(at), leftOf(at + 1));
}

// The dialog starts as wide as its content over a wide window, no wider than a
// narrow window it opens over, and never larger than the screen.
TEST_F(EditDialogTest, StartsWithinANarrowWindowAndTheScreen)
{
    loadLines({{1000, 3000, QStringLiteral("Line")}});
    const QRect screenArea = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& [windowWidth, wanted] : {std::pair{1000, 580}, std::pair{400, 400}, std::pair{200, 320}}) {
        QWidget window;
        window.resize(windowWidth, 500);
        auto* d = new SubtitleEditDialog(session->scope, state().document->events.first(), &window);
        EXPECT_EQ(d->width(), std::min(wanted, screenArea.width())) << windowWidth;
        EXPECT_LE(d->height(), screenArea.height()) << windowWidth;
        EXPECT_GE(d->height(), std::min(480, screenArea.height())) << windowWidth;
        delete d;
    }
}

// The counts under the text follow the typing and the times, counted as the list counts.
TEST_F(EditDialogTest, ReadingCountsFollowTheTextAndTheTimes)
{
    Preferences::remove(ReadingController::preferenceKey);
    open(QStringLiteral("{\\i1}Hello"), true, 1000, 3000);
    auto* counts = dialog->findChild<QLabel*>(QStringLiteral("edit-reading-counts"));
    auto* reasons = dialog->findChild<QLabel*>(QStringLiteral("edit-reading-reasons"));
    ASSERT_TRUE(counts && reasons);
    EXPECT_EQ(counts->text(), QStringLiteral("Characters: 5 · CPS: 2.5 · Longest line: 5"));
    EXPECT_TRUE(reasons->isHidden());

    field()->setFocus();
    field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(field(), QStringLiteral(" there, how are you all doing"));
    EXPECT_EQ(counts->text(), QStringLiteral("Characters: 34 · CPS: 17.0 · Longest line: 34"));
    EXPECT_FALSE(reasons->isHidden());
    EXPECT_TRUE(reasons->text().contains(QStringLiteral("close to the limit"))) << reasons->text().toStdString();

    auto* end = dialog->findChild<QLineEdit*>(QStringLiteral("edit-end"));
    end->setText(QStringLiteral("0:00:02.00"));
    EXPECT_EQ(counts->text(), QStringLiteral("Characters: 34 · CPS: 34.0 · Longest line: 34"));
    EXPECT_TRUE(reasons->text().contains(QStringLiteral("over the limit"))) << reasons->text().toStdString();
    EXPECT_EQ(counts->accessibleDescription(), reasons->text());
    Preferences::remove(ReadingController::preferenceKey);
}

TEST_F(EditDialogTest, TheTextFieldMarksMisspeltWordsInBothModes)
{
    Preferences::remove(QStringLiteral("spellingLanguage"));
    for (const bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "tags hidden" : "tags shown");
        open(QStringLiteral("{\\b1}Helo world"), hidden);
        const auto* marks = field()->findChild<SpellMarks*>();
        ASSERT_NE(marks, nullptr);
        session->clock->advance(SpellMarks::checkDelay);
        ASSERT_EQ(marks->marks().size(), 1);
        EXPECT_EQ(field()->toPlainText().mid(marks->marks()[0].start, marks->marks()[0].length), "Helo");
        // The dialog's highlighter paints the underline, and goes on doing so in the
        // field made afresh for the other mode.
        const auto underlined = [this] {
            QStringList words;
            const QTextBlock block = field()->document()->firstBlock();
            for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
                if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline) {
                    words << block.text().mid(r.start, r.length);
                }
            }
            return words;
        };
        EXPECT_EQ(underlined(), QStringList{"Helo"});
        dialog->switchTagMode(!hidden);
        session->clock->advance(SpellMarks::checkDelay);
        EXPECT_EQ(underlined(), QStringList{"Helo"});
        delete dialog.data();
    }
}
