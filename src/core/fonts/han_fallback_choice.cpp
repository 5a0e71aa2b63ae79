/*
 * Chooses the Han fallback by splitting language tags into lower-case subtags. It checks for
 * Chinese and then for a Traditional script or region, preferring the document's language over the
 * UI locale.
 */
#include "fonts/han_fallback_choice.h"

#include <QRegularExpression>

namespace lirenna {

namespace han_fallback_detail {

QStringList _subtags(const QString& tag)
{
    static const QRegularExpression separators(QStringLiteral("[_-]"));
    return tag.trimmed().toLower().split(separators, Qt::SkipEmptyParts);
}

bool _traditional(const QStringList& subtags)
{
    // Script wins over region: "zh-Hans-HK" gives hans first, so it counts as Simplified.
    if (subtags.contains(QStringLiteral("hans"))) {
        return false;
    }
    if (subtags.contains(QStringLiteral("hant"))) {
        return true;
    }
    for (const QString& s : subtags) {
        if (s == QStringLiteral("tw") || s == QStringLiteral("hk") || s == QStringLiteral("mo")) {
            return true;
        }
    }
    return false;
}

} // namespace han_fallback_detail

HanFallback hanFallbackOf(const QString& documentLanguage, const QString& uiLocaleName)
{
    using namespace han_fallback_detail;
    const QStringList d = _subtags(documentLanguage);
    const QStringList u = _subtags(uiLocaleName);
    // A non-empty document language wins outright: "en" with a "zh_Hant" UI gives ja.
    QStringList tags = d.isEmpty() ? u : d;
    if (tags.isEmpty() || tags.first() != QStringLiteral("zh")) {
        return HanFallback::ja;
    }
    // A bare "zh" document borrows the UI locale's subtags when that locale is Chinese too: "zh"
    // with "zh_TW" gives tags zh, tw and so tw.
    if (tags.size() == 1 && !u.isEmpty() && u.first() == QStringLiteral("zh")) {
        tags = u;
    }
    return _traditional(tags) ? HanFallback::tw : HanFallback::zh;
}

} // namespace lirenna
