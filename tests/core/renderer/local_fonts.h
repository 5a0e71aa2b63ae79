#pragma once

// The delivered fonts through a generated local configuration (no system
// folders), and the native library of the build's bundle.
#include "fonts/font_config_writer.h"
#include "lir_library.h"
#include "test_support.h"

#include <QDir>

namespace lirenna::test {

inline QString bundledFontsDir()
{
    return bundleDir() + QStringLiteral("/data/assets/subtitle_fonts");
}

inline void useBundledLibrary()
{
    LirLibrary::setPath(bundleDir() + QStringLiteral("/lib/liblirenna_ass.so"));
}

// The local configuration file for fallback, over the delivered fonts and an
// empty imported-fonts folder under the test's temporary folder.
inline QString localFontConfig(HanFallback fallback = HanFallback::ja)
{
    const QString imported = tempDir() + QStringLiteral("/imported-fonts");
    QDir().mkpath(imported);
    const FontConfigWriter writer(bundledFontsDir(), imported, tempDir() + QStringLiteral("/fc-cache"),
                                  QStringLiteral("linux"), {});
    return writer.writeAll(tempDir() + QStringLiteral("/fontconfig")).local(fallback);
}

} // namespace lirenna::test
