#pragma once

#include <QColor>
#include <QMargins>
#include <QPalette>
#include <QString>

class QApplication;
class QVariant;
class QWidget;

namespace lirenna {

// The program's look: every color, radius and dialog margin. Widgets name what
// they are with a dynamic property ("role", and a few state properties) and the
// application style sheet built here gives them their look; painting code takes
// its colors from the constants below. There is one theme, the dark one.
struct AppTheme {
    // The accent and its shades.
    static constexpr QRgb accent = 0xFF6C5CE7;
    static constexpr QRgb accentLight = 0xFFA29BFE;
    static constexpr QRgb accentHover = 0xFF7B6CF0;
    static constexpr QRgb accentRaised = 0xFF7D6FEA;
    static constexpr QRgb accentPressed = 0xFF5A4BD4;

    // Surfaces, from the window's background up.
    static constexpr QRgb darkBackground = 0xFF0F0F12;
    static constexpr QRgb darkSurface = 0xFF1A1A1F;
    static constexpr QRgb darkCard = 0xFF202027;
    static constexpr QRgb listRow = 0xFF252529;
    static constexpr QRgb raised = 0xFF2A2A33;
    static constexpr QRgb block = 0xFF2D2D30;
    static constexpr QRgb snackBackground = 0xFF2E2E36;
    static constexpr QRgb videoBackdrop = 0xFF16161B;
    static constexpr QRgb lineBackdrop = 0xFF101014;
    static constexpr QRgb videoSurround = 0xFF000000;

    // Text and line work on the dark surfaces, at an opacity where it is dimmed.
    static constexpr QRgb ink = 0xFFFFFFFF;
    static constexpr QColor inkAt(int alpha) { return QColor(255, 255, 255, alpha); }
    static constexpr QRgb shade = 0xFF000000;
    static constexpr QColor shadeAt(int alpha) { return QColor(0, 0, 0, alpha); }

    // Signal colors.
    static constexpr QRgb warning = 0xFFFFB74D;
    static constexpr QRgb caution = 0xFFFFB300;
    static constexpr QRgb danger = 0xFFFF5252;
    static constexpr QRgb dangerSoft = 0xFFFF5A5F;
    static constexpr QRgb dangerHover = 0xFFEF5350;

    // Timeline marks and the waveform.
    static constexpr QRgb shotCut = 0xFFFFB020;
    static constexpr QRgb keyframe = 0xFF4DD0E1;
    static constexpr QRgb wave = 0xB84FC3F7; // light blue, translucent, so the grid shows through
    static constexpr QRgb waveUnread = 0x1FFFFFFF;

    // Checkerboard under translucent colors.
    static constexpr QRgb checkerLight = 0xFFCCCCCC;
    static constexpr QRgb checkerDark = 0xFF888888;

    static constexpr int cardRadius = 16;
    static constexpr int themeAnimationMs = 200;
    // A dialog's content: its margins and the space between its rows.
    static constexpr QMargins dialogMargins{24, 20, 24, 16};
    static constexpr int dialogSpacing = 12;

    QPalette palette;
    QString styleSheet;

    static const AppTheme& darkTheme();

    // Fusion style, the dark palette and style sheet, and the Inter typeface.
    static void apply(QApplication& app);
    // Loads the UI typeface from the delivered assets; false when it is missing.
    static bool loadUiTypeface(const QString& assetsDir);
    // Sets a property the style sheet matches and lets the sheet apply again.
    static void setStyleProperty(QWidget* widget, const char* name, const QVariant& value);
};

} // namespace lirenna
