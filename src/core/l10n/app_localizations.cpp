/*
 * Builds one locale's message table from JSON objects in Qt resources, one file per resource name,
 * and formats a looked-up pattern with that locale's plural rules. Resources are read in the order
 * given, so a key in a later file replaces the same key from an earlier one.
 */
#include "l10n/app_localizations.h"

#include "state/diagnostic_log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace lirenna {

AppLocalizations::AppLocalizations(const QString& localeName, const QStringList& resources)
    : _localeName(localeName)
    , _plural(std::make_unique<PluralRules>(localeName))
{
    for (const QString& resource : resources) {
        const QString path = QStringLiteral(":/l10n/%1.json").arg(resource);
        QFile file(path);
        // A missing or unopenable resource is logged and skipped; the remaining resources still
        // load.
        if (!file.open(QIODevice::ReadOnly)) {
            logDiagnostic(QStringLiteral("catalogue resource missing: ") + path);
            continue;
        }
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (!doc.isObject()) {
            logDiagnostic(QStringLiteral("catalogue resource unreadable: ") + path, error.errorString());
            continue;
        }
        const QJsonObject object = doc.object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            auto pattern = MessagePattern::parse(it.value().toString());
            // A malformed message is skipped, so an earlier resource's version of that key, if
            // there is one, stays in place.
            if (!pattern) {
                logDiagnostic(QStringLiteral("catalogue message malformed: ") + resource + QLatin1Char('.') + it.key());
                continue;
            }
            _patterns.insert(it.key(), *pattern);
        }
    }
}

AppLocalizations::~AppLocalizations() = default;

QString AppLocalizations::message(const QString& key, const QHash<QString, QVariant>& values) const
{
    const auto it = _patterns.constFind(key);
    if (it == _patterns.constEnd()) {
        // An unknown key is returned as it is, so a gap in the catalogue shows the key rather than
        // an empty text.
        return key;
    }
    return formatMessage(*it, values, *_plural);
}

QString AppLocalizations::text(const char* key) const
{
    return message(QLatin1String(key));
}

QString AppLocalizations::format(const char* key, const QString& name, const QVariant& value) const
{
    return message(QLatin1String(key), {{name, value}});
}

} // namespace lirenna
