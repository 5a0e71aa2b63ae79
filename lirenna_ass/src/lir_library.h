#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

struct lir_context;
struct lir_frame;

namespace lirenna {

// The library or one of its symbols could not be found (the argument error of a
// failed lookup); LirContext's guarded entry points turn it into a LirException.
class LirLookupError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The entry points of liblirenna_ass, resolved by name once and then reused.
struct LirApi {
    lir_context* (*create)(const char*, const char*, char*, int32_t);
    void (*destroy)(lir_context*);
    int32_t (*setDocument)(lir_context*, const char*, int32_t);
    void (*setSizes)(lir_context*, int32_t, int32_t, int32_t, int32_t);
    int32_t (*render)(lir_context*, int64_t, lir_frame*);
    const char* (*versions)();
    int32_t (*listFonts)(lir_context*, char**);
    int32_t (*familyCharset)(lir_context*, const char*, int32_t, int32_t, uint32_t**, int32_t*);
    int32_t (*queryFile)(const char*, char**);
    int32_t (*invalidateDir)(const char*, const char*);
    void (*setLogCallback)(void (*)(int32_t, const char*, void*), void*, int32_t);
    void (*free)(void*);
};

// Finds the native renderer library beside the program (lib/liblirenna_ass.so
// under the executable's folder) and loads it on first use. Safe to call from
// any thread. A loaded library sends libass's errors and warnings to the
// diagnostic log as warnings and its notes as information, under the category
// "libass"; its verbose and debug messages are dropped.
class LirLibrary {
public:
    // The path the library is (or will be) loaded from.
    static QString path();
    // Loads the library from another path from now on (tests, unusual layouts);
    // symbols already handed out stay valid.
    static void setPath(const QString& path);
    // The resolved entry points; throws LirLookupError when the library or a
    // symbol cannot be found.
    static const LirApi& api();
};

} // namespace lirenna
