/* Text building for the JSON font lists. */
#include "lir_internal.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Makes room for extra bytes plus the closing NUL, doubling from 256: with len 250, extra 10 and
   cap 256, 261 bytes are needed and cap grows to 512. Once an allocation fails, ok stays 0 and
   every later append does nothing. */
static int reserve(lir_text* t, size_t extra)
{
    if (!t->ok) {
        return 0;
    }
    if (t->len + extra + 1 <= t->cap) {
        return 1;
    }
    size_t cap = t->cap ? t->cap : 256;
    while (cap < t->len + extra + 1) {
        cap *= 2;
    }
    char* data = realloc(t->data, cap);
    if (!data) {
        t->ok = 0;
        return 0;
    }
    t->data = data;
    t->cap = cap;
    return 1;
}

void lir_text_append(lir_text* t, const char* s, size_t n)
{
    if (!reserve(t, n)) {
        return;
    }
    memcpy(t->data + t->len, s, n);
    t->len += n;
    /* The NUL after the data keeps t->data a C string after each successful append. */
    t->data[t->len] = '\0';
}

void lir_text_append_cstr(lir_text* t, const char* s)
{
    lir_text_append(t, s, strlen(s));
}

void lir_text_append_int(lir_text* t, long long v)
{
    char digits[32];
    /* Any long long fits in the 32-byte buffer, so n is the full length. */
    int n = snprintf(digits, sizeof digits, "%lld", v);
    lir_text_append(t, digits, (size_t)n);
}

void lir_text_append_json_string(lir_text* t, const char* s)
{
    static const char hex[] = "0123456789abcdef";
    lir_text_append(t, "\"", 1);
    /* run marks the start of the bytes still to be copied as they are; each escape first flushes
       them in one append. Bytes from 0x80 up pass through, so UTF-8 text is kept unchanged. */
    const char* run = s;
    for (const char* p = s; *p; ++p) {
        const unsigned char c = (unsigned char)*p;
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        lir_text_append(t, run, (size_t)(p - run));
        run = p + 1;
        switch (c) {
        case '"':
            lir_text_append(t, "\\\"", 2);
            break;
        case '\\':
            lir_text_append(t, "\\\\", 2);
            break;
        case '\n':
            lir_text_append(t, "\\n", 2);
            break;
        case '\t':
            lir_text_append(t, "\\t", 2);
            break;
        case '\r':
            lir_text_append(t, "\\r", 2);
            break;
        default: {
            const char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            lir_text_append(t, esc, sizeof esc);
        }
        }
    }
    /* The tail after the last escape, up to the terminating NUL. */
    lir_text_append_cstr(t, run);
    lir_text_append(t, "\"", 1);
}
