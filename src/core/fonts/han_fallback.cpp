/*
 * Maps each Han fallback to its short name and to its ordered list of Noto Sans families. The
 * fallback's own regional family comes first, and the other two follow as backups.
 */
#include "han_fallback.h"

namespace lirenna {

QString hanFallbackName(HanFallback fallback)
{
    switch (fallback) {
    case HanFallback::ja:
        return QStringLiteral("ja");
    case HanFallback::zh:
        return QStringLiteral("zh");
    case HanFallback::tw:
        return QStringLiteral("tw");
    }
    // Reached only for a value outside the three enumerators, and then yields an empty result.
    return {};
}

QStringList hanFamilies(HanFallback fallback)
{
    const QString jp = QStringLiteral("Noto Sans JP");
    const QString sc = QStringLiteral("Noto Sans SC");
    const QString tc = QStringLiteral("Noto Sans TC");
    switch (fallback) {
    case HanFallback::ja:
        return {jp, sc, tc};
    case HanFallback::zh:
        return {sc, jp, tc};
    case HanFallback::tw:
        return {tc, jp, sc};
    }
    return {};
}

} // namespace lirenna
