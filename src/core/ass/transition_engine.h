#pragma once

#include "ass/ass_document.h"
#include "ass/transition_preset.h"

#include <QPointF>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <utility>

namespace lirenna {

// A spec after the rules of normalize() were applied.
struct NormalizedTransition {
    TransitionSpec spec;
    bool operator==(const NormalizedTransition&) const = default;
};

// A line's text separated into its transition and its body (the text without the
// marker, the generated block and the typewriter blocks).
struct ParsedTransition {
    std::optional<TransitionSpec> spec;
    QString body;
    bool operator==(const ParsedTransition&) const = default;
};

// Stateless operations that keep a line's transition inside its own text: a marker
// block at the start naming the presets, directly followed by a generated block of
// override tags that play the effect in any ASS renderer.
namespace TransitionEngine {

ParsedTransition parse(const QString& text);
// The body of parse().
QString strip(const QString& text);
// The spec of parse(), or the default spec.
TransitionSpec specOf(const QString& text);
// The offset behind the marker and its generated block; 0 when the text does not
// start with a marker.
qsizetype bodyStart(const QString& text);
// The text with its marker at the start again: when text was put in front of a
// marker, the first marker (with the generated block behind it) is moved back to
// the start. A text that starts with a marker or holds none is returned as is.
QString markerToFront(const QString& text);
// Whether the blocks of the body hold a "\pos(" or "\move(" tag.
bool hasUserPosition(const QString& text);

// Drops exits that may not be exits, slides on lines with a user position, and
// turns the exit of a slide-in/slide-out pair into a fade.
NormalizedTransition normalize(const TransitionSpec& spec, bool hasUserPosition);

// Shortens entry and exit in proportion when together they are longer than the
// line (a negative line length counts as 0). Gives (entry ms, exit ms).
std::pair<std::int64_t, std::int64_t> clampDurations(std::int64_t inMs, std::int64_t outMs, std::int64_t lineMs);

// The first "\an" digit in the text's blocks, else the style's alignment; 2 when out of 1..9.
int effectiveAlignment(const QString& text, const AssStyle& style);

// The point at which a line with alignment `alignment` is anchored, in script pixels.
QPointF anchor(const AssEvent& event, const AssStyle& style, const AssScriptInfo& info, int alignment);

// The event's new text: marker + generated block + body, or the body alone when
// the normalised spec has neither entry nor exit.
QString apply(const TransitionSpec& spec, const AssEvent& event, const AssStyle& style, const AssScriptInfo& info);

// The typewriter form of a body: one block in front of every visible grapheme
// cluster that makes it appear at its moment within entryMs.
QString typewriterForm(const QString& body, std::int64_t entryMs, const AssStyle& style);

} // namespace TransitionEngine

} // namespace lirenna
