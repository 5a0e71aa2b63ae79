/* Lirenna's native subtitle renderer: a small C interface over libass.
 * Every function is prefixed lir_; nothing else is exported. */
#ifndef LIRENNA_ASS_H
#define LIRENNA_ASS_H

#define LIR_API __attribute__((visibility("default")))

#endif
