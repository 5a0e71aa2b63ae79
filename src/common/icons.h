#pragma once

#include <QColor>
#include <QIcon>

namespace lirenna {

// The program's icons, drawn with the painter so they stay sharp at any scale
// and need no image files.
enum class IconKind {
    undo,
    redo,
    add,
    movie,
    video,
    upload,
    save,
    more,
    play,
    pause,
    warning,
    edit,
    dragHandle,
    selectAll,
    trash,
    close,
    download,
    sparkle,
    subtitles,
    timeline,
    palette,
    preview,
    clock
};

QIcon makeIcon(IconKind kind, QColor color = QColor(255, 255, 255, 230), int size = 20);

} // namespace lirenna
