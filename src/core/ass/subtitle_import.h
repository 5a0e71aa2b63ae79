#pragma once

#include "ass/ass_document.h"
#include "ass/ass_time.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace lirenna {

// Bytes of a subtitle file to text: UTF-8 (with or without byte-order mark),
// UTF-16 with a byte-order mark, else the Windows-1252 code page (with the Turkish
// letters of Windows-1254 when `turkish`). Never fails.
QString decodeSubtitleText(const QByteArray& bytes, bool turkish);

// Every byte one character: Latin-1, the Windows-1252 table for 128..159, and the
// six Turkish letters when `turkish`.
QString windowsCodePage(const QByteArray& bytes, bool turkish);

// Bytes from offset 2 on as UTF-16 code units (a trailing odd byte is ignored).
QString utf16(const QByteArray& bytes, bool littleEndian);

// "h:mm:ss,mmm" or "h:mm:ss.mmm" (anything after white space ignored) to whole
// milliseconds; nothing for any other shape.
std::optional<Duration> parseSrtTime(QStringView text);

// SubRip's HTML-like formatting to override blocks: <i> <b> <u> <s> (any letter
// case) and their closing tags become {\i1} … {\i0} and the like, <font color=…>
// becomes {\c&HBBGGRR&} and its </font> restores the color before it ({\c} when
// none). Anything else that looks like a tag, a closing tag without its opening and
// override blocks already in the text stay as they are. Never loses text.
QString srtMarkupToAss(QStringView text);

// SubRip text to a new document with the Default style; unreadable blocks are
// skipped, and counted in *skipped when given (blank blocks are not counted). The
// formatting tags of each text become override blocks (srtMarkupToAss).
// `language` becomes the document's language.
std::shared_ptr<AssDocument> srtToAss(const QString& text, const QString& language, int* skipped = nullptr);

// The largest subtitle file read.
constexpr qint64 maxSubtitleFileBytes = 64ll * 1024 * 1024;

// Reads a subtitle file: SRT by its extension (with `language` as the document's
// language), ASS otherwise. Throws std::runtime_error with the reason when the path
// is a folder or no regular file, cannot be read, is empty, too large or not text.
std::shared_ptr<AssDocument> readSubtitleFile(const QString& path, bool turkish, const QString& language,
                                              int* skipped = nullptr);

} // namespace lirenna
