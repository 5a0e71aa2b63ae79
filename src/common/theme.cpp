/*
 * Builds the program's one dark theme, a palette plus a style sheet, and installs it on the
 * application over the Fusion style. The sheet is written with @-names that darkStyleSheet swaps
 * for AppTheme colours. darkTheme builds the pair once in a function-local static, and apply
 * installs it. setStyleProperty changes a property the sheet selects on and makes the style
 * re-read it. loadUiTypeface registers bundled font files and, if any load, makes that family the
 * application default.
 */
#include "common/theme.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <utility>

namespace lirenna {

namespace {

// QColor::name gives #rrggbb by default, so only the colour's RGB part reaches the sheet and any
// alpha in the constant is dropped.
QString hex(QRgb rgb)
{
    return QColor::fromRgba(rgb).name();
}

// The dark theme's style sheet. "@name" stands for a color of AppTheme.
QString darkStyleSheet()
{
    // Rules select widgets by dynamic properties such as role, compact, corners and current. A
    // widget picks up a look by setting the property before it is polished, or later through
    // setStyleProperty. The snack bar's selector writes the namespace separator as two hyphens,
    // the form Qt style sheets use for classes inside a C++ namespace.
    QString sheet = QStringLiteral(R"(
QMainWindow, QDialog { background: @background; }
QFrame[role="card"] { background: @card; border-radius: @card-radiuspx; border: 1px solid rgba(255,255,255,0.06); }
QToolTip { background: @card; color: white; border: 1px solid rgba(255,255,255,0.12); padding: 4px; }
QPushButton { background: @raised; border: 1px solid rgba(255,255,255,0.10); border-radius: 10px; padding: 6px 14px; }
QPushButton:hover { background: #33333D; }
QPushButton[role="primary"] { background: @accent; border: none; color: white; }
QPushButton[role="primary"]:hover { background: @accent-hover; }
QPushButton:disabled { color: rgba(255,255,255,0.38); background: #1E1E24; }
QToolButton { border: none; border-radius: 8px; padding: 4px; }
QToolButton:hover { background: rgba(255,255,255,0.08); }
QToolButton:checked { background: rgba(108,92,231,0.24); color: white; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {
  background: @surface; border: 1px solid rgba(255,255,255,0.12); border-radius: 8px; padding: 4px 8px; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 1px solid @accent; }
QScrollBar:vertical { background: transparent; width: 10px; }
QScrollBar::handle:vertical { background: rgba(255,255,255,0.18); border-radius: 5px; min-height: 24px; }
QScrollBar:horizontal { background: transparent; height: 10px; }
QScrollBar::handle:horizontal { background: rgba(255,255,255,0.18); border-radius: 5px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }

/* Text */
QLabel[role="dialog-title"] { font-size: 18px; font-weight: 600; color: white; }
QLabel[role="empty-title"] { color: white; }
QLabel[role="empty-message"] { color: rgba(255,255,255,0.54); }
QLabel[role="option-hint"] { color: rgba(255,255,255,0.62); }
QLabel[role="hint"] { color: rgba(255,255,255,0.65); }
QLabel[role="progress-text"] { color: rgba(255,255,255,0.72); }
QLabel[role="status"] { color: rgba(255,255,255,0.75); font-size: 12px; }
QLabel[role="stat"] { color: rgba(255,255,255,0.85); }
QLabel[role="warning"] { color: @warning; }
QLabel[role="list-count"] { color: white; font-weight: 600; }
QLabel[role="list-selected"] { color: @accent; font-size: 11px; }
QLabel[role="badge"] { background: rgba(108,92,231,0.28); border-radius: 9px; padding: 2px 8px; }
QLabel[role="time-chip"] { background: rgba(0, 0, 0, 150); color: white; font-size: 12px; border-radius: 8px;
  padding: 2px 8px; }
QLabel[role="approximate-chip"] { background: rgba(93, 64, 55, 200); color: white; font-size: 11px;
  border-radius: 10px; padding: 3px 10px; }

/* Lines and boxes */
QFrame[role="divider"] { color: rgba(255,255,255,0.08); }
QFrame[role="section-divider"] { color: rgba(255,255,255,0.1); }
QFrame[role="bar-divider"] { color: rgba(255,255,255,0.15); }
QFrame[role="hint-box"] { background: rgba(255,255,255,0.05); border-radius: 8px; }
QFrame[role="notice"] { background: rgba(255,183,77,0.14); border: 1px solid rgba(255,183,77,0.45); border-radius: 8px; }
QFrame[role="notice"] QLabel { color: white; }
QFrame[role="popup"] { background: @card; border: 1px solid rgba(255,255,255,0.15); border-radius: 8px; }
QFrame[role="selection-chip"] { background: rgba(108,92,231,0.24); border-radius: 12px; }
QFrame[role="selection-chip"] QLabel { color: white; font-size: 11px; }
QAbstractScrollArea[role="transparent"] { background: transparent; }
QScrollArea[role="tool-strip"], QScrollArea[role="tool-strip"] > QWidget > QWidget { background: transparent; }
lirenna--SnackBar { background: @snack; border-radius: 8px; border: 1px solid rgba(255,255,255,0.10); }
lirenna--SnackBar QLabel { color: white; }
QPlainTextEdit[role="log"] { background: rgba(0,0,0,0.25); border: 1px solid rgba(255,255,255,0.10);
  border-radius: 8px; padding: 6px; }
QProgressBar[role="progress"] { border: none; border-radius: 3px; background: rgba(255,255,255,0.12); }
QProgressBar[role="progress"]::chunk { border-radius: 3px; background: @accent; }

/* Buttons */
QPushButton[role="save"] { background: @accent; color: white; border-radius: 6px; padding: 6px 18px; }
QPushButton[role="save"]:focus { border: 2px solid white; }
QPushButton[role="snack-action"] { color: @accent-light; font-weight: 600; }
QPushButton[role="segment"] { border: 1px solid rgba(255,255,255,0.22); padding: 6px 10px; background: transparent;
  border-radius: 0; }
QPushButton[role="segment"][corners="left"] { border-top-left-radius: 10px; border-bottom-left-radius: 10px; }
QPushButton[role="segment"][corners="right"] { border-top-right-radius: 10px; border-bottom-right-radius: 10px; }
QPushButton[role="segment"]:hover { background: rgba(255,255,255,0.06); }
QPushButton[role="segment"]:checked { background: rgba(108,92,231,0.35); border-color: @accent; font-weight: 600; }
QPushButton[role="segment"]:focus { border-color: @accent-light; }
QPushButton[role="option-row"], QPushButton[role="option-row"]:checked { text-align: left; padding: 0 16px;
  border: none; border-radius: 8px; background: transparent; min-height: 44px; }
QPushButton[role="option-row"]:hover, QPushButton[role="option-row"]:focus { background: rgba(255, 255, 255, 18); }
QToolButton[role="chip"] { border: 1px solid rgba(255,255,255,0.18); border-radius: 14px; padding: 4px 10px; }
QToolButton[role="chip"]:hover { background: rgba(255,255,255,0.08); }
QToolButton[role="chip"]:focus { border-color: @accent; }
QToolButton[role="nav-tab"] { padding: 4px 6px; border-radius: 12px; color: rgba(255,255,255,0.7); }
QToolButton[role="nav-tab"]:checked { background: rgba(108,92,231,0.30); color: white; }
QToolButton[role="tonal"][compact="false"] { background: rgba(108,92,231,0.25); color: white; border-radius: 18px;
  padding: 6px 14px; }
QToolButton[role="tonal"][compact="false"]:hover { background: rgba(108,92,231,0.40); }
QToolButton[role="menu"]::menu-indicator { image: none; }
QToolButton[role="status-close"] { border-radius: 10px; background: rgba(255,255,255,0.08); }
QToolButton[role="step"] { background: @accent; border-radius: 8px; }
QToolButton[role="step"]:hover { background: @accent-raised; }
QToolButton[role="step"]:pressed { background: @accent-pressed; }
QToolButton[role="cell"][current="true"] { background: @accent; border-radius: 6px; }
QToolButton[role="play"] { background: @accent-deep; border: none; border-radius: 18px; }
QToolButton[role="play"]:hover { background: @accent-dim; }
QToolButton[role="overlay-play"] { background: rgba(0, 0, 0, 150); border-radius: 20px; border: none; }
QToolButton[role="overlay-play"]:hover { background: rgba(40, 40, 48, 200); }
QToolButton[role="overlay-play"]:focus { border: 2px solid @accent; }

/* The preview's seek bar, which always runs left to right: the played part, left of the handle, is filled. */
QSlider[role="seek"]::sub-page:horizontal { background: @accent; border-radius: 2px; }
QSlider[role="seek"]::add-page:horizontal { background: transparent; }
QSlider[role="seek"]::handle:horizontal { background: @accent; width: 14px; margin: -5px 0; border-radius: 7px; }
QSlider[role="seek"]::groove:horizontal { height: 4px; background: rgba(255,255,255,40); border-radius: 2px; }
)");
    // The two shades with no constant of their own come from the accent: darker(220) divides its
    // brightness by 2.2, darker(170) by 1.7.
    const QColor accentColor = QColor::fromRgba(AppTheme::accent);
    // Longer names first: "@accent" is the start of several others.
    const std::pair<const char*, QString> names[] = {
        {"@accent-pressed", hex(AppTheme::accentPressed)},
        {"@accent-raised", hex(AppTheme::accentRaised)},
        {"@accent-hover", hex(AppTheme::accentHover)},
        {"@accent-light", hex(AppTheme::accentLight)},
        {"@accent-deep", accentColor.darker(220).name()},
        {"@accent-dim", accentColor.darker(170).name()},
        {"@accent", hex(AppTheme::accent)},
        {"@background", hex(AppTheme::darkBackground)},
        {"@surface", hex(AppTheme::darkSurface)},
        {"@card-radius", QString::number(AppTheme::cardRadius)},
        {"@card", hex(AppTheme::darkCard)},
        {"@raised", hex(AppTheme::raised)},
        {"@snack", hex(AppTheme::snackBackground)},
        {"@warning", hex(AppTheme::warning)},
    };
    // Each name is replaced everywhere in the sheet, in array order. With @accent first,
    // @accent-hover would become the accent's hex followed by -hover and never match. @card-radius
    // comes before @card for the same reason, and its value is a bare number because the sheet
    // appends px.
    for (const auto& [name, value] : names) {
        sheet.replace(QLatin1String(name), value);
    }
    return sheet;
}

AppTheme makeDarkTheme()
{
    AppTheme t;
    const QColor accent = QColor::fromRgba(AppTheme::accent);
    // setColor without a group sets a role for every colour group. The Disabled group is
    // overridden afterwards for the text roles.
    QPalette p;
    const QColor bg = QColor::fromRgba(AppTheme::darkBackground);
    const QColor surface = QColor::fromRgba(AppTheme::darkSurface);
    const QColor card = QColor::fromRgba(AppTheme::darkCard);
    p.setColor(QPalette::Window, bg);
    p.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xEE));
    p.setColor(QPalette::Base, surface);
    p.setColor(QPalette::AlternateBase, card);
    p.setColor(QPalette::Text, QColor(0xE8, 0xE8, 0xEE));
    p.setColor(QPalette::Button, card);
    p.setColor(QPalette::ButtonText, QColor(0xE8, 0xE8, 0xEE));
    p.setColor(QPalette::ToolTipBase, card);
    p.setColor(QPalette::ToolTipText, Qt::white);
    // Placeholder and disabled text use white at alpha 97 of 255, about 38% opacity, the same as
    // the sheet's disabled buttons.
    p.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 97));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    // Links take the accent lightened by a factor of 1.3, so they stand apart from highlighted
    // selections in the plain accent.
    p.setColor(QPalette::Link, accent.lighter(130));
    p.setColor(QPalette::Mid, QColor(0x2D, 0x2D, 0x30));
    p.setColor(QPalette::Dark, QColor(0x0A, 0x0A, 0x0C));
    p.setColor(QPalette::Light, QColor(0x3A, 0x3A, 0x42));
    // This runs after the all-group colours, so it changes only the Disabled group, and only for
    // these three text roles.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, QColor(255, 255, 255, 97));
    }
    // The palette and sheet are stored as a pair, so apply installs both from one place.
    t.styleSheet = darkStyleSheet();
    t.palette = p;
    return t;
}

} // namespace

const AppTheme& AppTheme::darkTheme()
{
    // The theme is built on the first call and shared afterwards. The language initialises the
    // static once even with concurrent callers, and the returned reference stays valid until exit.
    static const AppTheme theme = makeDarkTheme();
    return theme;
}

void AppTheme::apply(QApplication& app)
{
    // The theme mode is fixed to dark.
    const AppTheme& theme = darkTheme();
    // setStyle can reset the application palette to the style's own, so the palette is set after
    // it. The sheet comes last, on top of both.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setPalette(theme.palette);
    app.setStyleSheet(theme.styleSheet);
}

void AppTheme::setStyleProperty(QWidget* widget, const char* name, const QVariant& value)
{
    // An unchanged value returns early and skips the re-polish and repaint.
    if (widget->property(name) == value) {
        return;
    }
    widget->setProperty(name, value);
    // Style sheets match dynamic properties when a widget is polished, so unpolish then polish
    // applies the new value, and update repaints with it.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

bool AppTheme::loadUiTypeface(const QString& assetsDir)
{
    // Fonts are looked for in the ui_fonts folder under assetsDir; a missing folder yields no
    // files, and the result is false.
    const QDir dir(QDir(assetsDir).filePath(QStringLiteral("ui_fonts")));
    bool any = false;
    for (const QString& file : dir.entryList({QStringLiteral("Inter_*.ttf")}, QDir::Files)) {
        // addApplicationFont returns -1 on failure. It is called before || any so every file is
        // tried, even after one has loaded.
        any = QFontDatabase::addApplicationFont(dir.filePath(file)) >= 0 || any;
    }
    // The application font changes only when at least one file registered. Otherwise the platform
    // default stays.
    if (any) {
        QFont font(QStringLiteral("Inter"));
        font.setPointSizeF(10);
        QApplication::setFont(font);
    }
    // Tells the caller whether the bundled typeface is now in use.
    return any;
}

} // namespace lirenna
