#include "common/theme.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QStyleFactory>

namespace lirenna {

namespace {

AppTheme makeDarkTheme()
{
    AppTheme t;
    const QColor accent = QColor::fromRgba(AppTheme::accent);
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
    p.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 97));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent.lighter(130));
    p.setColor(QPalette::Mid, QColor(0x2D, 0x2D, 0x30));
    p.setColor(QPalette::Dark, QColor(0x0A, 0x0A, 0x0C));
    p.setColor(QPalette::Light, QColor(0x3A, 0x3A, 0x42));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, QColor(255, 255, 255, 97));
    }
    t.styleSheet = QStringLiteral(R"(
QMainWindow, QDialog { background: #0F0F12; }
QFrame[card="true"] { background: #202027; border-radius: 16px; border: 1px solid rgba(255,255,255,0.06); }
QToolTip { background: #202027; color: white; border: 1px solid rgba(255,255,255,0.12); padding: 4px; }
QPushButton { background: #2A2A33; border: 1px solid rgba(255,255,255,0.10); border-radius: 10px; padding: 6px 14px; }
QPushButton:hover { background: #33333D; }
QPushButton[filled="true"] { background: #6C5CE7; border: none; color: white; }
QPushButton[filled="true"]:hover { background: #7B6CF0; }
QPushButton:disabled { color: rgba(255,255,255,0.38); background: #1E1E24; }
QToolButton { border: none; border-radius: 8px; padding: 4px; }
QToolButton:hover { background: rgba(255,255,255,0.08); }
QToolButton:checked { background: rgba(108,92,231,0.24); color: white; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {
  background: #1A1A1F; border: 1px solid rgba(255,255,255,0.12); border-radius: 8px; padding: 4px 8px; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 1px solid #6C5CE7; }
QScrollBar:vertical { background: transparent; width: 10px; }
QScrollBar::handle:vertical { background: rgba(255,255,255,0.18); border-radius: 5px; min-height: 24px; }
QScrollBar:horizontal { background: transparent; height: 10px; }
QScrollBar::handle:horizontal { background: rgba(255,255,255,0.18); border-radius: 5px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
)");
    t.palette = p;
    return t;
}

} // namespace

const AppTheme& AppTheme::darkTheme()
{
    static const AppTheme theme = makeDarkTheme();
    return theme;
}

void AppTheme::apply(QApplication& app)
{
    // The theme mode is fixed to dark.
    const AppTheme& theme = darkTheme();
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setPalette(theme.palette);
    app.setStyleSheet(theme.styleSheet);
}

bool AppTheme::loadUiTypeface(const QString& assetsDir)
{
    const QDir dir(QDir(assetsDir).filePath(QStringLiteral("ui_fonts")));
    bool any = false;
    for (const QString& file : dir.entryList({QStringLiteral("Inter_*.ttf")}, QDir::Files)) {
        any = QFontDatabase::addApplicationFont(dir.filePath(file)) >= 0 || any;
    }
    if (any) {
        QFont font(QStringLiteral("Inter"));
        font.setPointSizeF(10);
        QApplication::setFont(font);
    }
    return any;
}

} // namespace lirenna
