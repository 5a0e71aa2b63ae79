// The style manager driven as a user drives it, checked against the controller's
// document; and its pictures in English and Arabic at the narrow width.
#include "style_sheet_fixture.h"

#include "ass/ass_generator.h"
#include "common/theme.h"
#include "editor/style_library.h"
#include "features/style_editor/style_manager_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace lirenna;
using namespace lirenna::test;

// Adds a style manager dialog to the style sheet fixture, along with helpers that find its widgets
// by object name, press its buttons and read its list.
class StyleManagerDialogTest : public StyleSheetTest {
protected:
    void TearDown() override
    {
        // The dialog was built on the session's scope, so it is destroyed before the base teardown
        // releases the sheet and the session.
        dialog.reset();
        // The pictures test sets right-to-left for "ar" on the whole application, so the direction
        // is reset here to keep it from reaching later tests.
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        StyleSheetTest::TearDown();
    }

    // Lines on "Default" and "Sign", and an unused "Song".
    QStringList loadStyled()
    {
        // The empty document supplies "Default" (an empty document lists only "Default"), and this
        // loop adds "Sign" at size 30 and "Song" at size 40.
        auto document = AssDocument::empty();
        for (const auto& [name, size] : {std::pair{QStringLiteral("Sign"), 30.0}, {QStringLiteral("Song"), 40.0}}) {
            auto s = std::make_shared<AssStyle>();
            s->name = name;
            s->fontSize = size;
            document->styles.insert(name, s);
        }
        QStringList ids;
        AssEventList events;
        // Event i runs from i s to i+1 s with text "L<i>". Odd i uses "Sign", so events 1 and 3
        // are on "Sign", events 0 and 2 are on "Default", and no line uses "Song".
        for (int i = 0; i < 4; ++i) {
            ids << newEventId();
            events.append(AssEvent::make(ids.last(), std::chrono::seconds(i), std::chrono::seconds(i + 1),
                                         QStringLiteral("L%1").arg(i),
                                         i % 2 ? QStringLiteral("Sign") : QStringLiteral("Default")));
        }
        document->events = std::move(events);
        // The ids come back in event order, so ids[1] is a line on "Sign".
        editor().loadDocument(document);
        return ids;
    }

    // Opens the dialog with the given style chosen. The default width of 400 is the narrow width
    // the pictures test checks. The exposure check is an EXPECT because the helper returns a
    // reference and cannot stop the test.
    StyleManagerDialog& open(const QString& style, int width = 400)
    {
        dialog = std::make_unique<StyleManagerDialog>(session->scope, style);
        dialog->resize(width, 640);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return *dialog;
    }

    // On a miss this records a failure naming the widget and returns null.
    template <typename T = QWidget>
    T* in(const QString& name)
    {
        T* w = dialog->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    // Checks that the button is present and enabled before clicking, so that a disabled button
    // fails the test instead of ignoring the click.
    void press(const QString& name)
    {
        auto* b = in<QAbstractButton>(name);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled()) << name.toStdString();
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }

    // Returns the item texts in the list's row order.
    QStringList listed()
    {
        QStringList names;
        auto* list = in<QListWidget>(QStringLiteral("style-manager-list"));
        for (int i = 0; i < list->count(); ++i) {
            names << list->item(i)->text();
        }
        return names;
    }

    std::unique_ptr<StyleManagerDialog> dialog;
};

TEST_F(StyleManagerDialogTest, RenameDuplicateAndDeleteFollowTheChosenStyle)
{
    loadStyled();
    open(QStringLiteral("Sign"));
    EXPECT_EQ(dialog->current(), QStringLiteral("Sign"));
    auto* name = in<QLineEdit>(QStringLiteral("style-manager-name"));
    auto* reason = in<QLabel>(QStringLiteral("style-manager-reason"));

    // A comma or a name in use is refused and says why.
    typeInto(name, QStringLiteral("Road, sign"));
    // A comma is refused: the reason label shows and the rename button is disabled.
    EXPECT_TRUE(reason->isVisible());
    EXPECT_FALSE(in(QStringLiteral("style-manager-rename"))->isEnabled());
    typeInto(name, QStringLiteral("Song"));
    EXPECT_TRUE(reason->isVisible());
    EXPECT_FALSE(in(QStringLiteral("style-manager-rename"))->isEnabled());
    // Pressing Return on a refused name changes nothing, so "Sign" is still in the document.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(state().document->styles.contains(QStringLiteral("Sign")));

    // A valid name hides the reason. Return then renames the style, and the line that used it
    // follows.
    typeInto(name, QStringLiteral("Road sign"));
    EXPECT_FALSE(reason->isVisible());
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Default"), QStringLiteral("Road sign"), QStringLiteral("Song")}));
    EXPECT_EQ(dialog->current(), QStringLiteral("Road sign"));
    EXPECT_EQ(state().document->events[1]->style, QStringLiteral("Road sign"));

    // The duplicate takes the next free numbered name and keeps the font size of 30.
    press(QStringLiteral("style-manager-duplicate"));
    EXPECT_EQ(dialog->current(), QStringLiteral("Road sign 2"));
    EXPECT_EQ(state().document->styles.value(QStringLiteral("Road sign 2"))->fontSize, 30);

    // Deleting "Road sign" moves its lines to the style chosen for them.
    in<QListWidget>(QStringLiteral("style-manager-list"))->setCurrentRow(1);
    EXPECT_EQ(dialog->current(), QStringLiteral("Road sign"));
    auto* moveTo = in<QComboBox>(QStringLiteral("style-manager-move-to"));
    // The move-to target is chosen by its text, so a change in the combo's order does not matter.
    moveTo->setCurrentIndex(moveTo->findText(QStringLiteral("Song")));
    press(QStringLiteral("style-manager-delete"));
    EXPECT_FALSE(state().document->styles.contains(QStringLiteral("Road sign")));
    EXPECT_EQ(state().document->events[1]->style, QStringLiteral("Song"));
    EXPECT_EQ(state().document->events[3]->style, QStringLiteral("Song"));

    // The last style cannot go: its lines would have nowhere to go.
    editor().loadDocument(AssDocument::empty());
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Default")});
    EXPECT_FALSE(in(QStringLiteral("style-manager-delete"))->isEnabled());
}

TEST_F(StyleManagerDialogTest, StylesComeFromAnotherScriptAndTheLibraryTheUserFills)
{
    loadStyled();
    open(QStringLiteral("Song"));
    auto* library = in<QComboBox>(QStringLiteral("style-manager-library"));
    // Nothing has been saved to the library yet, so choosing from it and adding from it are both
    // disabled.
    EXPECT_FALSE(library->isEnabled());
    EXPECT_FALSE(in(QStringLiteral("style-manager-add-library"))->isEnabled());
    press(QStringLiteral("style-manager-save-library"));
    EXPECT_TRUE(QFile::exists(StyleLibrary::defaultPath()));
    EXPECT_TRUE(in<QLabel>(QStringLiteral("style-manager-message"))->text().contains(QStringLiteral("Song")));

    // Another project: the saved style is one click away.
    editor().loadDocument(AssDocument::empty());
    EXPECT_EQ(library->currentText(), QStringLiteral("Song"));
    // The history is flushed before its depth is read, so that pending steps are counted now and
    // not added to the later count.
    history().flush();
    const int depth = int(history().state().past.size());
    press(QStringLiteral("style-manager-add-library"));
    EXPECT_EQ(state().document->styles.value(QStringLiteral("Song"))->fontSize, 40);
    EXPECT_EQ(dialog->current(), QStringLiteral("Song"));

    // From another script: all its styles, in one step.
    auto other = AssDocument::empty();
    // A second document with a single "Karaoke" style is written as ASS into the test folder, to
    // be imported.
    auto karaoke = std::make_shared<AssStyle>();
    karaoke->name = QStringLiteral("Karaoke");
    other->styles.insert(karaoke->name, karaoke);
    const QString path = QDir(folder).filePath(QStringLiteral("other.ass"));
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(AssGenerator::generate(*other).toUtf8());
    script.close();
    // The queued path is the answer the import's file prompt receives.
    session->dialogs->answers.push_back(path);
    press(QStringLiteral("style-manager-import-file"));
    EXPECT_TRUE(listed().contains(QStringLiteral("Karaoke")));
    history().flush();
    // Adding from the library and importing the file each add one history step, which gives depth
    // + 2.
    EXPECT_EQ(int(history().state().past.size()), depth + 2);
    // Importing the same file a second time shows a message.
    session->dialogs->answers.push_back(path);
    press(QStringLiteral("style-manager-import-file"));
    EXPECT_TRUE(in<QLabel>(QStringLiteral("style-manager-message"))->isVisible());
}

TEST_F(StyleManagerDialogTest, TheSheetOpensItOnTheEditedStyle)
{
    const QStringList ids = loadStyled();
    editor().select(ids[1]);
    openSheet();
    QString opened;
    // The click below opens the manager modally, so this timer fires inside the manager's event
    // loop. It reads the chosen style there and rejects the dialog, which lets the click return.
    QTimer::singleShot(0, [&] {
        if (auto* manager = qobject_cast<StyleManagerDialog*>(QApplication::activeModalWidget())) {
            opened = manager->current();
            manager->reject();
        }
    });
    click(QStringLiteral("manage-styles"));
    EXPECT_EQ(opened, QStringLiteral("Sign"));
}

// Runs the narrow-width check once for each locale given to the suite.
class StyleManagerPictures : public StyleManagerDialogTest, public ::testing::WithParamInterface<QString> { };

TEST_P(StyleManagerPictures, FitsTheNarrowWidth)
{
    // useLocale replaces the session, so it must run before the document is loaded.
    useLocale(GetParam());
    AppTheme::apply(*qApp);
    QGuiApplication::setLayoutDirection(GetParam() == QStringLiteral("ar") ? Qt::RightToLeft : Qt::LeftToRight);
    loadStyled();
    open(QStringLiteral("Sign"));
    // The comma makes the reason label show, so the width check includes it.
    typeInto(in<QLineEdit>(QStringLiteral("style-manager-name")), QStringLiteral("Sign, two"));
    QCoreApplication::processEvents();
    // The dialog must fit within the 400-pixel width that open() gives it.
    EXPECT_LE(dialog->minimumSizeHint().width(), 400);
    // A picture is saved only when the variable names a folder, and the folder is created if it is
    // missing.
    const QString dir = qEnvironmentVariable("LIRENNA_SHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        dialog->grab().save(QDir(dir).filePath(QStringLiteral("style-manager-%1.png").arg(GetParam())));
    }
}

// Each case is named after its locale, either "en" or "ar".
INSTANTIATE_TEST_SUITE_P(Locales, StyleManagerPictures, ::testing::Values(QStringLiteral("en"), QStringLiteral("ar")),
                         [](const auto& info) { return info.param.toStdString(); });
