/*
 * Decodes the manifest of the delivered fonts into families and their files, and throws
 * BundledFontManifestError for any member that is missing or has the wrong JSON type. load reads
 * the file under the asset root and passes its bytes to parse, which checks the JSON syntax and
 * then runs the fromJson chain from manifest to family to file. The helpers in the anonymous
 * namespace each fetch one member and check its type. Several members (source, group, scripts,
 * weight, bytes, sha256) are only checked and then dropped. loadBundledFontLicenses loads the
 * manifest and then reads each family's licence file from the same folder.
 */
#include "bundled_font_manifest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace lirenna {

namespace {

// Every checker below depends on this never returning, so the value after a failed check is never
// handed back.
[[noreturn]] void malformed(const QString& what)
{
    throw BundledFontManifestError("malformed font manifest: " + what.toStdString());
}

QJsonObject objectOf(const QJsonValue& json, const char* what)
{
    if (!json.isObject()) {
        malformed(QString::fromLatin1(what) + QStringLiteral(" is not an object"));
    }
    return json.toObject();
}

// An absent key gives an undefined value, but an explicit JSON null is present and falls through
// to the caller's type check, which then rejects it.
QJsonValue member(const QJsonObject& object, const char* key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    if (v.isUndefined()) {
        malformed(QStringLiteral("member \"%1\" is missing").arg(QLatin1String(key)));
    }
    return v;
}

QString text(const QJsonObject& object, const char* key)
{
    const QJsonValue v = member(object, key);
    if (!v.isString()) {
        malformed(QStringLiteral("member \"%1\" is not a text").arg(QLatin1String(key)));
    }
    return v.toString();
}

// A file name inside the fonts folder: no folder part, so that it cannot point elsewhere.
QString fileName(const QJsonObject& object, const char* key)
{
    const QString name = text(object, key);
    // These rules keep the name a single entry of the fonts folder, so appending it to that folder
    // path cannot reach outside it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QChar(0))) {
        malformed(QStringLiteral("member \"%1\" is not a file name").arg(QLatin1String(key)));
    }
    return name;
}

// The value itself is discarded. For example, 400 passes, while 400.5 fails because trunc gives
// 400. A string fails on isDouble before the comparison counts.
void integer(const QJsonObject& object, const char* key)
{
    const QJsonValue v = member(object, key);
    const double d = v.toDouble();
    if (!v.isDouble() || std::trunc(d) != d) {
        malformed(QStringLiteral("member \"%1\" is not an integer").arg(QLatin1String(key)));
    }
}

QJsonArray array(const QJsonObject& object, const char* key)
{
    const QJsonValue v = member(object, key);
    if (!v.isArray()) {
        malformed(QStringLiteral("member \"%1\" is not an array").arg(QLatin1String(key)));
    }
    return v.toArray();
}

} // namespace

BundledFontFile BundledFontFile::fromJson(const QJsonValue& json)
{
    const QJsonObject object = objectOf(json, "a file entry");
    BundledFontFile file;
    file.file = fileName(object, "file");
    integer(object, "weight");
    integer(object, "bytes");
    text(object, "sha256");
    return file;
}

BundledFontFamily BundledFontFamily::fromJson(const QJsonValue& json)
{
    const QJsonObject object = objectOf(json, "a family entry");
    BundledFontFamily family;
    family.family = text(object, "family");
    text(object, "group");
    family.license = text(object, "license");
    family.licenseFile = fileName(object, "licenseFile");
    // Scripts are only validated: every element must be a string, and an empty array passes.
    for (const QJsonValue& script : array(object, "scripts")) {
        if (!script.isString()) {
            malformed(QStringLiteral("a script is not a text"));
        }
    }
    // Files keep manifest order, and one bad entry aborts the whole parse.
    for (const QJsonValue& file : array(object, "files")) {
        family.files.append(BundledFontFile::fromJson(file));
    }
    return family;
}

BundledFontManifest BundledFontManifest::fromJson(const QJsonValue& json)
{
    const QJsonObject object = objectOf(json, "the manifest");
    text(object, "source");
    BundledFontManifest manifest;
    for (const QJsonValue& family : array(object, "families")) {
        manifest.families.append(BundledFontFamily::fromJson(family));
    }
    return manifest;
}

BundledFontManifest BundledFontManifest::parse(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // The error is checked before the document because a failed parse yields a null document.
    if (error.error != QJsonParseError::NoError) {
        malformed(error.errorString());
    }
    // A top-level array parses without error but is still rejected here.
    if (!doc.isObject()) {
        malformed(QStringLiteral("the manifest is not an object"));
    }
    return fromJson(doc.object());
}

BundledFontManifest BundledFontManifest::load(const QString& assetRoot)
{
    const QString path = assetRoot + QStringLiteral("/assets/subtitle_fonts/manifest.json");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw BundledFontManifestError("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    return parse(file.readAll());
}

QList<BundledFontLicense> loadBundledFontLicenses(const QString& assetRoot)
{
    QList<BundledFontLicense> licenses;
    // The manifest is loaded again on every call. A single unreadable licence file throws and
    // discards all the licences gathered so far.
    for (const BundledFontFamily& family : BundledFontManifest::load(assetRoot).families) {
        const QString path = assetRoot + QStringLiteral("/assets/subtitle_fonts/") + family.licenseFile;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw BundledFontManifestError("cannot read " + path.toStdString() + ": "
                                           + file.errorString().toStdString());
        }
        // The description looks like "Noto Sans (OFL-1.1)" for family "Noto Sans" with licence
        // "OFL-1.1".
        licenses.append({family.family + QStringLiteral(" (") + family.license + QLatin1Char(')'),
                         QString::fromUtf8(file.readAll())});
    }
    return licenses;
}

} // namespace lirenna
