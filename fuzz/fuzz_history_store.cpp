// The undo history kept in the backup box: a damaged or hostile store (history JSON,
// heads and runs of lines cut, swapped or garbage) restores nothing or a history
// whose every entry is a whole document, and never faults.
//
// The input is the box's content: sections "key\nvalue" separated by a line "--".
#include "ass/ass_generator.h"
#include "storage/box_store.h"
#include "storage/history_store.h"

#include "fuzz_input.h"

#include <QDir>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <memory>

#include <unistd.h>

namespace {

// One box for the whole run, in a folder of this process (memory-backed where there is one).
class FuzzBox {
public:
    FuzzBox()
    {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        _dir = QStringLiteral("%1/lirenna_fuzz_history_%2").arg(base).arg(::getpid());
        QDir().mkpath(_dir);
        lirenna::BoxStore::init(_dir);
        box = lirenna::BoxStore::open(QStringLiteral("backup"));
    }
    ~FuzzBox()
    {
        box.reset();
        QDir(_dir).removeRecursively();
    }
    std::unique_ptr<lirenna::Box> box;

private:
    QString _dir;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzBox store;
    lirenna::Box& box = *store.box;

    QList<QPair<QString, QString>> puts;
    for (const QString& section : fuzzText(data, size).split(QStringLiteral("\n--\n"))) {
        const qsizetype end = section.indexOf(u'\n');
        if (end > 0) {
            puts.append({section.left(end), section.mid(end + 1)});
        }
    }
    // One transaction: the values put, and every other key of the last input removed.
    QSet<QString> kept;
    for (const auto& [key, value] : puts) {
        kept.insert(key);
    }
    QStringList removals;
    for (const auto& [key, value] : box.entries()) {
        if (!kept.contains(key)) {
            removals << key;
        }
    }
    box.write(puts, removals);

    const std::optional<lirenna::HistoryState> state = lirenna::HistoryStore::load(box);
    if (!state) {
        return 0;
    }
    auto check = [](const lirenna::HistoryEntry& entry) {
        if (!entry.document) {
            __builtin_trap();
        }
        (void)lirenna::AssGenerator::generate(*entry.document);
    };
    for (const auto& entry : state->past) {
        check(entry);
    }
    check(state->present);
    for (const auto& entry : state->future) {
        check(entry);
    }
    return 0;
}
