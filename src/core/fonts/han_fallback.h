#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace lirenna {

// Which regional form of the Han ideographs the sans-serif fallback prefers:
// Japanese, Simplified Chinese or Traditional Chinese.
enum class HanFallback { ja, zh, tw };

inline constexpr std::array<HanFallback, 3> allHanFallbacks{HanFallback::ja, HanFallback::zh, HanFallback::tw};

// "ja", "zh" or "tw": also the name of the fallback's configuration folders.
QString hanFallbackName(HanFallback fallback);

// The Han families of the fallback, in the order fontconfig should try them.
QStringList hanFamilies(HanFallback fallback);

} // namespace lirenna
