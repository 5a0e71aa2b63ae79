#pragma once

#include "fonts/han_fallback.h"

#include <QString>
#include <QStringList>

namespace lirenna {

// The Han fallback for a document: from its language (the script's "Language"),
// else from the UI locale's name ("en", "es_419", "zh_Hant"). Chinese written in
// Traditional characters (hant, tw, hk, mo) gives tw, other Chinese zh, anything
// else ja.
HanFallback hanFallbackOf(const QString& documentLanguage, const QString& uiLocaleName);

namespace han_fallback_detail {
// Trimmed, lower-cased, split at "_" and "-", without empty parts.
QStringList _subtags(const QString& tag);
// Whether the subtags name Traditional Chinese ("hans" wins over everything).
bool _traditional(const QStringList& subtags);
} // namespace han_fallback_detail

} // namespace lirenna
