/*
 * Keeps the user's styles in one ASS file. readScript parses a file but keeps only the styles
 * named on a "Style:" line of the file itself, and both styles() and stylesOfAssFile go through
 * it. save reads the current file, or starts from an empty document when it cannot be read,
 * inserts the style by name, drops all lines and writes the whole script through QSaveFile, which
 * leaves the old file in place when the write fails. Nothing is cached, so each call reads the
 * file again.
 */
#include "editor/style_library.h"

#include "ass/ass_generator.h"
#include "ass/ass_parser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>

namespace lirenna {

namespace {

Q_LOGGING_CATEGORY(lcStyleLibrary, "lirenna.styles.library")

// Files this large are not style libraries nor scripts worth reading styles from.
constexpr qint64 maxBytes = 64 * 1024 * 1024;

std::shared_ptr<AssDocument> readScript(const QString& path)
{
    QFile file(path);
    // A missing file, one larger than maxBytes or one that does not open all give null, which save
    // takes to mean there is no library yet.
    if (!file.exists() || file.size() > maxBytes || !file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.readAll());
    auto document = AssParser::parse(text);
    // The reader gives every script a default style; here only the styles written in the file count.
    static const QRegularExpression styleLine(QStringLiteral("^[ \\t]*Style:[ \\t]*([^,\\r\\n]*),"),
                                              QRegularExpression::MultilineOption
                                                  | QRegularExpression::CaseInsensitiveOption);
    // The captured names are trimmed before they are compared with the parsed style names; a
    // parsed style with no such line is dropped.
    QSet<QString> written;
    for (auto it = styleLine.globalMatch(text); it.hasNext();) {
        written.insert(it.next().captured(1).trimmed());
    }
    AssStyleMap styles;
    for (const auto& [name, style] : document->styles) {
        if (written.contains(name)) {
            styles.insert(name, style);
        }
    }
    document->styles = std::move(styles);
    return document;
}

} // namespace

StyleLibrary::StyleLibrary(QString path) : _path(std::move(path))
{
}

QString StyleLibrary::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("style-library.ass"));
}

QList<AssStylePtr> StyleLibrary::styles() const
{
    return stylesOfAssFile(_path);
}

bool StyleLibrary::save(const AssStyle& style) const
{
    auto document = readScript(_path);
    if (!document) {
        document = AssDocument::empty();
        // Cleared so a new library holds only the style being saved.
        document->styles = AssStyleMap();
    }
    document->styles.insert(style.name, std::make_shared<AssStyle>(style));
    // Lines are dropped so the library file carries styles only.
    document->events = AssEventList();
    QDir().mkpath(QFileInfo(_path).absolutePath());
    QSaveFile file(_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(AssGenerator::generate(*document).toUtf8()) < 0
        || !file.commit()) {
        qCWarning(lcStyleLibrary) << "cannot write the style library" << _path << file.errorString();
        return false;
    }
    return true;
}

QList<AssStylePtr> stylesOfAssFile(const QString& path)
{
    QList<AssStylePtr> styles;
    if (const auto document = readScript(path)) {
        for (const auto& entry : document->styles) {
            styles << entry.second;
        }
    }
    return styles;
}

} // namespace lirenna
