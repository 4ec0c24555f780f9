// The console texts of the program beside its diagnostics, in Japanese (the Shift-JIS bytes
// that it writes) and English. Their wording lives in base/console_texts.def; the build makes
// the bytes and the list of names below from it. own_text picks the form to write.
#ifndef KAVO_BASE_TEXTS_H_
#define KAVO_BASE_TEXTS_H_

#include "base/output_charset.h"

// One constant for each text of base/console_texts.def, by its name there; the table tells
// where each is written and what its format takes.
#define KAVO_NAME(name) extern const OwnText name;
#include "base/console_texts_names.inc"
#undef KAVO_NAME

#endif  // KAVO_BASE_TEXTS_H_
