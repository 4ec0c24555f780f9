// The console texts of the program beside its diagnostics, made by the build from
// base/console_texts.def.
#include "base/texts.h"

#define KAVO_TEXT(name, japanese, english, japanese_utf8) \
  const OwnText name = {japanese, english, japanese_utf8};
#include "base/console_texts.inc"
#undef KAVO_TEXT
