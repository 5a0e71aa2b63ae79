/*
 * Builds the editor's single screen: a top bar whose stretch pushes the language button to the
 * trailing edge, above an AdaptiveScaffold. The scaffold is handed a portrait page and a landscape
 * page, both built once in the constructor. Each page is a column of empty, named card frames
 * whose sizes come from layout stretch factors.
 */
#include "features/editor/editor_screen.h"

#include "common/adaptive_scaffold.h"
#include "features/locale/language_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

namespace lirenna {

namespace {

// Each card is a bare frame with a dynamic "card" property that selectors can match. Its 80 by 60
// minimum stops the layout from shrinking it below that.
QFrame* card(const QString& objectName)
{
    auto* frame = new QFrame;
    frame->setObjectName(objectName);
    frame->setProperty("card", true);
    frame->setMinimumSize(80, 60);
    return frame;
}

} // namespace

EditorScreen::EditorScreen(Scope& scope, QWidget* parent) : QWidget(parent), _scope(scope)
{
    setObjectName(QStringLiteral("editor-screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* topBar = new QHBoxLayout;
    topBar->setContentsMargins(12, 6, 12, 0);
    topBar->addStretch(1);
    topBar->addWidget(new LanguageButton(scope, this));
    layout->addLayout(topBar);
    // Both pages are built before the scaffold exists and passed to it portrait first.
    _scaffold = new AdaptiveScaffold(buildPortrait(), buildLandscape(), this);
    layout->addWidget(_scaffold);
}

QWidget* EditorScreen::buildLandscape()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("editor-landscape"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    // Stretch 3:2 splits the row's width. With an 812 px row less 12 of spacing, the preview gets
    // about 480 and the list about 320.
    top->addWidget(card(QStringLiteral("landscape-preview")), 3);
    top->addWidget(card(QStringLiteral("landscape-list")), 2);
    // The top row takes three fifths of the column's spare height and the timeline two fifths.
    column->addLayout(top, 3);
    column->addWidget(card(QStringLiteral("landscape-timeline")), 2);
    return page;
}

QWidget* EditorScreen::buildPortrait()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("editor-portrait"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    column->addWidget(card(QStringLiteral("portrait-preview")), 2);
    column->addWidget(card(QStringLiteral("portrait-pages")), 3);
    // Stretch 0 keeps the tabs card from growing, while preview and pages share the spare height
    // 2:3.
    column->addWidget(card(QStringLiteral("portrait-tabs")), 0);
    return page;
}

} // namespace lirenna
