/*
 * Keeps events in chunks and maps a flat index onto them. _chunks holds the events, _starts holds
 * the flat index of each chunk's first event, and _size holds the total count. Every lookup goes
 * through locate, a binary search over _starts. Any change that shifts chunk sizes in the middle
 * must therefore be followed by reindex before the next lookup. append avoids that by only adding
 * a start at the end. Chunks start at kChunk events and are split once an insert pushes one past 2
 * * kChunk.
 */
#include "ass/ass_event_list.h"

#include <algorithm>

namespace lirenna {

AssEventList::AssEventList(const QList<AssEventPtr>& events)
{
    // Rounds up: 130 events with kChunk 64 give 3 chunks of 64, 64 and 2.
    _chunks.reserve((events.size() + kChunk - 1) / kChunk);
    for (qsizetype from = 0; from < events.size(); from += kChunk) {
        _chunks.append(events.mid(from, kChunk));
    }
    _size = events.size();
    // _starts is still empty here, and locate needs it filled.
    reindex();
}

void AssEventList::clear()
{
    _chunks.clear();
    _starts.clear();
    _size = 0;
}

void AssEventList::reindex()
{
    // For chunk sizes 64, 64, 2 this gives starts 0, 64, 128.
    _starts.resize(_chunks.size());
    qsizetype start = 0;
    for (qsizetype c = 0; c < _chunks.size(); ++c) {
        _starts[c] = start;
        start += _chunks.at(c).size();
    }
}

std::pair<qsizetype, qsizetype> AssEventList::locate(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < _size);
    // upper_bound finds the first start greater than i, so the chunk before it holds i. With
    // starts 0, 64, 128 and i 100, it lands on 128, giving chunk 1 and offset 36. This relies on
    // no chunk being empty, since an empty chunk would share its start with the next one.
    const auto it = std::upper_bound(_starts.cbegin(), _starts.cend(), i);
    const qsizetype chunk = (it - _starts.cbegin()) - 1;
    return {chunk, i - _starts.at(chunk)};
}

const AssEventPtr& AssEventList::at(qsizetype i) const
{
    const auto [chunk, offset] = locate(i);
    return _chunks.at(chunk).at(offset);
}

AssEventPtr& AssEventList::operator[](qsizetype i)
{
    const auto [chunk, offset] = locate(i);
    return _chunks[chunk][offset];
}

void AssEventList::append(AssEventPtr event)
{
    // A new chunk begins only when the last one is full. Its start is the old _size, which keeps
    // _starts right without a full reindex.
    if (_chunks.isEmpty() || _chunks.constLast().size() >= kChunk) {
        _chunks.append(QList<AssEventPtr>());
        _starts.append(_size);
    }
    _chunks.last().append(std::move(event));
    ++_size;
}

void AssEventList::insert(qsizetype i, AssEventPtr event)
{
    // An index at or past the end becomes an append, which also covers the empty list, where
    // locate's assertion would fail.
    if (i >= _size) {
        append(std::move(event));
        return;
    }
    const auto [chunk, offset] = locate(i);
    QList<AssEventPtr>& target = _chunks[chunk];
    target.insert(offset, std::move(event));
    // A chunk may grow to 2 * kChunk through inserts before it is split. The first kChunk events
    // stay, and the rest become a new chunk right after it, so 129 events split into 64 and 65.
    if (target.size() > 2 * kChunk) {
        QList<AssEventPtr> tail = target.mid(kChunk);
        target.resize(kChunk);
        _chunks.insert(chunk + 1, std::move(tail));
    }
    ++_size;
    reindex();
}

void AssEventList::removeAt(qsizetype i)
{
    const auto [chunk, offset] = locate(i);
    _chunks[chunk].removeAt(offset);
    // Dropping an emptied chunk keeps the rule that no chunk is empty, which locate and the
    // iterator's chunk stepping rely on.
    if (_chunks.at(chunk).isEmpty()) {
        _chunks.removeAt(chunk);
    }
    --_size;
    reindex();
}

AssEventPtr AssEventList::takeAt(qsizetype i)
{
    AssEventPtr event = at(i);
    removeAt(i);
    return event;
}

QList<AssEventPtr> AssEventList::toList() const
{
    QList<AssEventPtr> out;
    out.reserve(_size);
    for (const auto& chunk : _chunks) {
        out.append(chunk);
    }
    return out;
}

bool AssEventList::operator==(const AssEventList& other) const
{
    return _size == other._size && std::equal(begin(), end(), other.begin());
}

QList<qsizetype> AssEventList::differingIndices(const AssEventList& other) const
{
    QList<qsizetype> out;
    // Lists of different sizes give an empty result, the same as identical lists.
    if (_size != other._size) {
        return out;
    }
    // Equal starts mean equal chunk sizes, so chunk c of one list lines up with chunk c of the
    // other. A chunk whose data pointer matches is still shared and cannot differ.
    if (_starts == other._starts) {
        for (qsizetype c = 0; c < _chunks.size(); ++c) {
            const QList<AssEventPtr>& mine = _chunks.at(c);
            const QList<AssEventPtr>& theirs = other._chunks.at(c);
            if (mine.constData() == theirs.constData()) {
                continue;
            }
            for (qsizetype k = 0; k < mine.size(); ++k) {
                if (mine.at(k) != theirs.at(k)) {
                    out.append(_starts.at(c) + k);
                }
            }
        }
        return out;
    }
    // Otherwise each index is compared through locate, which costs one binary search per side per
    // index.
    for (qsizetype i = 0; i < _size; ++i) {
        if (at(i) != other.at(i)) {
            out.append(i);
        }
    }
    return out;
}

} // namespace lirenna
