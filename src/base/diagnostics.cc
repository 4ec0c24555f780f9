// The reporter of every problem, its colours and the error count that becomes the exit
// status. The messages are the Shift-JIS (code page 932) bytes that the program writes; their
// wording lives in base/messages.def.
#include "base/diagnostics.h"

#include <cstring>
#include <limits>

#include "base/output_charset.h"
#include "base/texts.h"
#include "host/host.h"
#include "util/ascii.h"

std::int16_t error_count = 0;
bool colors_enabled = true;

namespace {

struct DiagnosticText {
  int code;
  OwnText format;
};

// Message formats, made by the build from base/messages.def.
const DiagnosticText diagnostic_texts[] = {
#define KAVO_TEXT(code, japanese, english, japanese_utf8) \
  {code, {japanese, english, japanese_utf8}},
#include "base/messages.inc"
#undef KAVO_TEXT
};

// Colour escapes of set_color, by index.
const char* const color_sequences[] = {
    "\x1b[30m",  // black
    "\x1b[34m",  // blue
    "\x1b[31m",  // red
    "\x1b[35m",  // magenta
    "\x1b[32m",  // green
    "\x1b[36m",  // cyan
    "\x1b[33m",  // yellow
    "\x1b[m",    // back to the normal attribute
};

// Prints a message about name without taking memory (a report may tell that none is left):
// in one piece where the shown name fits a buffer of its own, else in pieces around it.
void print_message(const char* format, const char* name) {
  constexpr std::size_t kShownSize = 2 * kNameSize;  // a found path beyond its buffer fits
  char shown[kShownSize];
  if (shown_name_into(name, shown, sizeof shown)) {
    host_console_printf(HOST_STDOUT, format, shown);
    return;
  }
  // Every message takes the name once, as "%s".
  const char* name_at = std::strstr(format, "%s");
  if (name_at == nullptr) {
    host_console_write(HOST_STDOUT, format, std::strlen(format));
    return;
  }
  host_console_write(HOST_STDOUT, format, static_cast<std::size_t>(name_at - format));
  write_shown_name(HOST_STDOUT, name);
  host_console_write(HOST_STDOUT, name_at + 2, std::strlen(name_at + 2));
}

bool is_warning(int code) {
  return code == DIAG_OVERWRITE || code == DIAG_NOT_COPIED;
}

// The values of KAVO_COLOR, in any case.
constexpr char kColorAlways[] = "always";
constexpr char kColorNever[] = "never";
constexpr char kColorAuto[] = "auto";

bool is_set(const char* value) {
  return value != nullptr && *value != '\0';
}

}  // namespace

void choose_colors(const char* kavo_color, const char* no_color, bool error_is_terminal) {
  // As ls, grep and ripgrep do: escapes where they are seen, and the program's own setting
  // before NO_COLOR, which only turns off the colours of a terminal.
  if (is_set(kavo_color)) {
    if (ascii_compare_folded(kavo_color, kColorAlways) == 0) {
      colors_enabled = true;
      return;
    }
    if (ascii_compare_folded(kavo_color, kColorNever) == 0) {
      colors_enabled = false;
      return;
    }
    if (ascii_compare_folded(kavo_color, kColorAuto) != 0) {
      host_console_printf(HOST_STDERR, own_text(unknown_color_format),
                          shown_name(kavo_color).c_str());
    }
  }
  colors_enabled = error_is_terminal && !is_set(no_color);
}

int report(const char* name, int code) {
  // A warning is counted and taken back at once; at the maximum nothing is counted.
  bool counted = error_count < std::numeric_limits<std::int16_t>::max();
  if (counted) ++error_count;
  set_color(COLOR_RED);
  const OwnText* format = diagnostic_text(code);
  if (is_warning(code)) {
    if (counted) --error_count;
    set_color(COLOR_YELLOW);
  }
  if (format != nullptr) print_message(own_text(*format), name);
  set_color(COLOR_NORMAL);
  return error_count;
}

void set_color(int index) {
  if (!colors_enabled || index < COLOR_BLACK || index > COLOR_NORMAL) return;
  const char* sequence = color_sequences[index];
  host_console_write(HOST_STDERR, sequence, std::strlen(sequence));
}

const OwnText* diagnostic_text(int code) {
  for (const DiagnosticText& text : diagnostic_texts) {
    if (text.code == code) return &text.format;
  }
  return nullptr;
}

int exit_status() {
  constexpr int kLargestStatus = 255;
  return error_count < kLargestStatus ? error_count : kLargestStatus;
}
