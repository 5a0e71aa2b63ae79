#pragma once

#include "ass/ass_document.h"

#include <QList>
#include <QString>

namespace lirenna {

// The user's own styles, kept across projects in one ASS file in the application
// data folder (only its styles section is used). Read afresh each time it is asked,
// so two windows see each other's additions.
class StyleLibrary {
public:
    // The library at path; the default one lives in the application data folder.
    explicit StyleLibrary(QString path = defaultPath());

    static QString defaultPath();
    const QString& path() const { return _path; }

    // The styles in the library, in the order saved; none when there is no library yet.
    QList<AssStylePtr> styles() const;
    // Stores style, replacing one of the same name; written atomically. False when
    // the file cannot be written.
    bool save(const AssStyle& style) const;

private:
    QString _path;
};

// The styles of an ASS script file; none when it cannot be read.
QList<AssStylePtr> stylesOfAssFile(const QString& path);

} // namespace lirenna
