/* Font queries: the faces of a configuration or of one file, what they can
 * draw, and cache invalidation. Everything here works on fontconfig objects
 * owned by the caller, so different contexts never share mutable state. */
#include "lir_internal.h"
#include "lirenna_ass.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

/* Script coverage bits of the font lists. */
enum { COV_TURKISH = 1, COV_CYRILLIC = 2, COV_GREEK = 4, COV_ARABIC = 8, COV_JAPANESE = 16, COV_CHINESE = 32 };

/* Inclusive ranges a face must hold completely to cover a script. */
typedef struct span {
    /* Both ends are included, so a single code point is written with first equal to last. */
    FcChar32 first;
    FcChar32 last;
} span;

/* Ranges are listed in ascending order, and single letters are spans of one. */
static const span turkish[] = {{0x00C7, 0x00C7}, {0x00D6, 0x00D6}, {0x00DC, 0x00DC}, {0x00E7, 0x00E7}, {0x00F6, 0x00F6},
                               {0x00FC, 0x00FC}, {0x011E, 0x011F}, {0x0130, 0x0131}, {0x015E, 0x015F}};
static const span cyrillic[] = {{0x0401, 0x0401}, {0x0410, 0x044F}, {0x0451, 0x0451}};
static const span greek[] = {{0x0391, 0x03A1}, {0x03A3, 0x03A9}, {0x03B1, 0x03C9}};
static const span arabic[] = {{0x0621, 0x063A}, {0x0641, 0x064A}};
static const span japanese[] = {{0x3041, 0x3093}, {0x30A1, 0x30F6}};

/* Common Han ideographs of Chinese text, simplified forms included. */
static const FcChar32 chinese[] = {0x7684, 0x4E00, 0x662F, 0x4E0D, 0x4E86, 0x4EBA, 0x6211, 0x5728, 0x6709, 0x4ED6,
                                   0x8FD9, 0x4E2D, 0x5927, 0x6765, 0x4E0A, 0x56FD, 0x4E2A, 0x5230, 0x8BF4, 0x4EEC,
                                   0x4E3A, 0x5B50, 0x548C, 0x4F60, 0x5730, 0x51FA, 0x9053, 0x4E5F, 0x65F6, 0x5E74};

/* Returns 1 only if every code point of every span is in cs, stopping at the first one missing;
   with n of 0 it returns 1. */
static int has_spans(const FcCharSet* cs, const span* spans, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        for (FcChar32 c = spans[i].first; c <= spans[i].last; ++c) {
            if (!FcCharSetHasChar(cs, c)) {
                return 0;
            }
        }
    }
    return 1;
}

/* Each script adds its own bit, so a face holding the Turkish and Cyrillic spans gets 3. */
static int coverage(const FcCharSet* cs)
{
    int cov = 0;
    if (has_spans(cs, turkish, sizeof turkish / sizeof *turkish)) {
        cov |= COV_TURKISH;
    }
    if (has_spans(cs, cyrillic, sizeof cyrillic / sizeof *cyrillic)) {
        cov |= COV_CYRILLIC;
    }
    if (has_spans(cs, greek, sizeof greek / sizeof *greek)) {
        cov |= COV_GREEK;
    }
    if (has_spans(cs, arabic, sizeof arabic / sizeof *arabic)) {
        cov |= COV_ARABIC;
    }
    if (has_spans(cs, japanese, sizeof japanese / sizeof *japanese)) {
        cov |= COV_JAPANESE;
    }
    /* The Han test is per character: all 30 listed ideographs must be present, and the loop ends
       at the first one missing. */
    int han = 1;
    for (size_t i = 0; i < sizeof chinese / sizeof *chinese && han; ++i) {
        han = FcCharSetHasChar(cs, chinese[i]);
    }
    if (han) {
        cov |= COV_CHINESE;
    }
    return cov;
}

/* The English family name when the face names one, else its first. */
static const char* family_of(FcPattern* p)
{
    /* The i-th language of FC_FAMILYLANG pairs with the i-th FC_FAMILY entry. The string returned
       belongs to the pattern and lives only as long as it does; NULL means the face has no family,
       and lir_faces_json then skips it. */
    FcChar8* lang = NULL;
    for (int i = 0; FcPatternGetString(p, FC_FAMILYLANG, i, &lang) == FcResultMatch; ++i) {
        FcChar8* name = NULL;
        if (strcmp((const char*)lang, "en") == 0 && FcPatternGetString(p, FC_FAMILY, i, &name) == FcResultMatch) {
            return (const char*)name;
        }
    }
    FcChar8* name = NULL;
    return FcPatternGetString(p, FC_FAMILY, 0, &name) == FcResultMatch ? (const char*)name : NULL;
}

static const char* style_of(FcPattern* p)
{
    FcChar8* lang = NULL;
    for (int i = 0; FcPatternGetString(p, FC_STYLELANG, i, &lang) == FcResultMatch; ++i) {
        FcChar8* name = NULL;
        if (strcmp((const char*)lang, "en") == 0 && FcPatternGetString(p, FC_STYLE, i, &name) == FcResultMatch) {
            return (const char*)name;
        }
    }
    FcChar8* name = NULL;
    /* An empty string rather than NULL, so the JSON always gets a style string. */
    return FcPatternGetString(p, FC_STYLE, 0, &name) == FcResultMatch ? (const char*)name : "";
}

/* The first value of object, or fallback when the pattern does not hold it. */
static int int_of(FcPattern* p, const char* object, int fallback)
{
    int v = 0;
    return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : fallback;
}

/* Builds a JSON array with one object per face carrying family, style, file, index, weight, slant
   and coverage bits. A NULL set gives "[]". The result is malloc'd and is released with lir_free. */
char* lir_faces_json(FcFontSet* set)
{
    /* ok starts at 1; any failed allocation in the appends drops it to 0. */
    lir_text t = {NULL, 0, 0, 1};
    lir_text_append(&t, "[", 1);
    int first = 1;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        FcChar8* file = NULL;
        const char* family = family_of(p);
        /* Faces without a family or a file are left out of the list. */
        if (!family || FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) {
            continue;
        }
        FcCharSet* cs = NULL;
        /* A face without a character set reports no coverage rather than being dropped. */
        const int cov = FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) == FcResultMatch ? coverage(cs) : 0;
        /* first keeps the comma out before the first face written, even when earlier faces were
           skipped. */
        if (!first) {
            lir_text_append(&t, ",", 1);
        }
        first = 0;
        lir_text_append_cstr(&t, "{\"family\":");
        lir_text_append_json_string(&t, family);
        lir_text_append_cstr(&t, ",\"style\":");
        lir_text_append_json_string(&t, style_of(p));
        lir_text_append_cstr(&t, ",\"file\":");
        lir_text_append_json_string(&t, (const char*)file);
        lir_text_append_cstr(&t, ",\"index\":");
        lir_text_append_int(&t, int_of(p, FC_INDEX, 0));
        lir_text_append_cstr(&t, ",\"weight\":");
        lir_text_append_int(&t, int_of(p, FC_WEIGHT, FC_WEIGHT_REGULAR));
        lir_text_append_cstr(&t, ",\"slant\":");
        lir_text_append_int(&t, int_of(p, FC_SLANT, FC_SLANT_ROMAN));
        lir_text_append_cstr(&t, ",\"cov\":");
        lir_text_append_int(&t, cov);
        lir_text_append(&t, "}", 1);
    }
    lir_text_append(&t, "]", 1);
    /* One failed allocation anywhere makes the whole list fail, so no truncated JSON is returned. */
    if (!t.ok) {
        free(t.data);
        return NULL;
    }
    return t.data;
}

/* The fonts are not scanned here, which keeps a check of the file cheap; the config belongs to the
   caller. */
FcConfig* lir_parse_config(const char* conf)
{
    FcConfig* cfg = FcConfigCreate();
    /* The configuration is destroyed on failure, so NULL is the only result the caller has to
       handle. */
    if (cfg && !FcConfigParseAndLoad(cfg, (const FcChar8*)conf, FcTrue)) {
        FcConfigDestroy(cfg);
        cfg = NULL;
    }
    return cfg;
}

FcConfig* lir_build_config(const char* conf)
{
    FcConfig* cfg = lir_parse_config(conf);
    /* Scanning the fonts is the expensive step, done only for the configurations that need their
       faces. */
    if (cfg && !FcConfigBuildFonts(cfg)) {
        FcConfigDestroy(cfg);
        cfg = NULL;
    }
    return cfg;
}

/* Appends the code points of cs to a growing array of merged inclusive ranges. */
static int charset_ranges(const FcCharSet* cs, uint32_t** out, int32_t* count)
{
    /* r holds pairs of first and last code point, with room for 64 ranges to start with. */
    size_t n = 0;
    size_t cap = 64;
    uint32_t* r = malloc(cap * 2 * sizeof *r);
    if (!r) {
        return -1;
    }
    FcChar32 map[FC_CHARSET_MAP_SIZE];
    FcChar32 next = 0;
    /* Pages come in ascending order, so each new code point is either next to the last range and
       extends it, or starts a new range. */
    for (FcChar32 base = FcCharSetFirstPage(cs, map, &next); base != FC_CHARSET_DONE;
         base = FcCharSetNextPage(cs, map, &next)) {
        for (int word = 0; word < FC_CHARSET_MAP_SIZE; ++word) {
            /* Each word covers 32 code points of the page; clearing the lowest set bit walks its
               members in order. For example 0x41, 0x42, 0x43 and 0x45 give the ranges 0x41 to 0x43
               and 0x45 to 0x45, count 2. */
            FcChar32 bits = map[word];
            while (bits) {
                const int bit = __builtin_ctz(bits);
                bits &= bits - 1;
                const uint32_t cp = base + (FcChar32)word * 32 + (FcChar32)bit;
                if (n > 0 && r[2 * n - 1] + 1 == cp) {
                    r[2 * n - 1] = cp;
                    continue;
                }
                /* The array doubles when it is full; on failure it is freed and out and count stay
                   untouched. */
                if (n == cap) {
                    cap *= 2;
                    uint32_t* grown = realloc(r, cap * 2 * sizeof *r);
                    if (!grown) {
                        free(r);
                        return -1;
                    }
                    r = grown;
                }
                r[2 * n] = cp;
                r[2 * n + 1] = cp;
                ++n;
            }
        }
    }
    *out = r;
    *count = (int32_t)n;
    return 0;
}

/* A face matches when any of its family names equals family, ignoring case; a NULL or empty family
   takes every face. The merged set is destroyed here, and the ranges returned are a separate
   malloc'd copy. */
int32_t lir_charset_of_set(FcFontSet* set, const char* family, uint32_t** ranges, int32_t* count)
{
    FcCharSet* all = FcCharSetCreate();
    if (!all) {
        return -1;
    }
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        if (family && *family) {
            int match = 0;
            FcChar8* name = NULL;
            for (int k = 0; !match && FcPatternGetString(p, FC_FAMILY, k, &name) == FcResultMatch; ++k) {
                match = strcasecmp((const char*)name, family) == 0;
            }
            if (!match) {
                continue;
            }
        }
        FcCharSet* cs = NULL;
        if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) == FcResultMatch) {
            /* Code points shared by several faces are merged once, so the ranges never overlap. */
            FcCharSetMerge(all, cs, NULL);
        }
    }
    const int32_t rc = charset_ranges(all, ranges, count);
    FcCharSetDestroy(all);
    return rc;
}

/* Returns the number of faces in the file with their JSON list in out, or -1 when the file holds
   no faces or the list could not be built. */
int32_t lir_query_file(const char* path, char** out)
{
    if (!path || !out) {
        return -1;
    }
    *out = NULL;
    FcFontSet* set = FcFontSetCreate();
    if (!set) {
        return -1;
    }
    int faces = 0;
    /* An id of all ones asks fontconfig for every face in the file. */
    FcFreeTypeQueryAll((const FcChar8*)path, (unsigned int)-1, NULL, &faces, set);
    int32_t rc = -1;
    if (set->nfont > 0) {
        *out = lir_faces_json(set);
        rc = *out ? set->nfont : -1;
    }
    FcFontSetDestroy(set);
    return rc;
}

/* The configuration is parsed only to locate its caches; the cache files of dir are removed so
   that the next scan reads the folder again. */
int32_t lir_invalidate_dir(const char* conf, const char* dir)
{
    if (!conf || !dir) {
        return -1;
    }
    FcConfig* cfg = lir_parse_config(conf);
    if (!cfg) {
        return -1;
    }
    const FcBool done = FcDirCacheUnlink((const FcChar8*)dir, cfg);
    FcConfigDestroy(cfg);
    return done ? 0 : -1;
}

/* Releases the malloc'd results of this library, such as the JSON lists and the range arrays. */
void lir_free(void* p)
{
    free(p);
}
