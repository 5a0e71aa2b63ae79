// The delivered-font manifest reader accepts or rejects any bytes with its own
// error, and whatever it accepts holds plain file names only.
#include "fonts/bundled_font_manifest.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const lirenna::BundledFontManifest manifest = lirenna::BundledFontManifest::parse(text);
        for (const auto& family : manifest.families) {
            if (family.licenseFile.contains(QLatin1Char('/'))) {
                __builtin_trap();
            }
            for (const auto& file : family.files) {
                if (file.file.isEmpty() || file.file.contains(QLatin1Char('/'))) {
                    __builtin_trap();
                }
            }
        }
    } catch (const lirenna::BundledFontManifestError&) {
    }
    return 0;
}
