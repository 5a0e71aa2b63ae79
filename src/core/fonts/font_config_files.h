#pragma once

#include "han_fallback.h"

#include <QString>

namespace lirenna {

// The generated configuration files under one root: per Han fallback a "full"
// file (system font folders included) and a "local" one (delivered and
// imported fonts only), e.g. <root>/ja/fonts.conf and <root>/ja-local/fonts.conf.
struct FontConfigFiles {
    QString root;

    QString full(HanFallback fallback) const;
    QString local(HanFallback fallback) const;

    bool operator==(const FontConfigFiles&) const = default;
};

} // namespace lirenna
