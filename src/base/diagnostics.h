// Diagnostics: the one reporter of every problem, its colours, and the error count that
// becomes the exit status.
#ifndef KAVO_BASE_DIAGNOSTICS_H_
#define KAVO_BASE_DIAGNOSTICS_H_

#include <cstdint>

#include "base/output_charset.h"

// The codes of the diagnostics, each with its number and its message in base/messages.def,
// which tells what each means (a warning: DIAG_OVERWRITE and DIAG_NOT_COPIED).
enum DiagCode {
#define KAVO_CODE(name, number) name = number,
#include "base/messages_names.inc"
#undef KAVO_CODE
};

// Colour indices of set_color.
enum ColorIndex {
  COLOR_BLACK = 0,
  COLOR_BLUE = 1,
  COLOR_RED = 2,
  COLOR_MAGENTA = 3,
  COLOR_GREEN = 4,
  COLOR_CYAN = 5,
  COLOR_YELLOW = 6,
  COLOR_NORMAL = 7,
};

// Errors reported in this run; warnings are not counted. Stops at its maximum.
extern std::int16_t error_count;
// Whether set_color writes its escapes; true until choose_colors decides.
extern bool colors_enabled;

// Settles the colours once, from the values of KAVO_COLOR and NO_COLOR (null when unset) and
// whether standard error is a terminal. KAVO_COLOR always or never (any case) decides alone;
// auto, unset or empty gives colours on a terminal only, and none where NO_COLOR is set and
// not empty. Any other value is told on standard error and taken as auto.
void choose_colors(const char* kavo_color, const char* no_color, bool error_is_terminal);

// Prints the message of code about name (shown without its control characters) in colour
// and counts errors; returns error_count.
int report(const char* name, int code);
// Writes the escape sequence of colour index 0 to 7 to standard error; others write nothing.
void set_color(int index);
// The message format of code in both languages ("%s" takes the name), or null for an unknown
// code.
const OwnText* diagnostic_text(int code);
// The status the process ends with: error_count, at most 255.
int exit_status();

#endif  // KAVO_BASE_DIAGNOSTICS_H_
