// The language picker and the live switch of the whole interface.
#include "common/theme.h"
#include "features/main_window/editor_screen.h"
#include "features/locale/language_picker_dialog.h"
#include "features/locale/ui_locale.h"
#include "l10n/locale_controller.h"
#include "storage/preferences.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QToolButton>

#include <gtest/gtest.h>

namespace lirenna {
namespace {

// The preference key under which the chosen language tag is kept.
const QString kKey = QStringLiteral("appLocale");

class LanguagePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removed so the system language decides unless a test chooses one.
        Preferences::remove(kKey);
        Preferences::setBool(QStringLiteral("hasSeenOnboarding"), true);
        // Static, so the typeface, theme and script fonts are loaded once per process, on the
        // first SetUp only.
        static const bool themed = [] {
            const QString assets = QDir(test::bundleDir()).filePath(QStringLiteral("data/assets"));
            AppTheme::loadUiTypeface(assets);
            AppTheme::apply(*qApp);
            return loadUiScriptFonts(assets);
        }();
        // The value is only kept to make the initialization run once.
        Q_UNUSED(themed);
        // A fresh scope per test; the German system override must be set before bindUiLocale reads
        // it.
        scope = std::make_unique<Scope>();
        // The system prefers German: the picker must still mark the system row.
        scope->overrideWith<QList<AppLocale>>(
            systemLocalesProvider, [](Ref&) { return QList<AppLocale>{AppLocale::fromTag(QStringLiteral("de_DE"))}; });
        bindUiLocale(*scope);
        // Lets queued work from binding the locale run before the test starts.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The window goes before the scope, since the EditorScreen inside it was built on that
        // scope.
        window.reset();
        scope.reset();
        // Back to English, so the next test starts from English.
        applyUiLocale(AppLocale(QStringLiteral("en")));
        Preferences::remove(kKey);
    }

    // Opens the picker through the "language" action and polls until it is visible; returns
    // whatever was last found, which may be null or still hidden if the wait ran out.
    LanguagePickerDialog* openPicker()
    {
        auto* entry = window->findChild<QAction*>(QStringLiteral("language"));
        EXPECT_NE(entry, nullptr);
        entry->trigger();
        LanguagePickerDialog* dialog = nullptr;
        test::waitUntil([&] {
            dialog = window->findChild<LanguagePickerDialog*>(QStringLiteral("language-dialog"));
            return dialog && dialog->isVisible();
        });
        return dialog;
    }

    void showWindow()
    {
        window = std::make_unique<QMainWindow>();
        window->setCentralWidget(new EditorScreen(*scope, window.get()));
        window->resize(1280, 800);
        window->show();
        QCoreApplication::processEvents();
    }

    // Clicks the row for the tag in a newly opened picker, then waits until no picker is left
    // under the window.
    void choose(const QString& tag)
    {
        LanguagePickerDialog* dialog = openPicker();
        ASSERT_NE(dialog, nullptr);
        QAbstractButton* row = dialog->row(tag);
        ASSERT_NE(row, nullptr) << tag.toStdString();
        row->click();
        test::waitUntil([&] { return !window->findChild<LanguagePickerDialog*>(); });
        QCoreApplication::processEvents();
    }

    std::unique_ptr<Scope> scope;
    std::unique_ptr<QMainWindow> window;
};

TEST_F(LanguagePickerTest, ListsTheSystemRowThenEveryLanguageUnderItsOwnName)
{
    LanguagePickerDialog dialog(*scope);
    // The empty tag is the system row; this is the expected order of rows.
    const QStringList tags{"",   "ar", "de", "en", "es", "es-419", "fr", "hi", "id", "it", "ja",
                           "ko", "nl", "pl", "pt", "ru", "th",     "tr", "uk", "vi", "zh", "zh-Hant"};
    QList<QAbstractButton*> rows;
    for (const QString& tag : tags) {
        QAbstractButton* row = dialog.row(tag);
        ASSERT_NE(row, nullptr) << tag.toStdString();
        rows << row;
    }
    // Rows stand in the listed order, top to bottom.
    dialog.show();
    QCoreApplication::processEvents();
    // Rows are compared by their top edge in the dialog, which must grow strictly from row to row.
    for (int i = 1; i < rows.size(); ++i) {
        EXPECT_LT(rows[i - 1]->mapTo(&dialog, QPoint()).y(), rows[i]->mapTo(&dialog, QPoint()).y());
    }
    // With no choice stored, the German system language drives the dialog's own texts.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sprache"));
    EXPECT_EQ(dialog.row(QString())->text(), QStringLiteral("Systemsprache"));
    EXPECT_EQ(dialog.row(QStringLiteral("ar"))->text(), QStringLiteral("العربية"));
    EXPECT_EQ(dialog.row(QStringLiteral("es-419"))->text(), QStringLiteral("Español (Latinoamérica)"));
    EXPECT_EQ(dialog.row(QStringLiteral("zh-Hant"))->text(), QStringLiteral("繁體中文"));
    // Following the system, which speaks German: only the system row is marked.
    for (QAbstractButton* row : rows) {
        // Only the system row is checked.
        EXPECT_EQ(row->isChecked(), row == dialog.row(QString())) << row->objectName().toStdString();
    }
    // Every label fits its row.
    for (QAbstractButton* row : rows) {
        // The space needed is the text width plus the icon width plus 32 pixels of room, e.g. a
        // 100-pixel label with a 16-pixel icon needs 148.
        const int needed = row->fontMetrics().horizontalAdvance(row->text()) + row->iconSize().width() + 32;
        EXPECT_LE(needed, row->width()) << row->text().toStdString();
    }
}

TEST_F(LanguagePickerTest, ChoosingSwitchesTheWholeInterfaceAndIsRemembered)
{
    showWindow();
    // The app bar menu's language entry names the language in the language shown.
    auto* button = window->findChild<QAction*>(QStringLiteral("language"));
    ASSERT_NE(button, nullptr);
    // With no choice stored, the label follows the German system language.
    EXPECT_EQ(button->text(), QStringLiteral("Sprache"));

    struct Case {
        const char* tag;
        const char* buttonText;
        Qt::LayoutDirection direction;
        // Null where the toolkit translation is not checked.
        const char* qtCancel; // the toolkit's own "Cancel", from its translations
    };
    const Case cases[] = {
        {"ar", "اللغة", Qt::RightToLeft, nullptr},     {"ja", "言語", Qt::LeftToRight, "キャンセル"},
        {"ru", "Язык", Qt::LeftToRight, "Отмена"},     {"es-419", "Idioma", Qt::LeftToRight, "Cancelar"},
        {"zh-Hant", "語言", Qt::LeftToRight, nullptr}, {"de", "Sprache", Qt::LeftToRight, "Abbrechen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        choose(QString::fromLatin1(c.tag));
        // The stored preference is exactly the chosen tag.
        EXPECT_EQ(Preferences::getString(kKey), std::optional<QString>(QString::fromLatin1(c.tag)));
        EXPECT_EQ(button->text(), QString::fromUtf8(c.buttonText));
        // Arabic switches both the application and the window to right-to-left; the others keep
        // left-to-right.
        EXPECT_EQ(QGuiApplication::layoutDirection(), c.direction);
        EXPECT_EQ(window->layoutDirection(), c.direction);
        if (c.qtCancel) {
            // Shows that the toolkit's own translation file was loaded for the chosen language.
            EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(c.qtCancel));
        }
        // The new choice is marked in the next picker.
        LanguagePickerDialog* dialog = openPicker();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->row(QString::fromLatin1(c.tag))->isChecked());
        // ...and scrolled into view, even far down the list.
        QCoreApplication::processEvents();
        // A non-empty visible region means the row was scrolled into view.
        EXPECT_FALSE(dialog->row(QString::fromLatin1(c.tag))->visibleRegion().isEmpty());
        EXPECT_FALSE(dialog->row(QString())->isChecked());
        // Screenshots of the picker and the window are taken only when LIRENNA_SHOT_DIR is set.
        if (const char* dir = std::getenv("LIRENNA_SHOT_DIR")) {
            dialog->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("picker-%1.png").arg(c.tag)));
            window->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("window-%1.png").arg(c.tag)));
        }
        // Closing without a choice changes nothing.
        dialog->reject();
        QCoreApplication::processEvents();
        EXPECT_EQ(button->text(), QString::fromUtf8(c.buttonText));
    }

    // Back to the system row: the preference goes away, the system (German) decides.
    choose(QString());
    EXPECT_FALSE(Preferences::getString(kKey).has_value());
    EXPECT_EQ(button->text(), QStringLiteral("Sprache"));
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

TEST(UiLocale, ToolkitTranslationFiles)
{
    struct Case {
        const char* tag;
        const char* file;
    };
    // Tags map to qtbase file names: es-419 uses the general Spanish file, zh and zh-Hant the CN
    // and TW files, pt the BR file, and hi gives an empty name.
    const Case cases[] = {{"de", "qtbase_de"},
                          {"zh", "qtbase_zh_CN"},
                          {"zh-Hant", "qtbase_zh_TW"},
                          {"pt", "qtbase_pt_BR"},
                          {"es-419", "qtbase_es"},
                          {"ar", "qtbase_ar"},
                          {"hi", ""} /* none shipped */};
    for (const Case& c : cases) {
        EXPECT_EQ(qtTranslationName(AppLocale::fromTag(QString::fromLatin1(c.tag))), QString::fromLatin1(c.file))
            << c.tag;
    }
}

} // namespace
} // namespace lirenna
