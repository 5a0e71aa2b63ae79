#pragma once

#include "ass/ass_document.h"

#include <QMap>
#include <QString>

namespace lirenna {

// Replaces the "Custom_…" font names that older versions gave imported fonts by
// the fonts' family names, in style fonts and in "\fn" override tags.
namespace CustomFontAliasMigration {

struct Result {
    AssStyleMap styles;
    AssEventList events;
    int count = 0; // replacements made
};

// aliases: old name → family. Unknown names are left alone.
Result run(const AssDocument& document, const QMap<QString, QString>& aliases);

} // namespace CustomFontAliasMigration

} // namespace lirenna
