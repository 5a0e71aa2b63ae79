/*
 * Joins root, the fallback's name and a fixed suffix into the path of the full or the local
 * configuration file.
 */
#include "font_config_files.h"

namespace lirenna {

QString FontConfigFiles::full(HanFallback fallback) const
{
    return root + QLatin1Char('/') + hanFallbackName(fallback) + QStringLiteral("/fonts.conf");
}

QString FontConfigFiles::local(HanFallback fallback) const
{
    return root + QLatin1Char('/') + hanFallbackName(fallback) + QStringLiteral("-local/fonts.conf");
}

} // namespace lirenna
