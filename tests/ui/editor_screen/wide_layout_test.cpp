// The wide layout as a first start shows it: the style editor beside the list at
// every window size the wide layout takes, and the dialogs the screen opens. Each
// size is written to LIRENNA_SHOT_DIR when it is set, to be looked at.
#include "screen_fixture.h"

#include "common/responsive.h"
#include "common/theme.h"
#include "features/locale/ui_locale.h"
#include "features/style_editor/style_editor_sheet.h"

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

namespace lirenna::test {

namespace {

void saveShot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("LIRENNA_SHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
}

// The nearest scroll area the widget lies in, below the given root.
QAbstractScrollArea* scrollAreaOf(QWidget* w, QWidget* root)
{
    for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p); area && area->viewport()->isAncestorOf(w)) {
            return area;
        }
    }
    return nullptr;
}

class WideLayoutTest : public ScreenTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        const QString locale = QString::fromLatin1(GetParam());
        session->scope.overrideWith<std::shared_ptr<const AppLocalizations>>(
            appLocalizationsProvider, [locale](Ref&) { return lookupAppLocalizations(AppLocale::fromTag(locale)); });
        const QString assets = QDir(bundleDir()).filePath(QStringLiteral("data/assets"));
        AppTheme::loadUiTypeface(assets);
        loadUiScriptFonts(assets);
        AppTheme::apply(*qApp);
        applyUiLocale(AppLocale::fromTag(locale));
    }
    void TearDown() override
    {
        ScreenTest::TearDown();
        applyUiLocale(AppLocale::fromTag(QStringLiteral("en")));
    }

    // Every named control of the sheet lies within the width its scroll area shows,
    // and every one-line text is as wide as the room it has.
    void expectNothingCutOff(const QString& where)
    {
        auto* sheet = find<StyleEditorSheet>(QStringLiteral("style-editor-sheet"));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->isVisible()) << where.toStdString();
        auto* scroll = sheet->findChild<QScrollArea*>(QStringLiteral("style-editor-scroll"));
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << where.toStdString();
        for (QWidget* w : sheet->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) {
                continue;
            }
            QAbstractScrollArea* area = scrollAreaOf(w, sheet);
            if (!area) {
                continue;
            }
            if (area->objectName() == QLatin1String("presets-strip")) {
                continue; // the presets row scrolls sideways by design
            }
            QWidget* viewport = area->viewport();
            const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
            EXPECT_GE(r.left(), 0) << where.toStdString() << ' ' << w->objectName().toStdString();
            EXPECT_LE(r.right(), viewport->width() - 1) << where.toStdString() << ' ' << w->objectName().toStdString()
                                                        << " ends at " << r.right() << " of " << viewport->width();
        }
        for (QLabel* label : sheet->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty() || !label->pixmap().isNull()) {
                continue;
            }
            const QFontMetrics fm(label->font());
            const int room = label->contentsRect().width() - 2 * label->margin();
            const QStringList parts = label->wordWrap() ? label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts)
                                                        : QStringList{label->text()};
            for (const QString& part : parts) {
                EXPECT_LE(fm.horizontalAdvance(part), room)
                    << where.toStdString() << " label " << label->text().toStdString();
            }
        }
        for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || button->text().isEmpty()) {
                continue;
            }
            EXPECT_GE(button->width(), button->sizeHint().width())
                << where.toStdString() << " button " << button->text().toStdString();
        }
    }
};

} // namespace

TEST_P(WideLayoutTest, TheStyleEditorIsNeverCutOff)
{
    const QStringList ids = loadLines({{0, 2000, QStringLiteral("One")}, {2000, 4000, QStringLiteral("Two")}});
    editor().selectAll();
    show(QSize(900, 700));
    closeDialogs();
    const QString locale = QString::fromLatin1(GetParam());
    for (const QSize size : {QSize(900, 700), QSize(1000, 760), QSize(1150, 800), QSize(1280, 800)}) {
        resize(size);
        ASSERT_TRUE(Responsive::isWide(window.get()));
        const QString where = QStringLiteral("%1 %2x%3").arg(locale).arg(size.width()).arg(size.height());
        for (const char* tab : {"text", "stroke", "shadow", "background"}) {
            auto* button = find<QAbstractButton>(QStringLiteral("style-tab-") + QLatin1String(tab));
            ASSERT_NE(button, nullptr);
            button->click();
            QCoreApplication::processEvents();
            expectNothingCutOff(where + QLatin1Char(' ') + QLatin1String(tab));
        }
        find<QAbstractButton>(QStringLiteral("style-tab-text"))->click();
        QCoreApplication::processEvents();
        saveShot(window.get(), QStringLiteral("wide-%1-%2").arg(locale).arg(size.width()));
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, WideLayoutTest, ::testing::Values("en", "de", "ar"),
                         [](const auto& info) { return std::string(info.param); });

// The introduction is as tall as its text, with no empty band under it, and
// stands over the middle of the window.
TEST_F(ScreenTest, TheIntroductionFitsItsTextAndStandsOverTheWindow)
{
    onboardingSeen = std::nullopt;
    show(QSize(1280, 800));
    QDialog* intro = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        intro = window->findChild<QDialog*>(QStringLiteral("onboarding-dialog"));
        return intro && intro->isVisible();
    }));
    QCoreApplication::processEvents();
    auto* scroll = intro->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const int text = scroll->widget()->layout()->totalHeightForWidth(scroll->viewport()->width());
    EXPECT_GE(scroll->viewport()->height(), text);
    EXPECT_LE(scroll->viewport()->height() - text, 12);
    const QPoint centre = window->mapToGlobal(window->rect().center());
    EXPECT_LE((intro->geometry().center() - centre).manhattanLength(), 4)
        << intro->geometry().center().x() << "," << intro->geometry().center().y();
    saveShot(intro, QStringLiteral("introduction"));
}

// The question before clearing is wide enough for its title on one line, also
// in the window's title bar, and stands over the middle of the window.
TEST_F(ScreenTest, TheClearQuestionShowsItsTitleWhole)
{
    loadLines({{0, 1000, "one"}});
    show(QSize(1280, 800));
    screen->confirmClear();
    auto* dialog = window->findChild<QDialog*>(QStringLiteral("clear-confirm-dialog"));
    ASSERT_NE(dialog, nullptr);
    QCoreApplication::processEvents();
    QLabel* title = nullptr;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text() == dialog->windowTitle()) {
            title = label;
        }
    }
    ASSERT_NE(title, nullptr);
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width());
    // A title bar centres the title between the window's buttons: room for three
    // buttons of 36 px on either side of it.
    const int titleBar = dialog->fontMetrics().horizontalAdvance(dialog->windowTitle()) + 2 * 3 * 36;
    EXPECT_GE(dialog->width(), titleBar);
    const QPoint centre = window->mapToGlobal(window->rect().center());
    EXPECT_LE((dialog->geometry().center() - centre).manhattanLength(), 4);
    saveShot(dialog, QStringLiteral("clear-question"));
    dialog->reject();
}

} // namespace lirenna::test
