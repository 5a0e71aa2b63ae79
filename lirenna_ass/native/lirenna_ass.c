/* The native renderer library. Its exported interface is declared in lirenna_ass.h. */
#include "lirenna_ass.h"
typedef int lir_unused_t;
