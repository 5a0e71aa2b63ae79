// The ASS reader takes any text without failing, and what it gives can be written.
#include "ass/ass_generator.h"
#include "ass/ass_parser.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = fuzzText(data, size);
    auto doc = lirenna::AssParser::parse(text);
    if (!doc || !doc->styles.contains(QStringLiteral("Default"))) {
        __builtin_trap();
    }
    for (const auto& e : doc->events) {
        (void)e->plainText();
    }
    (void)lirenna::AssGenerator::generate(*doc);
    return 0;
}
