// The stored list of imported fonts: any text is read or refused with the store's
// own error, and a list that was read is written and read back unchanged.
#include "fonts/imported_font_list.h"

#include "fuzz_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = fuzzText(data, size);
    QList<lirenna::ImportedFont> fonts;
    try {
        fonts = lirenna::parseImportedFontList(text);
    } catch (const lirenna::FontStoreError&) {
        return 0;
    }
    const QList<lirenna::ImportedFont> again = lirenna::parseImportedFontList(lirenna::importedFontListText(fonts));
    if (again != fonts) {
        __builtin_trap();
    }
    return 0;
}
