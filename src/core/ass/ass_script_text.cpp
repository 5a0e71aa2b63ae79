/*
 * Produces the same text as AssGenerator. The header and styles come from the generator run on a
 * copy with no events. Each event chunk's text is reused from the previous call when the chunk's
 * data address matches. A first pass builds or reuses each chunk's text and sums the sizes; a
 * second pass appends the texts in order. The pinned chunk copy in each kept entry stops that
 * address from being freed and reused.
 */
#include "ass/ass_script_text.h"

#include "ass/ass_generator.h"

namespace lirenna {

QString AssScriptText::generate(const AssDocument& document)
{
    QString out = AssGenerator::generate(*document.copyWith(AssEventList()));
    QHash<const void*, Run> seen;
    qsizetype size = out.size();
    document.events.forEachChunk([&](const QList<AssEventPtr>& run) {
        const void* id = run.constData();
        // A chunk met again in the same document adds its size but is not built twice.
        if (seen.contains(id)) {
            size += seen.value(id).text.size();
            return;
        }
        auto cached = _runs.constFind(id);
        Run entry;
        if (cached != _runs.constEnd()) {
            entry = *cached;
        } else {
            entry.pin = run;
            for (const AssEventPtr& e : run) {
                e->appendAssLine(entry.text);
                entry.text.append(u'\n');
            }
        }
        size += entry.text.size();
        seen.insert(id, std::move(entry));
    });
    out.reserve(size);
    document.events.forEachChunk([&](const QList<AssEventPtr>& run) { out.append(seen.value(run.constData()).text); });
    // Remember only the runs of this document.
    _runs = std::move(seen);
    return out;
}

} // namespace lirenna
