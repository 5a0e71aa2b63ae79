#pragma once

#include "common/theme.h"

#include <QColor>
#include <QIcon>

class QPainter;

// The program's icons, all in one place, drawn with the painter so they stay
// sharp at any scale and need no image files. They come in groups: the program's
// own (app bar, navigation, list), the preview's controls, the style sheet's and
// the timeline's tool row; each group draws on its own grid and pen.
namespace lirenna {

// The program's own icons, on a 24-unit grid with a 2-unit pen.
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

QIcon makeIcon(IconKind kind, QColor color = AppTheme::inkAt(230), int size = 20);
// A symbol or short text drawn as an icon (the edit dialog's tools), optionally
// struck through.
QIcon symbolIcon(const QString& symbol, const QColor& color, bool bold = false, bool strike = false);
// A radio mark, filled in the accent when checked (the language picker's rows).
QIcon radioIcon(bool checked);

// Small icons of the preview's controls, drawn as vector shapes.
enum class PreviewGlyph { play, pause, back, forward, frameBack, frameForward, film };

QIcon previewIcon(PreviewGlyph glyph, QColor color = QColor::fromRgba(AppTheme::ink));
// Paints a glyph into rect.
void paintPreviewGlyph(QPainter& p, const QRectF& rect, PreviewGlyph glyph, QColor color);

// Small painted icons of the style sheet (the program ships no icon theme).
namespace StyleIcons {

enum class Kind { info, warning, plus, sparkle, pipette, bold, italic, underline, strikeOut, importFont };

QIcon icon(Kind kind, QColor color = AppTheme::inkAt(220), int size = 18);
// An arrow pointing from the centre toward an alignment's corner or edge (5: a dot).
QIcon alignmentArrow(int alignment, QColor color = AppTheme::inkAt(220), int size = 18);

} // namespace StyleIcons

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

// The tool row's icons, drawn as simple line figures in the given color.
QIcon timelineIcon(TimelineIcon kind, QColor color = QColor::fromRgba(AppTheme::ink), int size = 18);

} // namespace lirenna
