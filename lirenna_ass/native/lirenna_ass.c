/* Renderer contexts: one libass library and renderer each, and the composition
 * of libass's image list into one premultiplied RGBA picture. */
#include "lirenna_ass.h"
#include "lir_internal.h"

#include <ass/ass.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Marks that no previous result can be reused, so the next render composes again. */
enum { LAST_NONE = -1 };

struct lir_context {
    ASS_Library* library;
    ASS_Renderer* renderer;
    ASS_Track* track;
    char* conf; /* absolute path of the fontconfig configuration */
    FcConfig* fonts; /* the configuration with its faces, built on the first font query */
    uint8_t* pixels; /* the composed picture, reused between renders */
    size_t capacity;
    /* Never negative; a zero size makes lir_render return LIR_EMPTY without calling libass. */
    int frameW;
    int frameH;
    int last; /* result of the previous render, LAST_NONE after any change of input */
};

/* Writes the message only when the caller gave a buffer; vsnprintf truncates it to errLen - 1
   bytes and always terminates it. */
static void fail(char* err, int32_t errLen, const char* format, ...)
{
    if (!err || errLen <= 0) {
        return;
    }
    va_list args;
    va_start(args, format);
    vsnprintf(err, (size_t)errLen, format, args);
    va_end(args);
}

/* Where libass's messages go: one callback for the whole library, read under
 * the lock while a message is delivered and replaced under it. */
static pthread_rwlock_t logLock = PTHREAD_RWLOCK_INITIALIZER;
static lir_log_callback logCallback = NULL;
static void* logData = NULL;
/* -1 whenever no callback is set, so every message is dropped. */
static int32_t logMaxLevel = -1;

/* Taking the write lock waits for any message being delivered, so once this returns the previous
   callback and its data are no longer in use. */
void lir_set_log_callback(lir_log_callback callback, void* data, int32_t maxLevel)
{
    pthread_rwlock_wrlock(&logLock);
    logCallback = callback;
    logData = data;
    logMaxLevel = callback ? maxLevel : -1;
    pthread_rwlock_unlock(&logLock);
}

/* libass reports through this, on the thread that called into it. */
static void forward_message(int level, const char* format, va_list args, void* unused)
{
    (void)unused;
    /* The read lock is held while the callback runs, so several threads can deliver at once, but
       the callback must not call lir_set_log_callback, which waits for this lock. */
    pthread_rwlock_rdlock(&logLock);
    if (logCallback && level <= logMaxLevel) {
        char line[1024];
        /* Messages longer than 1023 bytes are cut; a formatting error delivers nothing. */
        const int n = vsnprintf(line, sizeof line, format, args);
        if (n >= 0) {
            size_t len = strlen(line);
            /* Trailing line breaks are removed so that the callback gets the bare line. */
            while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) {
                line[--len] = '\0';
            }
            logCallback((int32_t)level, line, logData);
        }
    }
    pthread_rwlock_unlock(&logLock);
}

lir_context* lir_create(const char* conf, const char* second, char* err, int32_t errLen)
{
    (void)second;
    /* The buffer is cleared first, so on success the caller reads an empty message. */
    if (err && errLen > 0) {
        err[0] = '\0';
    }
    if (!conf || !*conf) {
        fail(err, errLen, "no font configuration given");
        return NULL;
    }
    /* libass falls back to the system configuration for a path it cannot use,
     * so the path is made absolute and checked here. */
    char* absolute = realpath(conf, NULL);
    if (!absolute) {
        fail(err, errLen, "font configuration not found: %s", conf);
        return NULL;
    }
    /* This parse only checks that the file can be read and is thrown away; libass loads the
       configuration itself from the absolute path. */
    FcConfig* check = lir_parse_config(absolute);
    if (!check) {
        fail(err, errLen, "font configuration could not be read: %s", absolute);
        free(absolute);
        return NULL;
    }
    FcConfigDestroy(check);

    /* calloc leaves every pointer NULL, so lir_destroy can release a context that was only partly
       built. */
    lir_context* ctx = calloc(1, sizeof *ctx);
    if (!ctx) {
        fail(err, errLen, "out of memory");
        free(absolute);
        return NULL;
    }
    ctx->conf = absolute;
    ctx->last = LAST_NONE;
    ctx->library = ass_library_init();
    if (!ctx->library) {
        fail(err, errLen, "libass could not be initialised");
        lir_destroy(ctx);
        return NULL;
    }
    /* Every context's library reports to forward_message, so all messages reach the one global
       callback. */
    ass_set_message_cb(ctx->library, forward_message, NULL);
    /* With 0, fonts embedded in a document are not extracted by libass. */
    ass_set_extract_fonts(ctx->library, 0);
    ctx->renderer = ass_renderer_init(ctx->library);
    if (!ctx->renderer) {
        fail(err, errLen, "the libass renderer could not be initialised");
        lir_destroy(ctx);
        return NULL;
    }
    /* The fontconfig provider gets the checked absolute path, with sans-serif as the fallback
       family; the final 1 lets it update its font cache. */
    ass_set_fonts(ctx->renderer, NULL, "sans-serif", ASS_FONTPROVIDER_FONTCONFIG, ctx->conf, 1);
    return ctx;
}

void lir_destroy(lir_context* ctx)
{
    if (!ctx) {
        return;
    }
    /* The track and the renderer are released before the library they were created from. */
    if (ctx->track) {
        ass_free_track(ctx->track);
    }
    if (ctx->renderer) {
        ass_renderer_done(ctx->renderer);
    }
    if (ctx->library) {
        ass_library_done(ctx->library);
    }
    if (ctx->fonts) {
        FcConfigDestroy(ctx->fonts);
    }
    free(ctx->pixels);
    free(ctx->conf);
    free(ctx);
}

/* The previous track is freed first, so when parsing fails the context has no document and
   lir_render returns LIR_EMPTY. */
int32_t lir_set_document(lir_context* ctx, const char* text, int32_t length)
{
    if (!ctx || !text || length < 0) {
        return -1;
    }
    if (ctx->track) {
        ass_free_track(ctx->track);
        ctx->track = NULL;
    }
    ctx->last = LAST_NONE;
    /* libass parses in place, so it gets a copy of its own. */
    char* copy = malloc((size_t)length + 1);
    if (!copy) {
        return -1;
    }
    memcpy(copy, text, (size_t)length);
    /* length does not count a NUL, so the copy gets one of its own. */
    copy[length] = '\0';
    ctx->track = ass_read_memory(ctx->library, copy, (size_t)length, NULL);
    free(copy);
    return ctx->track ? 0 : -1;
}

void lir_set_sizes(lir_context* ctx, int32_t frameW, int32_t frameH, int32_t storageW, int32_t storageH)
{
    if (!ctx) {
        return;
    }
    /* Negative sizes are stored as 0 and are passed that way to libass. */
    ctx->frameW = frameW > 0 ? frameW : 0;
    ctx->frameH = frameH > 0 ? frameH : 0;
    ass_set_frame_size(ctx->renderer, ctx->frameW, ctx->frameH);
    ass_set_storage_size(ctx->renderer, storageW > 0 ? storageW : 0, storageH > 0 ? storageH : 0);
    /* A new size invalidates the previous result even when libass would report no change. */
    ctx->last = LAST_NONE;
}

/* Draws n pixels of a coverage mask in one color over d. Branch-free 16-bit
 * arithmetic so that the compiler vectorises it: with k + keep = 255,
 * c * k + d * keep + 128 + ((...) >> 8) stays below 65536. */
static inline void blend_span(uint8_t* restrict d, const uint8_t* restrict mask, int n, uint16_t r, uint16_t g,
                              uint16_t b, uint16_t opacity)
{
    for (int x = 0; x < n; ++x) {
        /* k is mask times opacity divided by 255 and rounded: adding the value shifted right by 8,
           then shifting by 8 again, stands for the division. Mask 255 at opacity 255 gives 65153,
           then 65153 + 254 = 65407, and k = 255. */
        uint16_t k = (uint16_t)(mask[x] * opacity + 128);
        k = (uint16_t)((k + (k >> 8)) >> 8);
        const uint16_t keep = (uint16_t)(255 - k);
        uint16_t t0 = (uint16_t)(r * k + d[4 * x + 0] * keep + 128);
        uint16_t t1 = (uint16_t)(g * k + d[4 * x + 1] * keep + 128);
        uint16_t t2 = (uint16_t)(b * k + d[4 * x + 2] * keep + 128);
        /* The alpha channel gets the same blend with a color of 255, which keeps the picture
           premultiplied. */
        uint16_t t3 = (uint16_t)(255 * k + d[4 * x + 3] * keep + 128);
        d[4 * x + 0] = (uint8_t)((t0 + (t0 >> 8)) >> 8);
        d[4 * x + 1] = (uint8_t)((t1 + (t1 >> 8)) >> 8);
        d[4 * x + 2] = (uint8_t)((t2 + (t2 >> 8)) >> 8);
        d[4 * x + 3] = (uint8_t)((t3 + (t3 >> 8)) >> 8);
    }
}

/* Pixels per step of a row; steps whose mask is all zero are skipped, which
 * is most of a glyph mask. */
enum { SPAN = 32 };

/* Draws one libass image (a coverage mask in one color) over the picture. */
__attribute__((target_clones("avx2", "default"))) static void blend(uint8_t* restrict picture, size_t stride,
                                                                    const ASS_Image* im)
{
    /* libass packs the color as RGBA with transparency in the low byte, so 0 there is fully
       opaque. */
    const uint16_t r = (uint16_t)(im->color >> 24);
    const uint16_t g = (uint16_t)((im->color >> 16) & 0xFF);
    const uint16_t b = (uint16_t)((im->color >> 8) & 0xFF);
    const uint16_t opacity = (uint16_t)(255u - (im->color & 0xFF));
    const int w = im->w;
    for (int y = 0; y < im->h; ++y) {
        const uint8_t* restrict mask = im->bitmap + (size_t)y * (size_t)im->stride;
        uint8_t* restrict d = picture + (size_t)y * stride;
        int x = 0;
        /* Whole 32-pixel steps are tested as four 64-bit words; memcpy avoids unaligned loads from
           the mask. */
        for (; x + SPAN <= w; x += SPAN) {
            uint64_t words[SPAN / 8];
            memcpy(words, mask + x, sizeof words);
            if ((words[0] | words[1] | words[2] | words[3]) == 0) {
                continue;
            }
            blend_span(d + 4 * x, mask + x, SPAN, r, g, b, opacity);
        }
        /* The remaining 0 to 31 pixels of the row are drawn without the zero test. */
        blend_span(d + 4 * x, mask + x, w - x, r, g, b, opacity);
    }
}

static int visible(const ASS_Image* im)
{
    /* Empty images and fully transparent ones (low byte 0xFF) are left out of both the bounds and
       the drawing. */
    return im->w > 0 && im->h > 0 && (im->color & 0xFF) != 0xFF;
}

/* Composes the image list into the context's picture; LIR_EMPTY when nothing shows. */
static int32_t compose(lir_context* ctx, const ASS_Image* images, lir_frame* out)
{
    /* The picture covers only the union of the visible images: an image at (10, 20) sized 5 by 3
       and one at (12, 18) sized 4 by 4 give x from 10 to 16 and y from 18 to 23, so w is 6, h is 5
       and stride is 24. */
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (const ASS_Image* im = images; im; im = im->next) {
        if (!visible(im)) {
            continue;
        }
        x0 = im->dst_x < x0 ? im->dst_x : x0;
        y0 = im->dst_y < y0 ? im->dst_y : y0;
        x1 = im->dst_x + im->w > x1 ? im->dst_x + im->w : x1;
        y1 = im->dst_y + im->h > y1 ? im->dst_y + im->h : y1;
    }
    if (x0 >= x1 || y0 >= y1) {
        return LIR_EMPTY;
    }
    const size_t w = (size_t)(x1 - x0);
    const size_t h = (size_t)(y1 - y0);
    const size_t stride = 4 * w;
    const size_t size = stride * h;
    /* The buffer only grows and is kept between renders; when it cannot grow, the old buffer stays
       valid. */
    if (size > ctx->capacity) {
        uint8_t* grown = realloc(ctx->pixels, size);
        if (!grown) {
            return LIR_FAILED;
        }
        ctx->pixels = grown;
        ctx->capacity = size;
    }
    /* Only the bytes of this picture are cleared, since the rest of the buffer is not read. */
    memset(ctx->pixels, 0, size);
    for (const ASS_Image* im = images; im; im = im->next) {
        if (visible(im)) {
            /* Each image starts at its offset from the top left corner of the box. */
            blend(ctx->pixels + (size_t)(im->dst_y - y0) * stride + 4 * (size_t)(im->dst_x - x0), stride, im);
        }
    }
    /* x and y are frame coordinates of the picture's top left corner. */
    out->x = x0;
    out->y = y0;
    out->w = (int32_t)w;
    out->h = (int32_t)h;
    out->stride = (int32_t)stride;
    /* The pixels belong to the context and stay valid until the next render that composes or
       lir_destroy. */
    out->pixels = ctx->pixels;
    return LIR_CHANGED;
}

int32_t lir_render(lir_context* ctx, int64_t timeMs, lir_frame* out)
{
    if (!ctx || !out) {
        return LIR_FAILED;
    }
    /* Without a document or a frame size nothing is drawn, and EMPTY is remembered as the last
       result. */
    if (!ctx->track || ctx->frameW <= 0 || ctx->frameH <= 0) {
        ctx->last = LIR_EMPTY;
        return LIR_EMPTY;
    }
    /* Starts as a content change, so the result is composed in case libass leaves the value unset. */
    int change = 2;
    const ASS_Image* images = ass_render_frame(ctx->renderer, ctx->track, (long long)timeMs, &change);
    /* When libass reports no change and the previous result is known, out is not written:
       LIR_UNCHANGED tells the caller to keep the picture it already has, and an empty frame stays
       empty. */
    if (change == 0 && ctx->last != LAST_NONE) {
        return ctx->last == LIR_CHANGED ? LIR_UNCHANGED : LIR_EMPTY;
    }
    const int32_t rc = images ? compose(ctx, images, out) : LIR_EMPTY;
    /* A failed composition is not remembered, so the next render with no change composes again
       instead of reporting a picture that was never made. */
    ctx->last = rc == LIR_FAILED ? LAST_NONE : rc;
    return rc;
}

/* The faces come from a configuration of the context's own, built on the first query and kept; it
   is separate from the renderer's fonts. When building fails, nothing is kept and the next call
   tries again. */
int32_t lir_list_fonts(lir_context* ctx, char** out)
{
    if (!ctx || !out) {
        return -1;
    }
    *out = NULL;
    if (!ctx->fonts) {
        ctx->fonts = lir_build_config(ctx->conf);
        if (!ctx->fonts) {
            return -1;
        }
    }
    *out = lir_faces_json(FcConfigGetFonts(ctx->fonts, FcSetSystem));
    /* out is malloc'd JSON, released with lir_free. */
    return *out ? 0 : -1;
}

int32_t lir_family_charset(lir_context* ctx, const char* family, int32_t a, int32_t b, uint32_t** ranges,
                           int32_t* count)
{
    (void)a;
    (void)b;
    if (!ctx || !ranges || !count) {
        return -1;
    }
    *ranges = NULL;
    *count = 0;
    /* Shares the configuration built by lir_list_fonts, or builds it first. */
    if (!ctx->fonts) {
        ctx->fonts = lir_build_config(ctx->conf);
        if (!ctx->fonts) {
            return -1;
        }
    }
    return lir_charset_of_set(FcConfigGetFonts(ctx->fonts, FcSetSystem), family, ranges, count);
}

static char versions[256];
static pthread_once_t versionsOnce = PTHREAD_ONCE_INIT;

/* fontconfig encodes its version as major times 10000 plus minor times 100 plus revision, which
   the decimal splits below undo. When FreeType cannot start, its version reads 0.0.0. */
static void describe_versions(void)
{
    const int ass = ass_library_version();
    const int fc = FcGetVersion();
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library ft = NULL;
    if (FT_Init_FreeType(&ft) == 0) {
        FT_Library_Version(ft, &major, &minor, &patch);
        FT_Done_FreeType(ft);
    }
    snprintf(versions, sizeof versions, "lirenna_ass 1.0; libass %x.%x.%x; fontconfig %d.%d.%d; FreeType %d.%d.%d",
             (ass >> 28) & 0xF, (ass >> 20) & 0xFF, (ass >> 12) & 0xFF, fc / 10000, fc / 100 % 100, fc % 100, major,
             minor, patch);
}

/* pthread_once fills the text exactly once even with concurrent callers; the static buffer is
   returned and must not be freed. */
const char* lir_versions(void)
{
    pthread_once(&versionsOnce, describe_versions);
    return versions;
}
