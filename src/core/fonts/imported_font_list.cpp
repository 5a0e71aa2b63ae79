/*
 * Converts the imported font list to and from its stored JSON text. Writing builds the text by
 * hand and uses Qt only to escape each string. Reading accepts only an array whose every element
 * is an object with a string path and family, and throws otherwise.
 */
#include "fonts/imported_font_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lirenna {

QString importedFontListText(const QList<ImportedFont>& fonts)
{
    // Written by hand so that the members keep the order path, family.
    QByteArray text = "[";
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        // Each string is serialised as a one-element compact array and the brackets are cut off,
        // leaving the quoted, escaped JSON string: C:\f.ttf becomes ["C:\\f.ttf"] and then
        // "C:\\f.ttf".
        const QByteArray path = QJsonDocument(QJsonArray{fonts[i].path}).toJson(QJsonDocument::Compact);
        const QByteArray family = QJsonDocument(QJsonArray{fonts[i].family}).toJson(QJsonDocument::Compact);
        text += "{\"path\":" + path.mid(1, path.size() - 2) + ",\"family\":" + family.mid(1, family.size() - 2) + '}';
    }
    text += ']';
    return QString::fromUtf8(text);
}

QList<ImportedFont> parseImportedFontList(const QString& stored)
{
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(stored.toUtf8(), &error);
    // Parse errors and a top-level object both end here; an empty array gives an empty list.
    if (error.error != QJsonParseError::NoError || !json.isArray()) {
        throw FontStoreError("imported fonts: not a JSON array");
    }
    QList<ImportedFont> fonts;
    for (const QJsonValue& v : json.array()) {
        const QJsonObject o = v.toObject();
        // One bad entry rejects the whole list, while extra members in an entry are ignored.
        if (!v.isObject() || !o.value(QStringLiteral("path")).isString()
            || !o.value(QStringLiteral("family")).isString()) {
            throw FontStoreError("imported fonts: an entry lacks \"path\" or \"family\"");
        }
        fonts << ImportedFont{o.value(QStringLiteral("path")).toString(), o.value(QStringLiteral("family")).toString()};
    }
    return fonts;
}

} // namespace lirenna
