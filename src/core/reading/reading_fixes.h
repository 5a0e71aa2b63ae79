#pragma once

#include "ass/ass_document.h"
#include "reading/reading_rules.h"

#include <QHash>
#include <QStringList>

namespace lirenna {

class FrameTable;

// The lines a fix changed (by id) and the ones it could not bring within the rule.
struct ReadingFix {
    QHash<QString, AssEventPtr> changed;
    QStringList unfixed; // in the order of ids

    friend bool operator==(const ReadingFix&, const ReadingFix&) = default;
};

// Extend to reading speed: for each line of ids, the shortest end (a whole 10 ms, or
// a frame boundary when frames is given) at which the line is within the profile's
// reading speed, never past the next line's start minus the minimum gap and never
// before the current end. A line the limit stops short is moved as far as it may
// and reported.
ReadingFix extendToReadingSpeed(const AssEventList& events, const QStringList& ids, const ReadingSettings& settings,
                                const FrameTable* frames);

// Enforce minimum gap: the end of each line of ids that stands closer than the
// minimum gap to the next line's start is brought back to keep it (down to a whole
// 10 ms or a frame boundary). A line that would be left without length is reported.
ReadingFix enforceMinimumGap(const AssEventList& events, const QStringList& ids, const ReadingSettings& settings,
                             const FrameTable* frames);

} // namespace lirenna
