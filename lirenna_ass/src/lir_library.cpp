#include "lir_library.h"

#include "../native/lirenna_ass.h"
#include "state/diagnostic_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace lirenna {

Q_LOGGING_CATEGORY(lcLibass, "lirenna.libass")

namespace {

// The most detailed libass level that reaches the log: its notes (3 to 5) come
// as information, its errors and warnings (0 to 2) as warnings.
constexpr int32_t maxLibassLevel = 5;

// Runs on whichever thread called into a context.
void logLibassMessage(int32_t level, const char* message, void*)
{
    if (level > maxLibassLevel) {
        return;
    }
    DiagnosticRecord record;
    record.message = QString::fromUtf8(message);
    record.source = QStringLiteral("libass");
    record.level = level <= 2 ? DiagnosticLevel::warning : DiagnosticLevel::info;
    logDiagnostic(record, lcLibass());
}

struct Loader {
    std::mutex mutex;
    QString path;
    bool pathSet = false;
    std::atomic<const LirApi*> api{nullptr};
    // Every library and table ever loaded, kept for the life of the process:
    // contexts and other threads may still call through an older one.
    std::vector<std::unique_ptr<QLibrary>> libraries;
    std::vector<std::unique_ptr<LirApi>> tables;
};

Loader& loader()
{
    // Never destroyed: a worker thread still scanning fonts while the process
    // exits must not call through a table that static destruction freed.
    static Loader* instance = new Loader;
    return *instance;
}

QString defaultPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lib/liblirenna_ass.so"));
}

template <typename F>
void resolve(QLibrary& library, const char* name, F& slot)
{
    QFunctionPointer f = library.resolve(name);
    if (!f) {
        throw LirLookupError("symbol " + std::string(name) + " not found in " + library.fileName().toStdString());
    }
    slot = reinterpret_cast<F>(f);
}

} // namespace

QString LirLibrary::path()
{
    Loader& l = loader();
    std::lock_guard lock(l.mutex);
    return l.pathSet ? l.path : defaultPath();
}

void LirLibrary::setPath(const QString& path)
{
    Loader& l = loader();
    std::lock_guard lock(l.mutex);
    if (l.pathSet && l.path == path) {
        return;
    }
    l.path = path;
    l.pathSet = true;
    l.api.store(nullptr);
}

const LirApi& LirLibrary::api()
{
    Loader& l = loader();
    if (const LirApi* ready = l.api.load(std::memory_order_acquire)) {
        return *ready;
    }
    std::lock_guard lock(l.mutex);
    if (const LirApi* ready = l.api.load(std::memory_order_acquire)) {
        return *ready;
    }
    const QString file = l.pathSet ? l.path : defaultPath();
    auto library = std::make_unique<QLibrary>(file);
    if (!library->load()) {
        throw LirLookupError("cannot load " + file.toStdString() + ": " + library->errorString().toStdString());
    }
    auto table = std::make_unique<LirApi>();
    resolve(*library, "lir_create", table->create);
    resolve(*library, "lir_destroy", table->destroy);
    resolve(*library, "lir_set_document", table->setDocument);
    resolve(*library, "lir_set_sizes", table->setSizes);
    resolve(*library, "lir_render", table->render);
    resolve(*library, "lir_versions", table->versions);
    resolve(*library, "lir_list_fonts", table->listFonts);
    resolve(*library, "lir_family_charset", table->familyCharset);
    resolve(*library, "lir_query_file", table->queryFile);
    resolve(*library, "lir_invalidate_dir", table->invalidateDir);
    resolve(*library, "lir_set_log_callback", table->setLogCallback);
    resolve(*library, "lir_free", table->free);
    table->setLogCallback(&logLibassMessage, nullptr, maxLibassLevel);
    // A loaded library is never unloaded (QLibrary's destructor keeps it).
    l.libraries.push_back(std::move(library));
    l.tables.push_back(std::move(table));
    const LirApi* ready = l.tables.back().get();
    l.api.store(ready, std::memory_order_release);
    return *ready;
}

} // namespace lirenna
