/*
 * Saves and loads the undo history in a Box as deduplicated pieces. prepare turns the past,
 * present and future entries into one JSON value that names, for each entry, a head key and a list
 * of indexes into a shared chunk table. Heads and chunks are stored under prefixed SHA-1 keys of
 * their text, so identical text is written once. The caller passes the keys that storedKeys found
 * and writes the result's puts and removals, for example with Box::write; prepare also caches each
 * run's text by the run's address for the next save. load reverses this, parsing each head and
 * chunk once and sharing the parsed lines across entries.
 */
#include "storage/history_store.h"

#include "ass/ass_generator.h"
#include "ass/ass_parser.h"
#include "storage/box_store.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lirenna {

namespace {

// load rejects a stored value with any other version, so a change of layout must raise this
// number.
constexpr int kFormatVersion = 1;

QString hashOf(const QString& text)
{
    // Equal text gives an equal key, which is what lets entries share heads and chunks; the hex
    // digest keeps keys plain text.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace

// Two prefix scans rather than one, so the history key and any other keys in the box never end up
// in removals.
QSet<QString> HistoryStore::storedKeys(const Box& box)
{
    QSet<QString> keys;
    for (const QString& k : box.keys(headPrefix)) {
        keys.insert(k);
    }
    for (const QString& k : box.keys(chunkPrefix)) {
        keys.insert(k);
    }
    return keys;
}

HistoryStore::Write HistoryStore::prepare(const HistoryState& state, const QSet<QString>& storedKeys)
{
    Write write;
    // Maps a run's data address to its chunk for this save only; it becomes the cache at the end.
    QHash<const void*, Chunk> seen;
    QStringList chunkKeys; // the chunk table of the JSON value
    QHash<QString, int> chunkIndex;
    QHash<QString, QString> headTexts;

    auto entryJson = [&](const HistoryEntry& entry) {
        QJsonObject o;
        o.insert(QStringLiteral("label"), entry.label);
        o.insert(QStringLiteral("video"), entry.videoPath ? QJsonValue(*entry.videoPath) : QJsonValue());
        // An entry without a document is stored with only its label and video, with no head or
        // runs.
        if (!entry.document) {
            return o;
        }
        // The head is the document with its event list emptied, so it holds everything but the
        // dialogue lines; identical heads across entries hash to one key.
        auto head = entry.document->copyWith(AssEventList());
        const QString headText = AssGenerator::generate(*head);
        const QString headKey = headPrefix + hashOf(headText);
        headTexts.insert(headKey, headText);
        o.insert(QStringLiteral("head"), headKey);
        QJsonArray runs;
        entry.document->events.forEachChunk([&](const QList<AssEventPtr>& run) {
            // Runs are recognised by their data pointer, so entries that share a piece of the
            // event list share its chunk without comparing text; Chunk::pin keeps that list alive,
            // so the address cannot pass to another run while cached.
            const void* id = run.constData();
            auto it = seen.constFind(id);
            if (it == seen.constEnd()) {
                // Text and hash are built only for runs not cached from the previous save.
                auto cached = _chunks.constFind(id);
                Chunk chunk;
                if (cached != _chunks.constEnd()) {
                    chunk = *cached;
                } else {
                    chunk.pin = run;
                    for (const AssEventPtr& e : run) {
                        // Each event becomes one line ending in a newline, the form that load
                        // splits on.
                        e->appendAssLine(chunk.text);
                        chunk.text.append(QLatin1Char('\n'));
                    }
                    chunk.key = chunkPrefix + hashOf(chunk.text);
                }
                it = seen.insert(id, chunk);
            }
            // The chunk table indexes keys, not runs, so runs with equal text share one index.
            // Example: runs A and B with equal text, then run C, give chunks [kA, kC] and runs [0,
            // 0, 1].
            int index = chunkIndex.value(it->key, -1);
            if (index < 0) {
                index = int(chunkKeys.size());
                chunkIndex.insert(it->key, index);
                chunkKeys.append(it->key);
            }
            runs.append(index);
        });
        o.insert(QStringLiteral("runs"), runs);
        return o;
    };

    QJsonArray past;
    for (const HistoryEntry& e : state.past) {
        past.append(entryJson(e));
    }
    const QJsonObject present = entryJson(state.present);
    QJsonArray future;
    for (const HistoryEntry& e : state.future) {
        future.append(entryJson(e));
    }
    QJsonObject root;
    root.insert(QStringLiteral("version"), kFormatVersion);
    root.insert(QStringLiteral("chunks"), QJsonArray::fromStringList(chunkKeys));
    root.insert(QStringLiteral("past"), past);
    root.insert(QStringLiteral("present"), present);
    root.insert(QStringLiteral("future"), future);
    // The history value is put on every save, replacing the whole entry list.
    write.puts.append({historyKey, QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact))});

    // New heads and chunks are written; what no entry uses any more goes.
    for (auto it = headTexts.constBegin(); it != headTexts.constEnd(); ++it) {
        write.keys.insert(it.key());
        // A head already in the box is not rewritten, since the same key means the same text.
        if (!storedKeys.contains(it.key())) {
            write.puts.append({it.key(), it.value()});
        }
    }
    QSet<QString> written;
    for (const Chunk& chunk : std::as_const(seen)) {
        write.keys.insert(chunk.key);
        // written stops one key being put twice when different runs have the same text.
        if (!storedKeys.contains(chunk.key) && !written.contains(chunk.key)) {
            write.puts.append({chunk.key, chunk.text});
            written.insert(chunk.key);
        }
    }
    // Example: stored {h1, c1, c2} and used {h1, c2, c3} give puts for the history and c3, and
    // remove c1.
    for (const QString& key : storedKeys) {
        if (!write.keys.contains(key)) {
            write.removals.append(key);
        }
    }
    // Remember only the runs this history still uses.
    _chunks = std::move(seen);
    return write;
}

// Returns nullopt when there is no history, when the version differs, when any head or chunk is
// missing, or when the present entry has no document. Text that is not valid JSON reads as an
// empty object and fails the version check.
std::optional<HistoryState> HistoryStore::load(const Box& box)
{
    const std::optional<QString> stored = box.get(historyKey);
    if (!stored) {
        return std::nullopt;
    }
    const QJsonObject root = QJsonDocument::fromJson(stored->toUtf8()).object();
    if (root.value(QStringLiteral("version")).toInt() != kFormatVersion) {
        return std::nullopt;
    }
    const QJsonArray chunkKeys = root.value(QStringLiteral("chunks")).toArray();
    // Each run of lines is read once and its line objects shared by every entry.
    QHash<int, QList<AssEventPtr>> runs;
    QHash<QString, std::shared_ptr<AssDocument>> heads;
    bool whole = true;

    // Returns the cached run, or parses it from the box and caches it; a bad index or a missing
    // chunk gives null. Lines that parseDialogue rejects are dropped rather than treated as
    // failures.
    auto runAt = [&](int index) -> const QList<AssEventPtr>* {
        auto it = runs.constFind(index);
        if (it != runs.constEnd()) {
            return &*it;
        }
        if (index < 0 || index >= chunkKeys.size()) {
            return nullptr;
        }
        const std::optional<QString> text = box.get(chunkKeys.at(index).toString());
        if (!text) {
            return nullptr;
        }
        QList<AssEventPtr> events;
        for (QStringView line : QStringView(*text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (AssEventPtr e = AssParser::parseDialogue(line)) {
                events.append(e);
            }
        }
        // The pointer refers into the hash, which a later insert may move; each caller copies the
        // run before the next call.
        return &*runs.insert(index, events);
    };

    auto entryFrom = [&](const QJsonObject& o) {
        HistoryEntry entry;
        entry.label = o.value(QStringLiteral("label")).toString();
        if (o.value(QStringLiteral("video")).isString()) {
            entry.videoPath = o.value(QStringLiteral("video")).toString();
        }
        const QString headKey = o.value(QStringLiteral("head")).toString();
        // Heads are cached by key, so entries with the same head share one parsed document.
        auto head = heads.value(headKey);
        if (!head) {
            const std::optional<QString> text = box.get(headKey);
            if (!text) {
                // A missing head marks the history unreadable; the entry comes back without a
                // document and load returns nullopt.
                whole = false;
                return entry;
            }
            head = AssParser::parse(*text);
            heads.insert(headKey, head);
        }
        QList<AssEventPtr> events;
        for (const QJsonValue& v : o.value(QStringLiteral("runs")).toArray()) {
            // toInt(-1) turns a value that is not a number into an index that runAt rejects.
            const QList<AssEventPtr>* run = runAt(v.toInt(-1));
            if (!run) {
                whole = false;
                return entry;
            }
            // Appends the shared event pointers, so entries hold the same line objects rather than
            // copies.
            events.append(*run);
        }
        entry.document = head->copyWith(AssEventList(events));
        return entry;
    };

    HistoryState state;
    for (const QJsonValue& v : root.value(QStringLiteral("past")).toArray()) {
        state.past.append(entryFrom(v.toObject()));
    }
    state.present = entryFrom(root.value(QStringLiteral("present")).toObject());
    for (const QJsonValue& v : root.value(QStringLiteral("future")).toArray()) {
        state.future.append(entryFrom(v.toObject()));
    }
    if (!whole || !state.present.document) {
        return std::nullopt;
    }
    return state;
}

} // namespace lirenna
