/*
 * Builds the main window's top bar: a title that paints as much of the logo and product name as
 * its width allows, a row of tool buttons each driven by one of the editor's shared actions, and
 * an overflow menu holding the other commands. The buttons take their icon, text, tooltip and
 * enabled state from those actions, so the bar holds no command logic of its own. setCompact moves
 * the import and export-ASS commands between the row and the head of the menu. nameMenuButton
 * rebuilds the menu button's accessible description from the menu's current entries whenever a
 * connected action changes, the compact state flips or the menu name is set.
 */
#include "features/main_window/app_bar.h"

#include "common/app_logo.h"
#include "common/icons.h"
#include "common/theme.h"
#include "features/main_window/editor_actions.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace lirenna {

namespace {

using Command = EditorActions::Command;

// The name painted beside the logo and used as the title's tooltip and accessible name; it is a
// fixed string, never passed through the translations.
const QString kProductName = QStringLiteral("Lirenna");

// Shared setup for every bar button: 22 px icons, flat until hovered (autoRaise), and StrongFocus
// so the button can be reached by Tab as well as clicked.
QToolButton* iconButton(const QString& name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

// A button that triggers an action and shows its icon, text and tooltip; screen
// readers read the tooltip, which names the command with its keys.
QToolButton* actionButton(const QString& name, QAction* action, QWidget* parent)
{
    auto* b = iconButton(name, parent);
    b->setDefaultAction(action);
    // Runs once now and again on every QAction::changed, which fires when retranslate gives the
    // action new text or tooltip, so the button's accessible name follows the UI language without
    // rebuilding the button.
    const auto nameAfterAction = [b, action] { b->setAccessibleName(action->toolTip()); };
    nameAfterAction();
    QObject::connect(action, &QAction::changed, b, nameAfterAction);
    return b;
}

} // namespace

AppBarTitle::AppBarTitle(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app-bar-title"));
    setToolTip(kProductName);
    setAccessibleName(kProductName);
    // Expanding, together with the stretch of 1 it gets in the row, makes the title take all spare
    // width, so it is the title that shrinks first when the window narrows.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The comparisons are strict: 39 px gives nothing, exactly 40 px already gives the logo, 339 px
// still the logo alone, and exactly 340 px logo and name.
AppBarTitle::Form AppBarTitle::formFor(int width)
{
    if (width < 40) {
        return Form::nothing;
    }
    if (width < 340) {
        return Form::logo;
    }
    return Form::logoAndName;
}

QSize AppBarTitle::sizeHint() const
{
    // 340 is the smallest width at which formFor returns logoAndName, so at its preferred size the
    // title shows everything.
    return QSize(340, 40);
}

QSize AppBarTitle::minimumSizeHint() const
{
    // A minimum width of 0 lets the layout squeeze the title away entirely before the buttons lose
    // room; the height stays 40 to fit the logo.
    return QSize(0, 40);
}

void AppBarTitle::paintEvent(QPaintEvent*)
{
    // The form is derived from the current width on every paint, so a resize needs no stored
    // state, only the repaint that resizing already brings.
    const Form f = form();
    if (f == Form::nothing) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The 40×40 logo sits at the leading edge and is centred vertically: on a 300 px wide
    // right-to-left bar its x is 260; left to right it is 0.
    const QRectF logo(rtl ? width() - 40 : 0, (height() - 40) / 2.0, 40, 40);
    paintAppLogo(p, logo);
    if (f == Form::logoAndName) {
        QFont font = this->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.3);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        p.setFont(font);
        p.setPen(Qt::white);
        // The text starts 50 px from the leading edge (40 px logo plus a 10 px gap); at a width of
        // 340 that leaves 290 px, and the name is elided if the bold, 1.3× font needs more.
        const int textWidth = width() - 50;
        const QRect text(rtl ? 0 : 50, 0, textWidth, height());
        // AlignAbsolute keeps AlignLeft and AlignRight literal, so they are not mirrored again by
        // the right-to-left direction; the rectangle has already been mirrored by hand above.
        p.drawText(text, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   QFontMetrics(font).elidedText(kProductName, Qt::ElideRight, textWidth));
    }
}

AppBar::AppBar(const EditorActions& actions, QWidget* parent) : QWidget(parent), _actions(actions)
{
    setObjectName(QStringLiteral("app-bar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(2);
    _title = new AppBarTitle(this);
    // Only the title gets a stretch factor, so the buttons keep their hinted widths and the title
    // absorbs every change in width.
    row->addWidget(_title, 1);

    _undo = actionButton(QStringLiteral("undo-button"), actions.action(Command::undo), this);
    _redo = actionButton(QStringLiteral("redo-button"), actions.action(Command::redo), this);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(24);
    divider->setProperty("role", "bar-divider");
    _add = actionButton(QStringLiteral("add-button"), actions.action(Command::addSubtitle), this);
    _exportVideo = actionButton(QStringLiteral("export-video-button"), actions.action(Command::exportVideo), this);
    _exportVideo->setProperty("role", "tonal");
    _pickVideo = actionButton(QStringLiteral("pick-video-button"), actions.action(Command::pickVideo), this);
    _import = actionButton(QStringLiteral("import-button"), actions.action(Command::importAss), this);
    _exportAss = actionButton(QStringLiteral("export-ass-button"), actions.action(Command::exportAss), this);
    _menuButton = iconButton(QStringLiteral("menu-button"), this);
    _menuButton->setIcon(makeIcon(IconKind::more));
    _menu = new QMenu(this);
    _menu->setObjectName(QStringLiteral("app-bar-menu"));
    // The entries appear in this order; the reading submenu joins the list as its menuAction, so
    // it can be inserted and named like any other entry.
    _menu->addActions(
        {actions.action(Command::saveAs), actions.action(Command::exportSrt), actions.action(Command::exportWebVtt),
         actions.action(Command::styleManager), actions.action(Command::language), actions.action(Command::clearAll),
         actions.action(Command::playheadFollowsSelection), actions.action(Command::showFrames),
         actions.action(Command::shiftTimes), actions.action(Command::changeFrameRate),
         actions.action(Command::syncToAudio), actions.action(Command::find), actions.action(Command::replace),
         actions.action(Command::checkSpelling), actions.readingMenu()->menuAction(),
         actions.action(Command::keyboardShortcuts), actions.action(Command::aboutAndLicenses)});
    _menuButton->setMenu(_menu);
    _menuButton->setPopupMode(QToolButton::InstantPopup);
    _menuButton->setProperty("role", "menu");
    // The description lists the menu's entry texts, so each of these actions' changes (a
    // retranslation, for instance) rebuilds it; importAss and exportAss are included because
    // setCompact can move them into the menu.
    for (Command command :
         {Command::importAss, Command::exportAss, Command::saveAs, Command::styleManager, Command::language,
          Command::clearAll, Command::playheadFollowsSelection, Command::showFrames, Command::shiftTimes,
          Command::changeFrameRate, Command::syncToAudio, Command::find, Command::replace, Command::checkSpelling,
          Command::keyboardShortcuts, Command::aboutAndLicenses}) {
        connect(actions.action(command), &QAction::changed, this, &AppBar::nameMenuButton);
    }
    connect(actions.readingMenu()->menuAction(), &QAction::changed, this, &AppBar::nameMenuButton);
    nameMenuButton();

    for (QWidget* w : std::initializer_list<QWidget*>{_undo, _redo, divider, _add, _exportVideo, _pickVideo, _import,
                                                      _exportAss, _menuButton}) {
        row->addWidget(w);
    }
    // Starting non-compact also gives the export-video button its text-beside-icon style and sets
    // the menu button's name and description for the first time.
    setCompact(false);
}

void AppBar::setCompact(bool compact)
{
    // The two file buttons and their menu entries are switched together, so each command stays
    // reachable in exactly one place.
    _compact = compact;
    _import->setVisible(!compact);
    _exportAss->setVisible(!compact);
    // Compact, the file commands lead the menu. They leave the menu rather than
    // hide, since a hidden action loses its keys.
    QAction* import = _actions.action(Command::importAss);
    QAction* exportAss = _actions.action(Command::exportAss);
    // The contains check keeps a repeated setCompact(true) from inserting the pair twice; value(0)
    // yields the first entry, or null on an empty menu, in which case insertActions appends.
    if (compact && !_menu->actions().contains(import)) {
        _menu->insertActions(_menu->actions().value(0), {import, exportAss});
    } else if (!compact) {
        // Removing an action that is not in the menu does nothing, so setCompact(false) is
        // harmless when called repeatedly, as the constructor does.
        _menu->removeAction(import);
        _menu->removeAction(exportAss);
    }
    nameMenuButton();
    _exportVideo->setProperty("compact", compact);
    _exportVideo->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    // A property change alone does not make the style sheet re-evaluate selectors that depend on
    // it; unpolishing and polishing again applies the rules for the new compact value.
    _exportVideo->style()->unpolish(_exportVideo);
    _exportVideo->style()->polish(_exportVideo);
}

void AppBar::setMenuName(const QString& name)
{
    _menuName = name;
    nameMenuButton();
}

// Called from the constructor, setCompact, setMenuName and the changed signals of the connected
// actions, so the name and description track what the menu holds at that moment.
void AppBar::nameMenuButton()
{
    // A short name; what the menu holds now is its description.
    QStringList entries;
    for (const QAction* a : _menu->actions()) {
        // Separators carry no text worth reading, so only real entries, including the reading
        // submenu's title, are joined into the description.
        if (!a->isSeparator()) {
            entries << a->text();
        }
    }
    _menuButton->setToolTip(_menuName);
    _menuButton->setAccessibleName(_menuName);
    _menuButton->setAccessibleDescription(entries.join(QStringLiteral(", ")));
}

} // namespace lirenna
