#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QApplication;

namespace lirenna {

// The program's look: always the dark theme.
struct AppTheme {
    static constexpr QRgb accent = 0xFF6C5CE7;
    static constexpr QRgb darkBackground = 0xFF0F0F12;
    static constexpr QRgb darkSurface = 0xFF1A1A1F;
    static constexpr QRgb darkCard = 0xFF202027;
    static constexpr int cardRadius = 16;
    static constexpr int themeAnimationMs = 200;

    QPalette palette;
    QString styleSheet;

    static const AppTheme& darkTheme();

    // Fusion style, the dark palette and style sheet, and the Inter typeface.
    static void apply(QApplication& app);
    // Loads the UI typeface from the delivered assets; false when it is missing.
    static bool loadUiTypeface(const QString& assetsDir);
};

} // namespace lirenna
