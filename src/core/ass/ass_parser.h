#pragma once

#include "ass/ass_document.h"

#include <QStringView>

namespace lirenna {

// Reads ASS script text leniently: never fails, skips what it does not understand
// and fills gaps with defaults. Events come out sorted by start.
class AssParser {
public:
    static std::shared_ptr<AssDocument> parse(QStringView text);
    // One "Dialogue:" line; no value when the line has no ":".
    static AssEventPtr parseDialogue(QStringView line);
};

} // namespace lirenna
