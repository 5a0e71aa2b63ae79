/*
 * Builds a per-lane search structure over subtitle events and answers which events touch a time
 * range. The constructor files each event's document position under its lane, sorts every lane by
 * start and records a running largest end. overlapping() binary-searches each lane on those two
 * ascending keys and tests only the entries between the bounds. It keeps positions, not events, so
 * its results index the list it was built from.
 */
#include "features/timeline/timeline_index.h"

#include <algorithm>

namespace lirenna {

TimelineIndex::TimelineIndex(const AssEventList& events, const LaneLayout& lanes)
{
    // Positional lanes are used only when they cover every event; otherwise each event's lane
    // comes from its id, with 0 for an id the layout lacks.
    const bool byPosition = lanes.byPosition.size() == events.size();
    int position = 0;
    for (const auto& e : events) {
        const int lane = std::max(0, byPosition ? lanes.byPosition.at(position) : lanes.lanes.value(e->id, 0));
        if (static_cast<size_t>(lane) >= _lanes.size()) {
            _lanes.resize(static_cast<size_t>(lane) + 1);
        }
        // end is raised to start so an inverted event counts as zero length; maxEnd is filled in
        // after sorting.
        _lanes[static_cast<size_t>(lane)].push_back(Entry{e->start, std::max(e->start, e->end), Duration(0), position});
        ++position;
    }
    for (auto& lane : _lanes) {
        // Stable, so entries with equal starts keep document order.
        std::stable_sort(lane.begin(), lane.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });
        // Starting at Duration::min() makes the first maxEnd its own end; ends 5, 3, 8 give maxEnd
        // 5, 5, 8.
        Duration running = Duration::min();
        for (auto& entry : lane) {
            running = std::max(running, entry.end);
            entry.maxEnd = running;
        }
    }
}

std::vector<int> TimelineIndex::overlapping(Duration from, Duration to) const
{
    std::vector<int> out;
    for (const auto& lane : _lanes) {
        // maxEnd and start both grow along the lane: the first entry that can reach
        // `from` and the first that starts after `to` bound the candidates.
        auto first = std::partition_point(lane.begin(), lane.end(), [from](const Entry& e) { return e.maxEnd < from; });
        auto last = std::partition_point(first, lane.end(), [to](const Entry& e) { return e.start <= to; });
        for (auto it = first; it != last; ++it) {
            // maxEnd only shows that this or an earlier entry reaches from, so each candidate's
            // own end is still checked.
            if (it->end >= from) {
                out.push_back(it->position);
            }
        }
    }
    // Lanes are visited one after another, so the positions are sorted back into document order
    // here.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace lirenna
