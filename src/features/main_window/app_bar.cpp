#include "features/main_window/app_bar.h"

#include "common/icons.h"
#include "common/theme.h"
#include "editor/editor_controller.h"
#include "history/history_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>

namespace lirenna {

namespace {

const QString kProductName = QStringLiteral("Lirenna");

QToolButton* iconButton(const QString& name, IconKind icon, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(makeIcon(icon));
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

// The program's logo: an accent tile with two subtitle bars.
void paintLogo(QPainter& p, const QRectF& r)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor::fromRgba(AppTheme::accent));
    g.setColorAt(1, QColor(0xA2, 0x9B, 0xFE));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, r.width() * 0.25, r.width() * 0.25);
    p.setBrush(QColor(255, 255, 255, 235));
    const qreal u = r.width() / 10.0;
    p.drawRoundedRect(QRectF(r.left() + 2 * u, r.top() + 5.2 * u, 6 * u, 1.3 * u), 0.6 * u, 0.6 * u);
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawRoundedRect(QRectF(r.left() + 3 * u, r.top() + 7.2 * u, 4 * u, 1.3 * u), 0.6 * u, 0.6 * u);
    QPainterPath play;
    play.moveTo(r.left() + 4.2 * u, r.top() + 1.8 * u);
    play.lineTo(r.left() + 6.6 * u, r.top() + 3.1 * u);
    play.lineTo(r.left() + 4.2 * u, r.top() + 4.4 * u);
    play.closeSubpath();
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawPath(play);
}

} // namespace

AppBarTitle::AppBarTitle(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app-bar-title"));
    setToolTip(kProductName);
    setAccessibleName(kProductName);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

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
    return QSize(340, 40);
}

QSize AppBarTitle::minimumSizeHint() const
{
    return QSize(0, 40);
}

void AppBarTitle::paintEvent(QPaintEvent*)
{
    const Form f = form();
    if (f == Form::nothing) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF logo(rtl ? width() - 40 : 0, (height() - 40) / 2.0, 40, 40);
    paintLogo(p, logo);
    if (f == Form::logoAndName) {
        QFont font = this->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.3);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        p.setFont(font);
        p.setPen(Qt::white);
        const int textWidth = width() - 50;
        const QRect text(rtl ? 0 : 50, 0, textWidth, height());
        p.drawText(text, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   QFontMetrics(font).elidedText(kProductName, Qt::ElideRight, textWidth));
    }
}

AppBar::AppBar(Scope& scope, QWidget* parent) : QWidget(parent), _scope(scope)
{
    setObjectName(QStringLiteral("app-bar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(2);
    _title = new AppBarTitle(this);
    row->addWidget(_title, 1);

    _undo = iconButton(QStringLiteral("undo-button"), IconKind::undo, this);
    _redo = iconButton(QStringLiteral("redo-button"), IconKind::redo, this);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(24);
    divider->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.15);"));
    _add = iconButton(QStringLiteral("add-button"), IconKind::add, this);
    _exportVideo = iconButton(QStringLiteral("export-video-button"), IconKind::movie, this);
    _exportVideo->setProperty("tonal", true);
    _exportVideo->setStyleSheet(
        QStringLiteral("QToolButton[tonal=\"true\"][compact=\"false\"] { background: rgba(108,92,231,0.25); color: "
                       "white; border-radius: 18px; padding: 6px 14px; }"
                       "QToolButton[tonal=\"true\"][compact=\"false\"]:hover { background: rgba(108,92,231,0.40); }"));
    _pickVideo = iconButton(QStringLiteral("pick-video-button"), IconKind::video, this);
    _import = iconButton(QStringLiteral("import-button"), IconKind::upload, this);
    _exportAss = iconButton(QStringLiteral("export-ass-button"), IconKind::save, this);
    _menuButton = iconButton(QStringLiteral("menu-button"), IconKind::more, this);
    _menu = new QMenu(this);
    _menu->setObjectName(QStringLiteral("app-bar-menu"));
    _menuImport = _menu->addAction(QString());
    _menuImport->setData(QStringLiteral("import"));
    _menuImport->setObjectName(QStringLiteral("import"));
    _menuExport = _menu->addAction(QString());
    _menuExport->setData(QStringLiteral("export"));
    _menuExport->setObjectName(QStringLiteral("export"));
    _menuLanguage = _menu->addAction(QString());
    _menuLanguage->setData(QStringLiteral("language"));
    _menuLanguage->setObjectName(QStringLiteral("language"));
    _menuClear = _menu->addAction(QString());
    _menuClear->setData(QStringLiteral("clear"));
    _menuClear->setObjectName(QStringLiteral("clear"));
    _menuButton->setMenu(_menu);
    _menuButton->setPopupMode(QToolButton::InstantPopup);
    _menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    connect(_menu, &QMenu::triggered, this, [this](QAction* action) { Q_EMIT menuChosen(action->data().toString()); });

    for (QWidget* w : std::initializer_list<QWidget*>{_undo, _redo, divider, _add, _exportVideo, _pickVideo, _import,
                                                      _exportAss, _menuButton}) {
        row->addWidget(w);
    }

    auto controller = [this] { return _scope.read(editorControllerProvider); };
    connect(_undo, &QToolButton::clicked, this, [controller] { controller()->undo(); });
    connect(_redo, &QToolButton::clicked, this, [controller] { controller()->redo(); });
    connect(_add, &QToolButton::clicked, this, [controller] { controller()->addSubtitle(); });
    connect(_exportVideo, &QToolButton::clicked, this, &AppBar::exportVideoRequested);
    connect(_pickVideo, &QToolButton::clicked, this, [controller] { controller()->pickVideo(); });
    connect(_import, &QToolButton::clicked, this, [controller] { controller()->importAss(); });
    connect(_exportAss, &QToolButton::clicked, this, [controller] { controller()->exportAss(); });

    const auto history = _scope.read(historyControllerProvider);
    connect(history.get(), &HistoryController::changed, this, &AppBar::refresh);
    retranslate();
    setCompact(false);
    refresh();
}

QAction* AppBar::menuAction(const QString& value) const
{
    for (QAction* a : _menu->actions()) {
        if (a->data().toString() == value) {
            return a;
        }
    }
    return nullptr;
}

void AppBar::setCompact(bool compact)
{
    _compact = compact;
    _import->setVisible(!compact);
    _exportAss->setVisible(!compact);
    _menuImport->setVisible(compact);
    _menuExport->setVisible(compact);
    _exportVideo->setProperty("compact", compact);
    _exportVideo->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    _exportVideo->style()->unpolish(_exportVideo);
    _exportVideo->style()->polish(_exportVideo);
}

void AppBar::refresh()
{
    const auto history = _scope.read(historyControllerProvider);
    _undo->setEnabled(history->state().canUndo());
    _redo->setEnabled(!history->state().future.isEmpty());
}

void AppBar::retranslate()
{
    const auto l10n = _scope.read(appLocalizationsProvider);
    auto name = [](QToolButton* b, const QString& text) {
        b->setToolTip(text);
        b->setAccessibleName(text);
    };
    name(_undo, l10n->undoTooltip());
    name(_redo, l10n->redoTooltip());
    name(_add, l10n->addSubtitleTooltip());
    name(_exportVideo, l10n->exportVideo());
    _exportVideo->setText(l10n->exportVideo());
    name(_pickVideo, l10n->pickVideoTooltip());
    name(_import, l10n->importSubtitles());
    name(_exportAss, l10n->exportAssTooltip());
    // The menu holds the language and clearing (and, when compact, the files).
    name(_menuButton, l10n->language() + QStringLiteral(" · ") + l10n->clearAll());
    _menuImport->setText(l10n->importSubtitles());
    _menuExport->setText(l10n->exportAss());
    _menuLanguage->setText(l10n->language());
    _menuClear->setText(l10n->clearAll());
}

void AppBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

} // namespace lirenna
