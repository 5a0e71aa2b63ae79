#pragma once

#include "ass/ass_document.h"

namespace lirenna {

// Writes a document in the one fixed layout: fixed section order, fixed Format
// lines, LF line endings, no byte-order mark.
class AssGenerator {
public:
    static QString generate(const AssDocument& document);
};

} // namespace lirenna
