/* Lirenna's native subtitle renderer: a small C interface over libass, fontconfig
 * and FreeType. Every function is prefixed lir_; nothing else is exported.
 *
 * Threads: a context is used by one thread at a time; different contexts may be
 * used on different threads at once, and the context-free functions
 * (lir_versions, lir_query_file, lir_invalidate_dir, lir_set_log_callback) may
 * be called from any thread at any time.
 *
 * Ownership: texts and arrays handed out through an out parameter belong to the
 * caller, who returns them with lir_free. Pixels referenced by a lir_frame belong
 * to the context and stay valid until the next lir_render, lir_set_document,
 * lir_set_sizes or lir_destroy on it. */
#ifndef LIRENNA_ASS_H
#define LIRENNA_ASS_H

#include <stdint.h>

#define LIR_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct lir_context lir_context;

/* The picture of lir_render: premultiplied RGBA (bytes R, G, B, A), rows top to
 * bottom, stride always 4 * w. Filled by the library; the caller allocates the
 * structure once (zeroed) and passes it to every render. 32 bytes. */
typedef struct lir_frame {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
    int32_t stride;
    int32_t reserved;
    uint8_t* pixels;
} lir_frame;

enum { LIR_UNCHANGED = 0, LIR_CHANGED = 1, LIR_EMPTY = 2, LIR_FAILED = -1 };

/* Creates a renderer over the fontconfig configuration file conf (made absolute
 * here). second is reserved and may be NULL. On failure returns NULL and writes
 * a NUL-terminated message of at most errLen bytes into err. */
LIR_API lir_context* lir_create(const char* conf, const char* second, char* err, int32_t errLen);

/* Releases the context and everything it owns. NULL is ignored. */
LIR_API void lir_destroy(lir_context* ctx);

/* Replaces the script with a copy of text (length bytes, UTF-8). 0 on success;
 * on failure the previous script is dropped and nothing is rendered. */
LIR_API int32_t lir_set_document(lir_context* ctx, const char* text, int32_t length);

/* Frame size (device pixels of the picture) and storage size (video or PlayRes). */
LIR_API void lir_set_sizes(lir_context* ctx, int32_t frameW, int32_t frameH, int32_t storageW, int32_t storageH);

/* Renders the script at timeMs. LIR_UNCHANGED: the picture equals the previous
 * one and out is not touched; LIR_CHANGED: out describes the new picture;
 * LIR_EMPTY: nothing is visible; negative: failure. */
LIR_API int32_t lir_render(lir_context* ctx, int64_t timeMs, lir_frame* out);

/* A static description of the versions of this library and its components. */
LIR_API const char* lir_versions(void);

/* Every face of the context's configuration as a JSON array of objects with the
 * keys family, style, file, index, weight, slant, cov. *out is the caller's
 * (lir_free). Negative on failure. */
LIR_API int32_t lir_list_fonts(lir_context* ctx, char** out);

/* What the configuration can draw: *count inclusive ranges as 2 * *count code
 * points (first, last), ascending and merged. An empty family means every face;
 * otherwise only the faces of that family (case-insensitive). a and b are
 * reserved. *ranges is the caller's (lir_free). 0 on success. */
LIR_API int32_t lir_family_charset(lir_context* ctx, const char* family, int32_t a, int32_t b, uint32_t** ranges,
                                   int32_t* count);

/* The faces of the font file at path, as the JSON of lir_list_fonts. Negative
 * when the file has no usable face. *out is the caller's (lir_free). */
LIR_API int32_t lir_query_file(const char* path, char** out);

/* Drops the cached scan of dir under the configuration conf, so that the next
 * context sees its current files. 0 on success. */
LIR_API int32_t lir_invalidate_dir(const char* conf, const char* dir);

/* Receives one message of libass (its warnings and notes, as it reports them
 * while a context is created, reads a script or renders). level is libass's:
 * 0 fatal, 1 error, 2 warning, 4 information, 6 verbose, 7 debug. message is
 * one line without its newline, owned by the library and valid only during the
 * call. data is the pointer given to lir_set_log_callback. */
typedef void (*lir_log_callback)(int32_t level, const char* message, void* data);

/* Sends the messages of every context, present and future, to callback; NULL
 * (the default) drops them. Messages above maxLevel are dropped before they are
 * formatted. Long messages are cut at 1023 bytes.
 *
 * Threads: the callback runs on the thread that is calling into a context at the
 * time, so it may run on several threads at once; it must not call into the
 * library. This function may be called from any thread; when it returns, no call
 * of the previous callback is still running.
 *
 * Ownership: data stays the caller's; the library only hands it back. Once this
 * function has replaced the callback, the old data may be released. */
LIR_API void lir_set_log_callback(lir_log_callback callback, void* data, int32_t maxLevel);

/* Releases a text or array returned by the library. NULL is ignored. */
LIR_API void lir_free(void* p);

#ifdef __cplusplus
}
#endif

#endif
