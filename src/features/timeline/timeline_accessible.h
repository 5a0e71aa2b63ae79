#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace lirenna {

class TimelineView;

// Installs (once) the accessibility of the timeline view: a slider "Playhead
// position" whose children are the overview strip, one item per block on the
// canvas and, for a selected block, its two grips.
void installTimelineAccessibility();
// Tells accessible clients that the blocks were rebuilt.
void notifyTimelineRebuilt(TimelineView* view);

// The key of a painted item ("timeline-block-<id>", "resize-start", ...), the way
// tests and tools find it among the view's accessible children.
QString timelineItemKey(QAccessibleInterface* item);

} // namespace lirenna
