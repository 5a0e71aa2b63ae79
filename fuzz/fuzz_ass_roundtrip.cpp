// Reading what the writer wrote and writing it again gives the same text.
#include "ass/ass_generator.h"
#include "ass/ass_parser.h"
#include "fuzz_input.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = fuzzText(data, size);
    const QString first = lirenna::AssGenerator::generate(*lirenna::AssParser::parse(text));
    const QString second = lirenna::AssGenerator::generate(*lirenna::AssParser::parse(first));
    if (first != second) {
        std::fprintf(stderr, "not stable:\n--- first\n%s\n--- second\n%s\n", qPrintable(first), qPrintable(second));
        __builtin_trap();
    }
    return 0;
}
