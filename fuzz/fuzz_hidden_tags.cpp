// Hidden tags: splitting gives the raw text back, and any edit keeps every block,
// keeps the positions ordered and never puts a block inside a surrogate pair.
#include "ass/hidden_tags.h"
#include "fuzz_input.h"

#include <algorithm>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using lirenna::HiddenTags;
    if (size < 2) {
        return 0;
    }
    const int cursorByte = data[0];
    // The rest holds the raw text and the new visible text, separated by the first 0xFF byte.
    const std::uint8_t* rest = data + 1;
    std::size_t restSize = size - 1;
    std::size_t cut = 0;
    while (cut < restSize && rest[cut] != 0xFF) {
        ++cut;
    }
    const QString raw = fuzzText(rest, cut);
    const QString next = cut < restSize ? fuzzText(rest + cut + 1, restSize - cut - 1) : QString();

    const HiddenTags tags = HiddenTags::of(raw);
    if (tags.raw() != raw) {
        __builtin_trap();
    }
    for (qsizetype r = -1; r <= raw.size(); ++r) {
        const qsizetype p = tags.plainOffset(r);
        if (p < 0 || p > tags.plain().size() || tags.rawOffset(p, false) > std::max<qsizetype>(r, 0)) {
            __builtin_trap();
        }
    }
    const qsizetype cursor = cursorByte == 0xFF ? -1 : cursorByte % (next.size() + 2);
    const HiddenTags after = tags.edit(next, cursor);
    if (after.plain() != next || after.blocks().size() != tags.blocks().size()) {
        __builtin_trap();
    }
    qsizetype last = 0;
    for (qsizetype i = 0; i < after.blocks().size(); ++i) {
        const auto& b = after.blocks()[i];
        if (b.block != tags.blocks()[i].block || b.at < last || b.at > next.size()) {
            __builtin_trap();
        }
        // A block may stand between two halves only where the old text already had one there.
        if (b.at > 0 && b.at < next.size() && next[b.at - 1].isHighSurrogate() && next[b.at].isLowSurrogate()) {
            const auto& old = tags.blocks()[i];
            const QString& plain = tags.plain();
            const bool wasInside = old.at > 0 && old.at < plain.size() && plain[old.at - 1].isHighSurrogate()
                && plain[old.at].isLowSurrogate();
            if (!wasInside) {
                std::fprintf(stderr, "block moved inside a surrogate pair\n");
                __builtin_trap();
            }
        }
        last = b.at;
    }
    return 0;
}
