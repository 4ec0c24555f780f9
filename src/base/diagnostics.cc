// The reporter of every problem, its colours and the error count that becomes the exit
// status. The messages are the Shift-JIS (code page 932) bytes that the program writes.
#include "base/diagnostics.h"

#include <cstring>
#include <limits>

#include "base/output_charset.h"
#include "host/host.h"

std::int16_t error_count = 0;

namespace {

struct DiagnosticText {
  int code;
  const char* format;
};

// Message formats; each line shows the text that its bytes encode.
const DiagnosticText diagnostic_texts[] = {
    // [%s]ファイルが見つかりません！\n
    {DIAG_NOT_FOUND,
     "[%s]\x83t\x83@\x83"
     "C\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81I\n"},
    // [%s]ファイルが短いですねえ。まあいいか、続行！\n
    {DIAG_SHORT_FILE,
     "[%s]\x83t\x83@\x83"
     "C\x83\x8b\x82\xaa\x92Z\x82\xa2\x82\xc5\x82\xb7\x82\xcb\x82\xa6\x81"
     "B\x82\xdc\x82\xa0\x82\xa2\x82\xa2\x82\xa9\x81"
     "A\x91\xb1\x8ds\x81I\n"},
    // [%s]ファイルがオープンできません！\n
    {DIAG_CANNOT_OPEN,
     "[%s]\x83t\x83@\x83"
     "C\x83\x8b\x82\xaa\x83I\x81[\x83v\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81I\n"},
    // [%s]MT-32(CM-]用の RCP file ではありません。COPY だけします！\n
    {DIAG_NOT_MT32_SEQUENCE,
     "[%s]MT-32(CM-]\x97p\x82\xcc RCP file "
     "\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81"
     "BCOPY \x82\xbe\x82\xaf\x82\xb5\x82\xdc\x82\xb7\x81I\n"},
    // [%s]MT-32(CM-]用コントロールファイルでは、ありません！\n
    {DIAG_NOT_MT32_CONTROL,
     "[%s]MT-32(CM-]\x97p\x83R\x83\x93\x83g\x83\x8d\x81[\x83\x8b\x83t\x83@\x83"
     "C\x83\x8b\x82\xc5\x82\xcd\x81"
     "A\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81I\n"},
    // [%s]既に D-series用の file です。COPY だけします！\n
    {DIAG_ALREADY_D_SERIES,
     "[%s]\x8a\xf9\x82\xc9 D-series\x97p\x82\xcc file \x82\xc5\x82\xb7\x81"
     "BCOPY \x82\xbe\x82\xaf\x82\xb5\x82\xdc\x82\xb7\x81I\n"},
    // [%s]書き込み続行できません。！\n
    {DIAG_CANNOT_WRITE,
     "[%s]\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x91\xb1\x8ds\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81"
     "B\x81I\n"},
    // [%s]重ね書きします。！\n
    {DIAG_OVERWRITE,
     "[%s]\x8f"
     "d\x82\xcb\x8f\x91\x82\xab\x82\xb5\x82\xdc\x82\xb7\x81"
     "B\x81I\n"},
    // [%s]コピーしませんでした。！\n
    {DIAG_NOT_COPIED,
     "[%s]\x83R\x83s\x81[\x82\xb5\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81"
     "B\x81I\n"},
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

bool is_warning(int code) {
  return code == DIAG_OVERWRITE || code == DIAG_NOT_COPIED;
}

}  // namespace

int report(const char* name, int code) {
  // A warning is counted and taken back at once; at the maximum nothing is counted.
  bool counted = error_count < std::numeric_limits<std::int16_t>::max();
  if (counted) ++error_count;
  set_color(COLOR_RED);
  const char* format = diagnostic_message(code);
  if (is_warning(code)) {
    if (counted) --error_count;
    set_color(COLOR_YELLOW);
  }
  if (format != nullptr) host_console_printf(HOST_STDOUT, own_text(format), name);
  set_color(COLOR_NORMAL);
  return error_count;
}

void set_color(int index) {
  if (!colors_enabled || index < COLOR_BLACK || index > COLOR_NORMAL) return;
  const char* sequence = color_sequences[index];
  host_console_write(HOST_STDERR, sequence, std::strlen(sequence));
}

const char* diagnostic_message(int code) {
  for (const DiagnosticText& text : diagnostic_texts) {
    if (text.code == code) return text.format;
  }
  return nullptr;
}

int exit_status() {
  constexpr int kLargestStatus = 255;
  return error_count < kLargestStatus ? error_count : kLargestStatus;
}
