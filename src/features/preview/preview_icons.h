#pragma once

#include <QColor>
#include <QIcon>

namespace lirenna {

// Small icons of the preview's controls, drawn as vector shapes.
enum class PreviewGlyph { play, pause, back, forward, frameBack, frameForward, film };

QIcon previewIcon(PreviewGlyph glyph, QColor colour = Qt::white);
// Paints a glyph into rect.
void paintPreviewGlyph(class QPainter& p, const QRectF& rect, PreviewGlyph glyph, QColor colour);

} // namespace lirenna
