// Diagnostics: the one reporter of every problem, the colours, the error count that becomes
// the exit status, the driver's console texts, and the small text helpers that every
// subsystem shares. All texts are Shift-JIS (code page 932) bytes.
#ifndef KAVO_DRIVER_DIAGNOSTICS_H_
#define KAVO_DRIVER_DIAGNOSTICS_H_

#include <cstddef>
#include <cstdint>

#include "host/host.h"

// Buffers for names and paths: 259 characters and the terminator.
constexpr std::size_t kNameSize = kHostPathSize;

enum DiagCode {
  DIAG_NOT_FOUND = 1,          // a file to be read cannot be opened
  DIAG_SHORT_FILE = 2,         // a read returned less than was asked for
  DIAG_CANNOT_OPEN = 3,        // a file to be written cannot be opened
  DIAG_NOT_MT32_SEQUENCE = 4,  // the sequence names a control file that is not a .CM6
  DIAG_NOT_MT32_CONTROL = 5,   // reported by no operation
  DIAG_ALREADY_D_SERIES = 6,   // the sequence names a .110 already
  DIAG_CANNOT_WRITE = 7,       // a write failed
  DIAG_OVERWRITE = 8,          // warning: the output is the input, rewritten in place
  DIAG_NOT_COPIED = 255,       // warning: a copy onto the file itself was refused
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

// Prints the message of code about name in colour and counts errors; returns error_count.
int report(const char* name, int code);
// Writes the escape sequence of colour index 0 to 7 to standard error; others write nothing.
void set_color(int index);
// The message format of code ("%s" takes the name), or null for an unknown code.
const char* diagnostic_message(int code);
// The status the process ends with: error_count, at most 255.
int exit_status();

// ---- The driver ----

// The whole run of the program, from the banner to the exit with its status.
[[noreturn]] void run_kavo(int argc, char** argv);

// ---- The driver's console texts ----

// The banner, with its line end.
extern const char banner_text[];
// The usage text, ended by an empty string; each line is printed with a line end added.
extern const char* const usage_lines[];
// "ファイル[%s]を検索中..." with the search pattern.
extern const char searching_format[];
// "%d個のファイルがあります。\n" with the number of files found.
extern const char found_count_format[];
// "終了しました。\n" after the last file.
extern const char finished_text[];

// ---- How texts reach the console ----

enum OutputCharset {
  CHARSET_SHIFT_JIS,  // every text as the program and the songs hold it (the default)
  CHARSET_UTF8,       // the program's texts and the songs' texts converted to UTF-8
};

extern OutputCharset output_charset;
// False when colour escapes are not to be written at all.
extern bool colors_enabled;

// Settles charset and colours from the values of KAVO_CHARSET and NO_COLOR (null when
// unset); an unknown charset is told on standard error and the default kept.
void choose_output(const char* charset, const char* no_color);
// A text of the program's own (a message, a format, a usage line) as it is to be written.
const char* own_text(const char* text);
// Size of a buffer for a song's text (title, control-file name) as it is to be written.
constexpr std::size_t kSongTextSize = 4 * kNameSize;
// A text taken from a song, in code page 932, into out (kSongTextSize) as it is written.
void song_text(const char* text, char* out);
// Bytes that text takes beyond its columns on the console (0 in Shift-JIS, where widths
// are counted in bytes); added to a field width so that the field lines up.
int extra_bytes(const char* text);

// ---- Shared text helpers ----

// The capital of a small ASCII letter; every other byte unchanged.
unsigned char ascii_upper(unsigned char byte);
// Deletes every blank (0x20) from text in place; tabs and all other bytes stay.
void remove_blanks(char* text);
// Copies source into target of target_size bytes; false (target cut) when it does not fit.
bool copy_text(char* target, std::size_t target_size, const char* source);
// Formats into target of target_size bytes; false when the result does not fit.
bool format_text(char* target, std::size_t target_size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#endif  // KAVO_DRIVER_DIAGNOSTICS_H_
