// Spelling in the widgets: the edit field's marks as the user types, the menu on a
// marked word, the personal list across a restart, a language without a dictionary,
// and the pass over the document.
#include "../../core/editor/editor_fixture.h"

#include "features/edit_dialog/spell_marks.h"
#include "features/spell/check_spelling_dialog.h"
#include "spell/spelling_controller.h"
#include "storage/preferences.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QUuid>

using namespace lirenna;
using namespace lirenna::test;

namespace {

class SpellingTest : public EditorTest {
protected:
    void SetUp() override
    {
        Preferences::remove(QString::fromLatin1(SpellingController::languageKey));
        EditorTest::SetUp();
    }
    // A field with marks in the session's scope, holding text.
    QPlainTextEdit* field(const QString& text)
    {
        editor();
        _field = std::make_unique<QPlainTextEdit>();
        _field->setPlainText(text);
        marks = new SpellMarks(session->scope, _field.get());
        _field->show();
        return _field.get();
    }
    QStringList marked()
    {
        // The words are checked again once typing pauses.
        session->clock->advance(SpellMarks::checkDelay);
        QStringList words;
        const QString text = _field->toPlainText();
        for (const TextRange& r : marks->marks()) {
            words << text.mid(r.start, r.length);
        }
        return words;
    }
    // The words the field paints with the spelling underline.
    QStringList underlined() const
    {
        QStringList words;
        for (QTextBlock b = _field->document()->begin(); b.isValid(); b = b.next()) {
            for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
                if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline) {
                    words << b.text().mid(r.start, r.length);
                }
            }
        }
        return words;
    }
    // The viewport point in the middle of the character at pos.
    QPoint at(int pos)
    {
        QTextCursor c(_field->document());
        c.setPosition(pos);
        return _field->cursorRect(c).center() + QPoint(2, 0);
    }
    QAction* entry(QMenu* menu, const QString& name)
    {
        for (QAction* a : menu->actions()) {
            if (a->objectName() == name) {
                return a;
            }
        }
        return nullptr;
    }

    std::unique_ptr<QPlainTextEdit> _field;
    SpellMarks* marks = nullptr;
};

TEST_F(SpellingTest, MarksFollowTypingAndSkipTags)
{
    QPlainTextEdit* f = field(QStringLiteral("{\\i1}I recieve{\\i0} it\\Nthe"));
    EXPECT_EQ(marked(), QStringList{"recieve"});
    f->moveCursor(QTextCursor::End);
    QTest::keyClicks(f, " mesage");
    // Painting the new marks changes no text.
    QSignalSpy textChanges(f, &QPlainTextEdit::textChanged);
    EXPECT_EQ(marked(), (QStringList{"recieve", "mesage"}));
    EXPECT_EQ(underlined(), (QStringList{"recieve", "mesage"}));
    EXPECT_EQ(textChanges.count(), 0);

    // Text typed in front moves the underlines with their words before the words
    // are checked again, and the menu still finds the word under the click.
    f->moveCursor(QTextCursor::Start);
    QTest::keyClicks(f, "Oh ");
    EXPECT_EQ(underlined(), (QStringList{"recieve", "mesage"}));
    std::unique_ptr<QMenu> menu(marks->menuAt(at(int(f->toPlainText().indexOf("recieve")) + 2)));
    bool offersFix = false;
    for (QAction* a : menu->actions()) {
        offersFix = offersFix || (a->objectName() == "spell-suggestion" && a->text() == "receive");
    }
    EXPECT_TRUE(offersFix);
}

TEST_F(SpellingTest, TheMenuOfAMarkedWordReplacesAddsAndIgnores)
{
    // A word of letters only that no earlier run added.
    QString word = QStringLiteral("Qwzlirenna");
    for (const QChar c : QUuid::createUuid().toString(QUuid::Id128).left(6)) {
        word += QChar(u'a' + (c.isDigit() ? c.digitValue() : c.unicode() - u'a' + 10));
    }
    QPlainTextEdit* f = field(QStringLiteral("recieve ") + word + QStringLiteral(" Zorblaxx"));
    ASSERT_EQ(marked().size(), 3) << marked().join(u',').toStdString();

    std::unique_ptr<QMenu> menu(marks->menuAt(at(2)));
    QAction* fix = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->objectName() == "spell-suggestion" && a->text() == "receive") {
            fix = a;
        }
    }
    ASSERT_NE(fix, nullptr);
    fix->trigger();
    EXPECT_TRUE(f->toPlainText().startsWith("receive "));
    EXPECT_EQ(marked().size(), 2);

    menu.reset(marks->menuAt(at(10)));
    ASSERT_NE(entry(menu.get(), "spell-add"), nullptr);
    entry(menu.get(), "spell-add")->trigger();
    EXPECT_EQ(marked(), QStringList{"Zorblaxx"});
    menu.reset(marks->menuAt(at(f->toPlainText().size() - 2)));
    entry(menu.get(), "spell-ignore")->trigger();
    EXPECT_TRUE(marked().isEmpty());

    // A restart: the added word stays known, the ignored one does not.
    menu.reset(); // the field's child
    _field.reset();
    session = std::make_unique<Session>(folder);
    field(word + QStringLiteral(" Zorblaxx"));
    EXPECT_EQ(marked(), QStringList{"Zorblaxx"});
}

TEST_F(SpellingTest, ALanguageWithoutADictionarySaysSoAndChecksNothing)
{
    auto document = AssDocument::empty();
    document->scriptInfo->language = QStringLiteral("ja");
    document->events.append(AssEvent::make(newEventId(), Duration(0), std::chrono::seconds(1), "recieve"));
    editor().loadDocument(document);
    field(QStringLiteral("recieve"));
    EXPECT_TRUE(marked().isEmpty());
    std::unique_ptr<QMenu> menu(marks->menuAt(at(2)));
    QAction* note = entry(menu.get(), "spell-no-dictionary");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "No spelling dictionary is installed for ja; nothing is checked.");
    EXPECT_FALSE(note->isEnabled());

    // The user's choice of dictionary wins over the document's language.
    session->scope.read(spellingProvider)->choose(QStringLiteral("en_US"));
    EXPECT_EQ(marked(), QStringList{"recieve"});
}

TEST_F(SpellingTest, TheCheckStepsThroughTheDocumentWithTheSameChoices)
{
    const QStringList ids = loadLines({{0, 1000, "{\\b1}recieve{\\b0} this"},
                                       {2000, 3000, "a Zorblaxq here"},
                                       {4000, 5000, "fine words"},
                                       {6000, 7000, "Zorblaxq and mesage"}});
    CheckSpellingDialog dialog(session->scope);
    const auto button = [&dialog](const char* name) {
        return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    };
    ASSERT_TRUE(dialog.problem());
    EXPECT_EQ(dialog.problem()->word, "recieve");
    EXPECT_EQ(state().selectedIds, QStringList{ids[0]});
    EXPECT_EQ(dialog.findChild<QListWidget*>("spell-suggestions")->currentItem()->text(), "receive");

    button("spell-change")->click();
    EXPECT_EQ(texts()[0], "{\\b1}receive{\\b0} this");
    EXPECT_EQ(dialog.problem()->word, "Zorblaxq");
    EXPECT_EQ(state().selectedIds, QStringList{ids[1]});
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(state().playhead).count(), 2000);

    // Ignore all passes over the word's later places too.
    button("spell-ignore-all")->click();
    EXPECT_EQ(dialog.problem()->word, "mesage");
    EXPECT_EQ(dialog.problem()->id, ids[3]);
    button("spell-skip")->click();
    EXPECT_FALSE(dialog.problem());
    EXPECT_EQ(dialog.findChild<QLabel*>("spell-message")->text(), "No more spelling problems.");
    EXPECT_FALSE(button("spell-change")->isEnabled());

    editor().undo();
    EXPECT_EQ(texts()[0], "{\\b1}recieve{\\b0} this");
}

} // namespace
