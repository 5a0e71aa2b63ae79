#pragma once

#include <QColor>
#include <QIcon>

namespace lirenna {

enum class TimelineIcon {
    split,
    palette,
    edit,
    duplicate,
    close,
    setStart,
    setEnd,
    back,
    forward,
    zoomIn,
    zoomOut,
    fit,
    multiSelect,
    add,
    remove,
    waveform,
    magnet,
};

// The tool row's icons, drawn as simple line figures in the given colour.
QIcon timelineIcon(TimelineIcon kind, QColor colour = Qt::white, int size = 18);

} // namespace lirenna
