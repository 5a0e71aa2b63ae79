#pragma once

#include "video/export_options.h"

#include <QString>

namespace lirenna {

// The container and preset of the last confirmed export, in the preferences store.
class ExportPrefs {
public:
    static inline const QString formatKey = QStringLiteral("hardburn.format");
    static inline const QString presetKey = QStringLiteral("hardburn.preset");

    // The remembered options; a missing or unknown name gives that entry's default
    // (mp4, standard).
    static ExportOptions load();
    // Stores both names; a failing store is ignored.
    static void save(const ExportOptions& options);
};

} // namespace lirenna
