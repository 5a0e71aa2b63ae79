#pragma once

#include "font_config_files.h"
#include "han_fallback.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace lirenna {

// A configuration file or its folder could not be written.
class FontConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the fontconfig files shared by the preview and the export. They list
// the delivered and imported font folders (and, in the full variant, the usual
// system folders), never include the system's own configuration, map three
// proprietary families to free substitutes and give a sans-serif fallback whose
// Han part follows a HanFallback.
class FontConfigWriter {
public:
    FontConfigWriter(QString bundledDir, QString importedDir, QString cacheDir, QString platform,
                     QHash<QString, QString> environment);

    // The configuration text for fallback.
    QString build(HanFallback fallback, bool includeSystem = true) const;
    // The system font folders of the platform, from its environment.
    QStringList systemDirs() const;
    // Writes the six files under root (only those whose text changed) and
    // returns them. Throws FontConfigError when a folder or file cannot be written.
    FontConfigFiles writeAll(const QString& root) const;

    // The free family the configuration serves in place of a proprietary one
    // ("Arimo" for "Arial", any case); empty for a family without a substitute.
    static QString substituteFor(const QString& family);

    // Replaces the file at path by text atomically, leaving it untouched when it
    // already holds exactly text. Throws FontConfigError.
    static void _writeIfChanged(const QString& path, const QString& text);
    // Escapes &, < and > for the configuration's XML.
    static QString _esc(const QString& text);
    // The process environment as a name → value table.
    static QHash<QString, QString> processEnvironment();

private:
    QString _bundledDir;
    QString _importedDir;
    QString _cacheDir;
    QString _platform;
    QHash<QString, QString> _environment;
};

} // namespace lirenna
