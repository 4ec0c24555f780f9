// How texts reach the console: the program's own texts and the texts taken from songs are
// Shift-JIS (code page 932); they are written as they are, or converted to UTF-8.
#ifndef KAVO_BASE_OUTPUT_CHARSET_H_
#define KAVO_BASE_OUTPUT_CHARSET_H_

#include <cstddef>

#include "util/path.h"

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

#endif  // KAVO_BASE_OUTPUT_CHARSET_H_
