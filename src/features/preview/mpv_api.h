#pragma once

#include <QString>

#include <cstdint>

namespace lirenna::mpv {

// The few parts of libmpv's client and render API the player calls, declared
// from the API documentation and resolved at run time: the library and its
// hundreds of dependencies load when the first video opens, not at start.

struct Handle; // a player instance (opaque)
struct RenderContext; // its render context (opaque)

// Property and option value formats.
enum Format : int {
    formatNone = 0,
    formatString = 1,
    formatFlag = 3,
    formatInt64 = 4,
    formatDouble = 5,
};

// Event ids (later library versions may add more; unknown ones are ignored).
enum EventId : int {
    eventNone = 0,
    eventSetPropertyReply = 4,
    eventCommandReply = 5,
    eventEndFile = 7,
    eventFileLoaded = 8,
    eventPlaybackRestart = 21,
    eventPropertyChange = 22,
};

struct Event {
    int eventId;
    int error; // < 0 for a failed request
    std::uint64_t replyUserdata;
    void* data; // EventProperty for a property change, EventEndFile for the end of a file
};

struct EventProperty {
    const char* name;
    int format;
    void* data;
};

// Only the leading members; the library's value is longer.
struct EventEndFile {
    int reason;
    int error;
};
constexpr int endFileReasonError = 4;

// Render parameters: an array of these ends with one of type renderParamInvalid.
enum RenderParamType : int {
    renderParamInvalid = 0,
    renderParamApiType = 1,
    renderParamBlockForTargetTime = 12,
    renderParamSwSize = 17,
    renderParamSwFormat = 18,
    renderParamSwStride = 19,
    renderParamSwPointer = 20,
};
struct RenderParam {
    int type;
    void* data;
};
constexpr std::uint64_t renderUpdateFrame = 1;

using WakeupCallback = void (*)(void*);

// The entry points, with libmpv's own names and threading rules.
struct Api {
    Handle* (*create)();
    int (*initialize)(Handle*);
    void (*terminateDestroy)(Handle*);
    const char* (*errorString)(int);
    void (*free)(void*);
    int (*setOptionString)(Handle*, const char*, const char*);
    int (*commandAsync)(Handle*, std::uint64_t, const char**);
    int (*setPropertyAsync)(Handle*, std::uint64_t, const char*, int, void*);
    int (*getProperty)(Handle*, const char*, int, void*);
    char* (*getPropertyString)(Handle*, const char*);
    int (*observeProperty)(Handle*, std::uint64_t, const char*, int);
    Event* (*waitEvent)(Handle*, double);
    void (*setWakeupCallback)(Handle*, WakeupCallback, void*);
    int (*renderContextCreate)(RenderContext**, Handle*, RenderParam*);
    void (*renderContextSetUpdateCallback)(RenderContext*, WakeupCallback, void*);
    std::uint64_t (*renderContextUpdate)(RenderContext*);
    int (*renderContextRender)(RenderContext*, RenderParam*);
    void (*renderContextFree)(RenderContext*);
};

// Chooses the library the player loads ("mpv": libmpv.so.2); a later load()
// tries the new choice.
void setLibrary(const QString& name);

// Loads the library on the first call and resolves every entry point. Null when
// that fails: the failure is logged once ("video back-end registration failed")
// and error holds the reason. UI thread only.
const Api* load(QString* error = nullptr);

} // namespace lirenna::mpv
