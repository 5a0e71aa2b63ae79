/* Internal helpers shared by the library's source files; never exported. */
#ifndef LIR_INTERNAL_H
#define LIR_INTERNAL_H

#include <fontconfig/fontconfig.h>
#include <stddef.h>
#include <stdint.h>

/* A growing text buffer; ok drops to 0 when an allocation failed. */
typedef struct lir_text {
    char* data;
    size_t len;
    size_t cap;
    int ok;
} lir_text;

void lir_text_append(lir_text* t, const char* s, size_t n);
void lir_text_append_cstr(lir_text* t, const char* s);
void lir_text_append_int(lir_text* t, long long v);
/* Appends s as a JSON string literal, quotes included. */
void lir_text_append_json_string(lir_text* t, const char* s);

/* A configuration parsed from file (without scanning fonts); NULL when it cannot be read. */
FcConfig* lir_parse_config(const char* conf);

/* The faces of set as the library's JSON font list (malloc'd, NUL-terminated), or NULL. */
char* lir_faces_json(FcFontSet* set);

/* The configuration conf with its fonts scanned; NULL on failure. */
FcConfig* lir_build_config(const char* conf);

/* The code points of the faces of set (only those of family unless it is empty)
 * as merged inclusive ranges (malloc'd). 0 on success. */
int32_t lir_charset_of_set(FcFontSet* set, const char* family, uint32_t** ranges, int32_t* count);

#endif
