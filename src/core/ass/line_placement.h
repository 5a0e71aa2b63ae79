#pragma once

#include "ass/ass_document.h"

#include <QPointF>
#include <QSize>

#include <optional>

namespace lirenna {

// Where a line stands on the picture, in script pixels, and the edits that place,
// turn and pivot it by hand. Positions are written in whole script pixels into the
// line's leading block (behind the transition marker and generated block, which
// are kept and regenerated).
namespace LinePlacement {

// The script's play resolution as the renderer takes it: a missing side follows
// the other at 4:3 (1280 × 1024 as a pair), both missing is 384 × 288.
QSize playRes(const AssScriptInfo& info);

// The line's anchor: its "\pos", else the start of its "\move", else the point the
// renderer aligns the text to from the alignment and margins (the line's own
// margins where set, else the style's). style is the line's effective style.
QPointF anchor(const AssEvent& event, const AssStyle& style, const AssScriptInfo& info);

// The line's "\org", when it has one.
std::optional<QPointF> origin(const AssEvent& event);

// The point the line turns around: its "\org", else its anchor.
QPointF pivot(const AssEvent& event, const AssStyle& style, const AssScriptInfo& info);

// The line with its anchor at to, rounded to whole script pixels: "\pos" is
// written (or both points of a "\move" shifted), and an "\org" moves along so a
// turned line keeps its shape. style is the line's own style (not effective).
AssEventPtr moveTo(const AssEvent& event, QPointF to, const AssStyle& style, const AssScriptInfo& info);

// The line with "\org" at at, rounded to whole script pixels.
AssEventPtr setOrigin(const AssEvent& event, QPointF at, const AssStyle& style, const AssScriptInfo& info);

// The line turned to degrees ("\frz", counter-clockwise, within (-180, 180] and to
// a hundredth of a degree).
AssEventPtr rotateTo(const AssEvent& event, double degrees, const AssStyle& style, const AssScriptInfo& info);

} // namespace LinePlacement

} // namespace lirenna
