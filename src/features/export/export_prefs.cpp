/*
 * Keeps the last export's container and preset as names in the preferences store, under formatKey
 * and presetKey.
 */
#include "features/export/export_prefs.h"

#include "storage/preferences.h"

namespace lirenna {

ExportOptions ExportPrefs::load()
{
    const ExportOptions defaults;
    ExportOptions options = defaults;
    if (const auto name = Preferences::getString(formatKey)) {
        // A stored name that does not parse falls back to that field's default instead of failing
        // the load.
        options.container = containerFromName(*name).value_or(defaults.container);
    }
    if (const auto name = Preferences::getString(presetKey)) {
        options.preset = presetFromName(*name).value_or(defaults.preset);
    }
    return options;
}

void ExportPrefs::save(const ExportOptions& options)
{
    // Both names are written on every save, even when only one has changed.
    Preferences::setString(formatKey, containerName(options.container));
    Preferences::setString(presetKey, presetName(options.preset));
}

} // namespace lirenna
