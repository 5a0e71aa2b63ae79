/*
 * Loads the mpv shared library on demand and resolves its entry points into one process-wide Api
 * table. The first load() tries once and keeps the result, success or failure, so later calls
 * answer from that record without trying again; setLibrary resets the record only when the name
 * changes, letting the next load() try the new one.
 */
#include "features/preview/mpv_api.h"

#include "state/diagnostic_log.h"

#include <QLibrary>

#include <memory>

namespace lirenna::mpv {

namespace {

// tried keeps a failed load from being retried; handle is set only when every entry point
// resolved, so it alone marks success.
struct Loaded {
    QString library = QStringLiteral("mpv");
    bool tried = false;
    std::unique_ptr<QLibrary> handle;
    Api api{};
    QString error;
};

Loaded& loaded()
{
    static Loaded state;
    return state;
}

// Only the first missing name is kept, so the error names one symbol, while every later symbol is
// still looked up.
template <typename F>
bool resolve(QLibrary& library, const char* name, F& slot, QString& missing)
{
    slot = reinterpret_cast<F>(library.resolve(name));
    if (!slot && missing.isEmpty()) {
        missing = QString::fromLatin1(name);
    }
    return slot != nullptr;
}

} // namespace

void setLibrary(const QString& name)
{
    Loaded& state = loaded();
    if (state.library == name) {
        return;
    }
    // Resetting the whole record drops the library object and the resolved pointers and clears
    // tried, so load() tries the new name.
    state = Loaded{};
    state.library = name;
}

const Api* load(QString* error)
{
    Loaded& state = loaded();
    if (!state.tried) {
        state.tried = true;
        // Version 2 makes QLibrary look for the versioned file name, libmpv.so.2 where names carry
        // versions.
        auto library = std::make_unique<QLibrary>(state.library, 2);
        if (!library->load()) {
            state.error = library->errorString();
        } else {
            QString missing;
            Api& a = state.api;
            resolve(*library, "mpv_create", a.create, missing);
            resolve(*library, "mpv_initialize", a.initialize, missing);
            resolve(*library, "mpv_terminate_destroy", a.terminateDestroy, missing);
            resolve(*library, "mpv_error_string", a.errorString, missing);
            resolve(*library, "mpv_free", a.free, missing);
            resolve(*library, "mpv_set_option_string", a.setOptionString, missing);
            resolve(*library, "mpv_command_async", a.commandAsync, missing);
            resolve(*library, "mpv_set_property_async", a.setPropertyAsync, missing);
            resolve(*library, "mpv_get_property", a.getProperty, missing);
            resolve(*library, "mpv_get_property_string", a.getPropertyString, missing);
            resolve(*library, "mpv_observe_property", a.observeProperty, missing);
            resolve(*library, "mpv_wait_event", a.waitEvent, missing);
            resolve(*library, "mpv_set_wakeup_callback", a.setWakeupCallback, missing);
            resolve(*library, "mpv_render_context_create", a.renderContextCreate, missing);
            resolve(*library, "mpv_render_context_set_update_callback", a.renderContextSetUpdateCallback, missing);
            resolve(*library, "mpv_render_context_update", a.renderContextUpdate, missing);
            resolve(*library, "mpv_render_context_render", a.renderContextRender, missing);
            resolve(*library, "mpv_render_context_free", a.renderContextFree, missing);
            if (missing.isEmpty()) {
                state.handle = std::move(library);
            } else {
                // A partial table is wiped so no caller reaches a resolved subset; the library
                // object is destroyed when this block ends.
                state.api = Api{};
                state.error = QStringLiteral("%1 has no %2").arg(library->fileName(), missing);
            }
        }
        // Logged only on the first attempt, since tried is already set for every later call.
        if (!state.handle) {
            logDiagnostic(QStringLiteral("video back-end registration failed"), state.error);
        }
    }
    if (!state.handle) {
        if (error) {
            *error = state.error;
        }
        return nullptr;
    }
    return &state.api;
}

} // namespace lirenna::mpv
