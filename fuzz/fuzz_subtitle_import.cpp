// Subtitle import: any bytes decode, any text converts; events are sorted and
// hold no line breaks of their own.
#include "ass/subtitle_import.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const bool turkish = (data[0] & 1) != 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const QString text = lirenna::decodeSubtitleText(bytes, turkish);
    // Without a byte-order mark nothing is lost: every byte gives at least part of a character.
    if (text.size() > bytes.size()) {
        __builtin_trap();
    }
    const auto doc = lirenna::srtToAss(text, QStringLiteral("en"));
    if (!doc->styles.contains(QStringLiteral("Default"))) {
        __builtin_trap();
    }
    for (qsizetype i = 0; i < doc->events.size(); ++i) {
        const auto& e = doc->events[i];
        if ((i > 0 && doc->events[i - 1]->start > e->start) || e->text.contains(u'\n') || e->text.contains(u'\r')) {
            __builtin_trap();
        }
    }
    return 0;
}
