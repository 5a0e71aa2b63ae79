#pragma once

#include <QString>

namespace lirenna {

// The folder holding the program's delivered data ("data" beside the executable);
// assets live under it as "assets/…".
QString bundledAssetRoot(const QString& executablePath);

// The delivered-fonts folder for the executable at executablePath:
// <folder of the executable>/data/assets/subtitle_fonts, normalised.
QString bundledAssetDir(const QString& executablePath);

class BundledFontsLocator {
public:
    // The delivered-fonts folder of the running program.
    static QString resolve();
};

} // namespace lirenna
