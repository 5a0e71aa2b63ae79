#pragma once

#include "history/history_controller.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace lirenna {

class Box;

// Keeps the undo history in the backup box, beside the document. Every entry is a
// document, and entries share most of their lines: each document is stored as its
// head (script information and styles) and its runs of lines ("chunks"), each kept
// once under a hash of its text, so fifty entries of a 10,000-line script cost
// little more than one. The entries' list is one JSON value under "history".
class HistoryStore {
public:
    static inline const QString historyKey = QStringLiteral("history");
    static inline const QString headPrefix = QStringLiteral("hhead:");
    static inline const QString chunkPrefix = QStringLiteral("hchunk:");

    // What one save writes: the values to put and the stored keys no entry uses any more.
    struct Write {
        QList<QPair<QString, QString>> puts;
        QStringList removals;
        QSet<QString> keys; // every head and chunk key the history uses after the write
    };

    // Builds the write for a history, given the head and chunk keys stored now. Line
    // text is made once per shared run of lines and remembered between saves.
    Write prepare(const HistoryState& state, const QSet<QString>& storedKeys);

    // The stored head and chunk keys.
    static QSet<QString> storedKeys(const Box& box);

    // The stored history, or none when there is none or it cannot be read whole.
    static std::optional<HistoryState> load(const Box& box);

private:
    struct Chunk {
        QList<AssEventPtr> pin; // keeps the run alive, so its address is never reused
        QString key;
        QString text;
    };
    QHash<const void*, Chunk> _chunks;
};

} // namespace lirenna
