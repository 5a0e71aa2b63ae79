#pragma once

// Text scanners shared by the override-tag code. They follow fixed patterns by hand
// so that every input is read in linear time without regular-expression stacks:
//   block            \{[^}]*\}
//   generated block  the tags TransitionEngine writes behind the marker
//   typewriter block one per-letter block of the typewriter entry

#include <QString>
#include <QStringView>

namespace lirenna::tagtext {

// The next block at or after `from`: sets start and end (end just behind "}").
// False when there is none.
bool nextBlock(QStringView text, qsizetype from, qsizetype& start, qsizetype& end);

// Length of a generated block starting exactly at `at`, or -1. Matches "{}" too.
qsizetype generatedBlockLength(QStringView text, qsizetype at);

// Length of a typewriter block starting exactly at `at`, or -1.
qsizetype typewriterBlockLength(QStringView text, qsizetype at);

// The text with every typewriter block removed.
QString removeTypewriterBlocks(QStringView text);

// A real for an override tag: rounded half away from zero to two decimals, written
// without a fraction when whole ("960", "-54"), else in its shortest form ("960.5").
QString tagNumber(double value);

// Whether the concatenated blocks of text contain `needle` (needles never span a
// block boundary because every block keeps its braces).
bool blocksContain(QStringView text, QStringView needle);

} // namespace lirenna::tagtext
