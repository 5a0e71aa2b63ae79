// Pictures of the sheet in its states, in English and Arabic, at the narrow width
// of a phone-like window. They are written to LIRENNA_SHOT_DIR when it is set, to
// be looked at; the test checks that the sheet lays out within its width.
#include "style_sheet_fixture.h"

#include "common/theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>

using namespace lirenna;
using namespace lirenna::test;

class StyleSheetPictures : public StyleSheetTest, public ::testing::WithParamInterface<QString> {
protected:
    void TearDown() override
    {
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        StyleSheetTest::TearDown();
    }

    void shoot(const QString& state)
    {
        QCoreApplication::processEvents(); // pending layout requests, as a running program has them
        // The whole content, not only the visible part of the scroll area.
        auto* content = sheet->findChild<QWidget*>(QStringLiteral("style-editor-content"));
        ASSERT_NE(content, nullptr);
        auto* scroll = sheet->findChild<QScrollArea*>(QStringLiteral("style-editor-scroll"));
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_LE(content->minimumSizeHint().width(), sheet->width()) << state.toStdString();
        const QPixmap picture = content->grab();
        EXPECT_FALSE(picture.isNull());
        const QString dir = qEnvironmentVariable("LIRENNA_SHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            picture.save(QDir(dir).filePath(QStringLiteral("style-%1-%2.png").arg(GetParam(), state)));
        }
    }
};

TEST_P(StyleSheetPictures, States)
{
    useLocale(GetParam());
    AppTheme::apply(*qApp);
    QGuiApplication::setLayoutDirection(GetParam() == QStringLiteral("ar") ? Qt::RightToLeft : Qt::LeftToRight);
    const QStringList ids =
        loadLines({{0, 3000, QStringLiteral("{\\1c&H0000FF&}One")}, {3000, 6000, QStringLiteral("Two")}});
    editor().selectAll();
    editor().setTransitionOfSelected(300, TransitionPreset::fade, std::nullopt, std::nullopt);
    editor().clearSelection();
    editor().select(ids[1]);
    editor().setTransitionOfSelected(500, TransitionPreset::fade, 400, TransitionPreset::wipe);
    editor().clearSelection();
    openSheet(400, 900);
    shoot(QStringLiteral("locked"));

    editor().select(ids[0]);
    editor().addToSelection(ids[1]);
    shoot(QStringLiteral("line"));

    click(QStringLiteral("apply-to-all"));
    click(QStringLiteral("preset-darkBox"));
    click(QStringLiteral("style-tab-background"));
    shoot(QStringLiteral("style-box"));
    click(QStringLiteral("style-tab-stroke"));
    shoot(QStringLiteral("style-box-stroke"));
}

INSTANTIATE_TEST_SUITE_P(Locales, StyleSheetPictures, ::testing::Values(QStringLiteral("en"), QStringLiteral("ar")),
                         [](const auto& info) { return info.param.toStdString(); });
