/*
 * Reads and writes single preference values through a QSettings built fresh for each call, with a
 * fixed organisation and application name, in the native user-scope format.
 */
#include "storage/preferences.h"

#include <QSettings>

namespace lirenna {

namespace {

QSettings settings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Lirenna"),
                     QStringLiteral("lirenna"));
}

} // namespace

std::optional<QString> Preferences::getString(const QString& key)
{
    const QVariant v = settings().value(key);
    // An invalid QVariant means the key is absent; any stored value is converted with toString or
    // toBool.
    if (!v.isValid()) {
        return std::nullopt;
    }
    return v.toString();
}

std::optional<bool> Preferences::getBool(const QString& key)
{
    const QVariant v = settings().value(key);
    if (!v.isValid()) {
        return std::nullopt;
    }
    return v.toBool();
}

void Preferences::setString(const QString& key, const QString& value)
{
    auto s = settings();
    s.setValue(key, value);
    // sync writes the change to storage before the call returns.
    s.sync();
}

void Preferences::setBool(const QString& key, bool value)
{
    auto s = settings();
    s.setValue(key, value);
    s.sync();
}

void Preferences::remove(const QString& key)
{
    auto s = settings();
    s.remove(key);
    s.sync();
}

} // namespace lirenna
