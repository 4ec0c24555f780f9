// The console texts of the program beside its diagnostics, made by the build from
// base/console_texts.def.
#include "base/texts.h"

#define KAVO_TEXT(name, shift_jis) const char name[] = shift_jis;
#include "base/console_texts.inc"
#undef KAVO_TEXT
