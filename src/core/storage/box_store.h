#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

struct sqlite3;

namespace lirenna {

// A box file that cannot be opened or read as a database, or a failed write.
class BoxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A box another running copy of the program holds (the database is busy or
// locked): nothing is wrong with the file, so it must be left as it is.
class BoxBusyError : public BoxError {
public:
    using BoxError::BoxError;
};

// One box of the key-value store: a SQLite database file with one table
// entries(key, value). Each write is one transaction. Used on one thread.
class Box {
public:
    ~Box();
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    const QString& name() const { return _name; }
    const QString& path() const { return _path; }

    std::optional<QString> get(const QString& key) const;
    QList<QPair<QString, QString>> entries() const;
    void put(const QString& key, const QString& value);
    // All pairs in one transaction: either every pair is written or none.
    void putAll(const QList<QPair<QString, QString>>& pairs);
    // Writes the pairs and removes the keys, all in one transaction.
    void write(const QList<QPair<QString, QString>>& pairs, const QStringList& removals);
    // The keys that start with prefix.
    QStringList keys(const QString& prefix) const;
    void remove(const QString& key);

private:
    friend class BoxStore;
    Box(QString name, QString path, sqlite3* db) : _name(std::move(name)), _path(std::move(path)), _db(db) { }
    void exec(const char* sql) const;

    QString _name;
    QString _path;
    sqlite3* _db;
};

// The store of boxes: one database file per box, kept in one folder (the
// program's data folder unless set otherwise).
class BoxStore {
public:
    // Sets the folder of the box files (at start-up, or a temporary folder in tests).
    static void init(const QString& directory);
    static QString directory();
    static QString pathOf(const QString& name);

    // Moves the box files of an earlier version from oldDirectory into the store's
    // folder, once: only when the store's folder holds no box yet. Content is kept
    // (each database moves with its -wal and -shm files). Returns the boxes moved.
    static QStringList adoptBoxesFrom(const QString& oldDirectory);

    // Opens (creating when absent) the box. Throws BoxBusyError when another
    // connection holds it locked, BoxError when the file is not a readable
    // database; the caller decides whether to delete and recreate it.
    static std::unique_ptr<Box> open(const QString& name);
    // Removes the box's files from disk.
    static void deleteBox(const QString& name);
};

} // namespace lirenna
