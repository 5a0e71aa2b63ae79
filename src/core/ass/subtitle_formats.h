#pragma once

#include "ass/ass_document.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace lirenna {

// The file formats a document is written as.
enum class SubtitleFormat { ass, srt, webVtt };

// By the file name's extension (any letter case): .srt, .vtt, else ASS.
SubtitleFormat subtitleFormatOf(const QString& path);
// "ass", "srt" or "vtt".
QString subtitleFormatExtension(SubtitleFormat format);

// What a plain-text format cannot keep of a line.
enum class FormatLossKind {
    transition, // entry and exit transitions, \fad, \move's motion, \t
    position, // \pos, \move, \org, margins of the line
    rotation, // \frz, \frx, \fry, \fax, \fay
    font, // \fn, \fs, \fsc, \fsp, and a style other than the first
    outline, // outline, shadow, box and blur tags
    karaoke, // \k and its forms
    color, // WebVTT without a style block: strike-out and colors it has no class for
    other, // clips, drawings, alpha and what else a format has no words for
};

struct FormatLoss {
    FormatLossKind kind;
    QStringList eventIds; // in time order
};

struct WebVttOptions {
    // Every text color and strike-out as classes defined in a STYLE block. Off by
    // default: FFmpeg (and the players built on it) read no cue at all from a file
    // with such a block. Without it, colors WebVTT names itself (red, lime, yellow,
    // ...) are written as its built-in classes, and other colors and strike-out are
    // left out.
    bool styleBlock = false;
};

// Per kind, the lines that lose something when the document is written in
// `format` (nothing for ASS). Kinds without lines are left out; the order is that
// of FormatLossKind.
QList<FormatLoss> formatLosses(const AssDocument& document, SubtitleFormat format, const WebVttOptions& options = {});

// The document as SubRip: UTF-8 without byte-order mark, cues numbered from 1 in
// order of start, times "hh:mm:ss,mmm", italic, bold, underline, strike-out and text
// color as <i> <b> <u> <s> <font color>, a line's alignment other than bottom
// centre as a leading {\anN}. No other override block is written; lines with no
// visible text are left out.
QByteArray writeSrt(const AssDocument& document);

// The document as WebVTT: a "WEBVTT" header, cues in order of start with times
// "hh:mm:ss.mmm", <i> <b> <u>, colors as classes (see WebVttOptions), the alignment
// as line, position and align cue settings; "&", "<" and ">" escaped.
QByteArray writeWebVtt(const AssDocument& document, const WebVttOptions& options = {});

// The document's bytes in the given format: one of the writers above, or the ASS
// script in UTF-8.
QByteArray writeSubtitles(const AssDocument& document, SubtitleFormat format);

} // namespace lirenna
