#pragma once

#include <QList>

#include <initializer_list>
#include <iterator>
#include <memory>

namespace lirenna {

struct AssEvent;
using AssEventPtr = std::shared_ptr<const AssEvent>;

// The events of a document: a list stored in chunks that are shared between copies
// and copied only when written. Copying a list is cheap, and changing one line of a
// copy duplicates one chunk, not the whole list, so undo snapshots of a large
// document cost little memory.
class AssEventList {
public:
    static constexpr qsizetype kChunk = 64;

    AssEventList() = default;
    AssEventList(const QList<AssEventPtr>& events); // NOLINT: converting on purpose
    AssEventList(std::initializer_list<AssEventPtr> events) : AssEventList(QList<AssEventPtr>(events)) { }

    qsizetype size() const { return _size; }
    qsizetype count() const { return _size; }
    bool isEmpty() const { return _size == 0; }
    void reserve(qsizetype) { }
    void clear();

    const AssEventPtr& at(qsizetype i) const;
    const AssEventPtr& operator[](qsizetype i) const { return at(i); }
    // Writing through the reference changes this list only (its chunk is copied first).
    AssEventPtr& operator[](qsizetype i);
    const AssEventPtr& first() const { return at(0); }
    const AssEventPtr& last() const { return at(_size - 1); }
    void replace(qsizetype i, AssEventPtr event) { (*this)[i] = std::move(event); }

    void append(AssEventPtr event);
    AssEventList& operator<<(AssEventPtr event)
    {
        append(std::move(event));
        return *this;
    }
    void insert(qsizetype i, AssEventPtr event);
    void removeAt(qsizetype i);
    AssEventPtr takeAt(qsizetype i);

    QList<AssEventPtr> toList() const;

    // Calls change for each event in order; where it returns a new event, that event
    // takes the old one's place. Only chunks with a replaced event are copied.
    template <typename Change>
    void replaceWhere(Change change)
    {
        for (qsizetype c = 0; c < _chunks.size(); ++c) {
            const QList<AssEventPtr>& chunk = _chunks.at(c);
            for (qsizetype k = 0; k < chunk.size(); ++k) {
                if (AssEventPtr replacement = change(chunk.at(k))) {
                    _chunks[c][k] = std::move(replacement);
                }
            }
        }
    }

    // Calls visit with each stored chunk in order. Chunks that two lists share are
    // the same QList (same constData()), so a caller can recognise what it has seen.
    template <typename Visit>
    void forEachChunk(Visit visit) const
    {
        for (const QList<AssEventPtr>& chunk : _chunks) {
            visit(chunk);
        }
    }

    // Same event objects in the same order.
    bool operator==(const AssEventList& other) const;

    // The indices whose event object differs from other's at the same index, for
    // two lists of the same size. Chunks both lists still share are skipped, so
    // after one edit of a copy this costs a chunk, not the whole list.
    QList<qsizetype> differingIndices(const AssEventList& other) const;

    template <bool Const>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = AssEventPtr;
        using difference_type = qsizetype;
        using pointer = std::conditional_t<Const, const AssEventPtr*, AssEventPtr*>;
        using reference = std::conditional_t<Const, const AssEventPtr&, AssEventPtr&>;
        using List = std::conditional_t<Const, const AssEventList, AssEventList>;

        Iterator() = default;
        Iterator(List* list, qsizetype chunk, qsizetype offset) : _list(list), _chunk(chunk), _offset(offset) { }
        reference operator*() const
        {
            if constexpr (Const) {
                return _list->_chunks.at(_chunk).at(_offset);
            } else {
                return _list->_chunks[_chunk][_offset];
            }
        }
        pointer operator->() const { return &**this; }
        Iterator& operator++()
        {
            if (++_offset == _list->_chunks.at(_chunk).size()) {
                ++_chunk;
                _offset = 0;
            }
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const Iterator& a, const Iterator& b)
        {
            return a._chunk == b._chunk && a._offset == b._offset;
        }

    private:
        List* _list = nullptr;
        qsizetype _chunk = 0;
        qsizetype _offset = 0;
    };
    using const_iterator = Iterator<true>;
    using iterator = Iterator<false>;

    const_iterator begin() const { return const_iterator(this, 0, 0); }
    const_iterator end() const { return const_iterator(this, _chunks.size(), 0); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    // Walking with a writable iterator copies each chunk it passes that is shared.
    iterator begin() { return iterator(this, 0, 0); }
    iterator end() { return iterator(this, _chunks.size(), 0); }

private:
    // Chunk holding index i and the index within it.
    std::pair<qsizetype, qsizetype> locate(qsizetype i) const;
    void reindex();

    QList<QList<AssEventPtr>> _chunks; // never holds an empty chunk
    QList<qsizetype> _starts; // index of each chunk's first event
    qsizetype _size = 0;
};

} // namespace lirenna
