#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace lirenna {

// The small preferences store for single values ("appLocale", "hasSeenOnboarding",
// ...), on QSettings. Keys are used exactly as given.
class Preferences {
public:
    static std::optional<QString> getString(const QString& key);
    static std::optional<bool> getBool(const QString& key);
    static void setString(const QString& key, const QString& value);
    static void setBool(const QString& key, bool value);
    static void remove(const QString& key);
};

} // namespace lirenna
