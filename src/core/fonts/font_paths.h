#pragma once

#include <QString>

namespace lirenna {

// Where the program's fonts and their configuration live; all absolute.
struct FontPaths {
    QString bundledDir; // fonts delivered with the program
    QString importedDir; // fonts the user imported: <application data>/fonts
    QString configRoot; // generated fontconfig files: <application data>/fontconfig
    QString cacheDir; // fontconfig's cache: <application cache>/fontconfig

    // The paths of this program on this machine.
    static FontPaths platformDefault();

    bool operator==(const FontPaths&) const = default;
};

} // namespace lirenna
