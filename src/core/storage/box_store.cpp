/*
 * Keeps a key-value store as one SQLite database file per box, all in one folder. BoxStore
 * resolves that folder, set by init or taken from the app data location on first use. It opens a
 * box by creating its file, switching it to WAL journaling and ensuring the entries table, then
 * hands back a Box that owns the connection and closes it when destroyed. Box reads through
 * prepared statements and writes each batch of puts and removals inside one immediate transaction,
 * rolled back on any failure. adoptBoxesFrom and deleteBox work on the files directly, together
 * with each database's -wal and -shm files.
 */
#include "storage/box_store.h"

#include "state/diagnostic_log.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sqlite3.h>

namespace lirenna {

namespace {

// A function-local static, so it exists on first use; it stays empty until init or directory()
// fills it, and every BoxStore call in the process shares it.
QString& boxDirectory()
{
    static QString dir;
    return dir;
}

// Reads the message SQLite keeps on the connection for its last failure; a null db means no
// connection could be allocated at all.
QString errorText(sqlite3* db, const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
}

// Finalizes its statement when it leaves scope, so every throw in the methods below still frees
// it; finalizing a null statement does nothing.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

void bindText(sqlite3_stmt* stmt, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the temporary QByteArray may die
    // after the call; passing the byte count binds the full text rather than stopping at a
    // terminator.
    sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt* stmt, int column)
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    // The byte count is read after the text pointer, because fetching the text may convert the
    // value first and the count then matches those bytes.
    return QString::fromUtf8(data, sqlite3_column_bytes(stmt, column));
}

} // namespace

Box::~Box()
{
    sqlite3_close_v2(_db);
}

// Runs SQL with no result callback. The low byte of rc is the primary result code, so extended
// busy and locked codes still raise BoxBusyError, a BoxError subclass; every other failure raises
// a plain BoxError prefixed with the box name.
void Box::exec(const char* sql) const
{
    char* message = nullptr;
    const int rc = sqlite3_exec(_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : "unknown error");
        sqlite3_free(message);
        const std::string what = QStringLiteral("%1: %2").arg(_name, text).toStdString();
        // Busy or locked is another connection at work, not damage.
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
            throw BoxBusyError(what);
        }
        throw BoxError(what);
    }
}

// Returns nullopt only when the key has no row; any other step result throws, so a failed read is
// never mistaken for an absent key.
std::optional<QString> Box::get(const QString& key) const
{
    Statement s;
    if (sqlite3_prepare_v2(_db, "SELECT value FROM entries WHERE key = ?1", -1, &s.stmt, nullptr) != SQLITE_OK) {
        throw BoxError(errorText(_db, "read").toStdString());
    }
    bindText(s.stmt, 1, key);
    const int rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_ROW) {
        return columnText(s.stmt, 0);
    }
    if (rc != SQLITE_DONE) {
        throw BoxError(errorText(_db, "read").toStdString());
    }
    return std::nullopt;
}

// The loop stops at the first result that is not a row, and only SQLITE_DONE means the table was
// read to its end.
QList<QPair<QString, QString>> Box::entries() const
{
    Statement s;
    if (sqlite3_prepare_v2(_db, "SELECT key, value FROM entries ORDER BY key", -1, &s.stmt, nullptr) != SQLITE_OK) {
        throw BoxError(errorText(_db, "read").toStdString());
    }
    QList<QPair<QString, QString>> out;
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        out.append({columnText(s.stmt, 0), columnText(s.stmt, 1)});
    }
    if (rc != SQLITE_DONE) {
        throw BoxError(errorText(_db, "read").toStdString());
    }
    return out;
}

void Box::put(const QString& key, const QString& value)
{
    // A single put is a one-pair batch, so it gets the same transaction and rollback as putAll.
    putAll({{key, value}});
}

void Box::putAll(const QList<QPair<QString, QString>>& pairs)
{
    write(pairs, {});
}

void Box::write(const QList<QPair<QString, QString>>& pairs, const QStringList& removals)
{
    // BEGIN IMMEDIATE takes the write lock up front. A database held elsewhere fails here as
    // BoxBusyError, after the busy timeout set in open, before anything is changed.
    exec("BEGIN IMMEDIATE");
    try {
        Statement s;
        if (sqlite3_prepare_v2(_db, "INSERT OR REPLACE INTO entries(key, value) VALUES (?1, ?2)", -1, &s.stmt, nullptr)
            != SQLITE_OK) {
            throw BoxError(errorText(_db, "write").toStdString());
        }
        // One prepared statement serves every pair; reset returns it to the start before new
        // values are bound. With INSERT OR REPLACE a duplicate key overwrites, so within one batch
        // the last pair for a key wins.
        for (const auto& [key, value] : pairs) {
            sqlite3_reset(s.stmt);
            bindText(s.stmt, 1, key);
            bindText(s.stmt, 2, value);
            if (sqlite3_step(s.stmt) != SQLITE_DONE) {
                throw BoxError(errorText(_db, "write").toStdString());
            }
        }
        // Removals run after the puts, so a key that is both put and removed in one call ends up
        // absent.
        if (!removals.isEmpty()) {
            Statement r;
            if (sqlite3_prepare_v2(_db, "DELETE FROM entries WHERE key = ?1", -1, &r.stmt, nullptr) != SQLITE_OK) {
                throw BoxError(errorText(_db, "write").toStdString());
            }
            for (const QString& key : removals) {
                sqlite3_reset(r.stmt);
                bindText(r.stmt, 1, key);
                if (sqlite3_step(r.stmt) != SQLITE_DONE) {
                    throw BoxError(errorText(_db, "write").toStdString());
                }
            }
        }
        // COMMIT goes through exec, so a failed commit also lands in the catch and is rolled back.
        exec("COMMIT");
    } catch (...) {
        logCaughtException(QStringLiteral("Box write, rolled back"));
        // The rollback's own result is ignored, so the exception rethrown is always the original
        // one.
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

QStringList Box::keys(const QString& prefix) const
{
    Statement s;
    // Keys sort as text: every key with the prefix lies in [prefix, prefix + U+FFFF).
    if (sqlite3_prepare_v2(_db, "SELECT key FROM entries WHERE key >= ?1 AND key < ?2 ORDER BY key", -1, &s.stmt,
                           nullptr)
        != SQLITE_OK) {
        throw BoxError(errorText(_db, "read").toStdString());
    }
    bindText(s.stmt, 1, prefix);
    // Example: for prefix hhead: the upper bound is hhead: followed by U+FFFF, so hhead:ab12 falls
    // inside and hheae does not.
    bindText(s.stmt, 2, prefix + QChar(0xFFFF));
    QStringList out;
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        out.append(columnText(s.stmt, 0));
    }
    if (rc != SQLITE_DONE) {
        throw BoxError(errorText(_db, "read").toStdString());
    }
    return out;
}

// Runs without an explicit transaction, so SQLite makes the delete its own; a missing key is not
// an error.
void Box::remove(const QString& key)
{
    Statement s;
    if (sqlite3_prepare_v2(_db, "DELETE FROM entries WHERE key = ?1", -1, &s.stmt, nullptr) != SQLITE_OK) {
        throw BoxError(errorText(_db, "write").toStdString());
    }
    bindText(s.stmt, 1, key);
    if (sqlite3_step(s.stmt) != SQLITE_DONE) {
        throw BoxError(errorText(_db, "write").toStdString());
    }
}

void BoxStore::init(const QString& directory)
{
    // Only records the folder and creates nothing. Calling it after directory() has cached the
    // default replaces that folder for later calls.
    boxDirectory() = directory;
}

QString BoxStore::directory()
{
    // The first call with no folder set caches the writable app data location, so later calls
    // return the same path.
    if (boxDirectory().isEmpty()) {
        boxDirectory() = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    return boxDirectory();
}

// Returns an empty list without touching any file when oldDirectory is empty or is the store's
// folder, when the store's folder already holds a lirenna_*.sqlite file, or when the old folder
// holds none. Otherwise each box is moved with its companion files. A box whose files cannot all
// move is put back and left out of the result, while the other boxes still move.
QStringList BoxStore::adoptBoxesFrom(const QString& oldDirectory)
{
    const QString target = directory();
    if (oldDirectory.isEmpty() || QDir(oldDirectory).absolutePath() == QDir(target).absolutePath()) {
        return {};
    }
    const QStringList pattern{QStringLiteral("lirenna_*.sqlite")};
    if (!QDir(target).entryList(pattern, QDir::Files).isEmpty()) {
        return {};
    }
    const QDir old(oldDirectory);
    const QStringList found = old.entryList(pattern, QDir::Files);
    if (found.isEmpty()) {
        return {};
    }
    QDir().mkpath(target);
    QStringList moved;
    for (const QString& file : found) {
        // Strips the extension: lirenna_main.sqlite gives the box name lirenna_main, which pathOf
        // turns back into the same file.
        const QString name = file.chopped(int(QStringLiteral(".sqlite").size()));
        bool ok = true;
        // The -wal file holds the newest writes: it moves with its database, or nothing moves.
        QStringList done;
        // The empty suffix is the database file itself, moved last; companion files that are
        // absent are skipped.
        for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()}) {
            const QString from = old.filePath(file + suffix);
            if (!QFile::exists(from)) {
                continue;
            }
            const QString to = QDir(target).filePath(file + suffix);
            // QFile::rename fails when the target exists or lies on another volume;
            // copy-then-remove covers the second case.
            if (!QFile::rename(from, to)) {
                // Across file systems: copy, then remove the original.
                if (!QFile::copy(from, to) || !QFile::remove(from)) {
                    // Drops any copy at the target so the target folder keeps no part of a box
                    // that failed to move.
                    QFile::remove(to);
                    ok = false;
                    break;
                }
            }
            done.append(suffix);
        }
        if (!ok) {
            // Put back what moved so the old store stays whole.
            for (const QString& suffix : done) {
                const QString to = QDir(target).filePath(file + suffix);
                if (!QFile::rename(to, old.filePath(file + suffix))) {
                    QFile::copy(to, old.filePath(file + suffix));
                    QFile::remove(to);
                }
            }
            continue;
        }
        moved.append(name);
    }
    return moved;
}

// Does not check that the file exists; open and deleteBox both build their paths here, so they
// agree.
QString BoxStore::pathOf(const QString& name)
{
    return QDir(directory()).filePath(name + QStringLiteral(".sqlite"));
}

std::unique_ptr<Box> BoxStore::open(const QString& name)
{
    // SQLite creates a missing file but not its folder, so the folder is made first.
    QDir().mkpath(directory());
    const QString path = pathOf(name);
    sqlite3* db = nullptr;
    const QByteArray nativePath = QFile::encodeName(path);
    // NOMUTEX opens the connection without its own locking, matching the header's one-thread use
    // of Box.
    if (sqlite3_open_v2(nativePath.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK) {
        // The message is read before closing, because a failed open can still hand back a
        // connection that holds it.
        const QString error = errorText(db, "open");
        sqlite3_close_v2(db);
        throw BoxError(QStringLiteral("%1: %2").arg(path, error).toStdString());
    }
    // Statements wait up to 2000 ms for another connection's lock before reporting busy.
    sqlite3_busy_timeout(db, 2000);
    // Ownership starts here, so if an exec below throws, the unique_ptr destructor closes the
    // connection.
    std::unique_ptr<Box> box(new Box(name, path, db));
    // A file that is not a database fails here, on its first read.
    box->exec("PRAGMA journal_mode=WAL");
    // IF NOT EXISTS leaves an existing box's entries untouched.
    box->exec("CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY, value TEXT)");
    box->exec("SELECT count(*) FROM entries");
    return box;
}

void BoxStore::deleteBox(const QString& name)
{
    const QString path = pathOf(name);
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        // Each remove result is ignored, so deleting a box whose files are partly or wholly absent
        // does nothing for those files.
        QFile::remove(path + suffix);
    }
}

} // namespace lirenna
