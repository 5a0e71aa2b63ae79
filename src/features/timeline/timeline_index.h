#pragma once

#include "ass/ass_document.h"
#include "features/timeline/timeline_layout.h"

#include <vector>

namespace lirenna {

// The events of each lane sorted by start, with the running largest end, so the
// events that touch a time range are found without walking the whole list.
class TimelineIndex {
public:
    TimelineIndex() = default;
    TimelineIndex(const AssEventList& events, const LaneLayout& lanes);

    // Positions (in document order) of the events that overlap [from, to] in any lane.
    std::vector<int> overlapping(Duration from, Duration to) const;

private:
    struct Entry {
        Duration start;
        Duration end; // never before start
        Duration maxEnd; // largest end of this entry and those before it in the lane
        int position;
    };
    std::vector<std::vector<Entry>> _lanes;
};

} // namespace lirenna
