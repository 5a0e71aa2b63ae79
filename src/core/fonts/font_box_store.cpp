#include "fonts/font_box_store.h"

#include "fonts/font_library.h"
#include "state/diagnostic_log.h"
#include "storage/box_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lirenna {

namespace {
const QString importedKey = QStringLiteral("imported");
const QString legacyPathsKey = QStringLiteral("paths");
const QString legacyFamiliesKey = QStringLiteral("families");
} // namespace

FontBoxStore::FontBoxStore() = default;
FontBoxStore::~FontBoxStore() = default;

Box& FontBoxStore::_open()
{
    if (!_box) {
        const QString name = QString::fromLatin1(boxName);
        try {
            _box = BoxStore::open(name);
        } catch (const BoxBusyError&) {
            // Another copy of the program is writing: the file is fine, try again later.
            throw;
        } catch (const BoxError& e) {
            // A file that is not a database holds nothing worth keeping.
            logDiagnostic(QStringLiteral("font box unreadable, recreating: ") + QString::fromUtf8(e.what()),
                          QString::fromUtf8(e.what()), QStringLiteral("fonts"));
            BoxStore::deleteBox(name);
            _box = BoxStore::open(name);
        }
    }
    return *_box;
}

QList<ImportedFont> FontBoxStore::load()
{
    Box& box = _open();
    if (const auto stored = box.get(importedKey)) {
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(stored->toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !json.isArray()) {
            throw FontStoreError("imported fonts: not a JSON array");
        }
        QList<ImportedFont> fonts;
        for (const QJsonValue& v : json.array()) {
            const QJsonObject o = v.toObject();
            if (!v.isObject() || !o.value(QStringLiteral("path")).isString()
                || !o.value(QStringLiteral("family")).isString()) {
                throw FontStoreError("imported fonts: an entry lacks \"path\" or \"family\"");
            }
            fonts << ImportedFont{o.value(QStringLiteral("path")).toString(),
                                  o.value(QStringLiteral("family")).toString()};
        }
        return fonts;
    }

    QStringList paths;
    if (const auto legacy = box.get(legacyPathsKey)) {
        paths = legacy->split(QLatin1Char('|'), Qt::SkipEmptyParts);
    }
    QList<ImportedFont> fonts;
    for (const QString& path : paths) {
        if (const auto family = FontLibrary::familyOf(path)) {
            fonts << ImportedFont{path, *family};
        }
    }
    save(fonts);
    box.remove(legacyPathsKey);
    box.remove(legacyFamiliesKey);
    return fonts;
}

void FontBoxStore::save(const QList<ImportedFont>& fonts)
{
    // Written by hand so that the members keep the order path, family.
    QByteArray text = "[";
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        const QByteArray path = QJsonDocument(QJsonArray{fonts[i].path}).toJson(QJsonDocument::Compact);
        const QByteArray family = QJsonDocument(QJsonArray{fonts[i].family}).toJson(QJsonDocument::Compact);
        text += "{\"path\":" + path.mid(1, path.size() - 2) + ",\"family\":" + family.mid(1, family.size() - 2) + '}';
    }
    text += ']';
    _open().put(importedKey, QString::fromUtf8(text));
}

} // namespace lirenna
