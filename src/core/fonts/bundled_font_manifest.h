#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <stdexcept>

namespace lirenna {

// The manifest of the delivered fonts is missing, unreadable or malformed.
class BundledFontManifestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BundledFontFile {
    QString file; // a file name inside assets/subtitle_fonts

    static BundledFontFile fromJson(const QJsonValue& json);
    bool operator==(const BundledFontFile&) const = default;
};

struct BundledFontFamily {
    QString family;
    QString license; // e.g. "OFL-1.1"
    QString licenseFile; // a file name inside assets/subtitle_fonts
    QList<BundledFontFile> files;

    static BundledFontFamily fromJson(const QJsonValue& json);
    bool operator==(const BundledFontFamily&) const = default;
};

// assets/subtitle_fonts/manifest.json: the delivered families in file order.
// Members the program does not use must still be present with their types.
struct BundledFontManifest {
    QList<BundledFontFamily> families;

    // Reads <assetRoot>/assets/subtitle_fonts/manifest.json.
    static BundledFontManifest load(const QString& assetRoot);
    // Decodes manifest text; throws BundledFontManifestError.
    static BundledFontManifest parse(const QByteArray& text);
    static BundledFontManifest fromJson(const QJsonValue& json);
};

// One entry of the licence registry: "<family> (<licence>)" and the licence text.
struct BundledFontLicense {
    QString description;
    QString text;
};

// The licences of the delivered families in manifest order, read from
// <assetRoot>/assets/subtitle_fonts. Throws BundledFontManifestError.
QList<BundledFontLicense> loadBundledFontLicenses(const QString& assetRoot);

} // namespace lirenna
