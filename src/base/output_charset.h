// How texts reach the console: the program's own texts, in Japanese or English, and the texts
// taken from songs are Shift-JIS (code page 932); they are written as they are, or converted
// to UTF-8. Texts from outside (songs, names, paths) are shown without control characters.
#ifndef KAVO_BASE_OUTPUT_CHARSET_H_
#define KAVO_BASE_OUTPUT_CHARSET_H_

#include <cstddef>
#include <string>

#include "base/locale_choice.h"
#include "host/host.h"
#include "util/path.h"

enum OutputCharset {
  CHARSET_SHIFT_JIS,  // every text as the program and the songs hold it (the default)
  CHARSET_UTF8,       // the program's texts and the songs' texts converted to UTF-8
};

extern OutputCharset output_charset;
extern TextLanguage output_language;

// A text of the program's own in both languages: the Japanese in Shift-JIS, the English in
// ASCII, and the Japanese in UTF-8, made by the build: writing a text of the program's own
// takes no memory and no converter, so a run that has run out of memory can still say so.
struct OwnText {
  const char* japanese;
  const char* english;
  const char* japanese_utf8;
};

// Settles charset and language from the value of KAVO_CHARSET (null when unset) and the
// locale: KAVO_CHARSET, when set and not empty, decides the charset, else the locale does. An
// unknown charset is told on standard error and Shift-JIS kept.
void choose_output(const char* charset, const LocaleVariables& locale);
// A text of the program's own (a message, a format, the usage) in the output's language, as
// it is to be written.
const char* own_text(const OwnText& text);
// Size of a buffer for a song's text (title, control-file name) as it is to be written.
constexpr std::size_t kSongTextSize = 4 * kNameSize;
// A text taken from a song, in code page 932, into out (kSongTextSize) as it is shown.
void song_text(const char* text, char* out);
// A name, path or other text that the program did not write, as it is shown: its bytes as
// they are, each control character as "?".
std::string shown_name(const char* name);
// The same into shown (size bytes) without taking memory; false, and shown left cut, when
// the shown name does not fit.
bool shown_name_into(const char* name, char* shown, std::size_t size);
// Writes name to console as it is shown, in pieces, without taking memory.
void write_shown_name(HostConsole console, const char* name);
// Bytes that text takes beyond its columns on the console (0 in Shift-JIS, where widths
// are counted in bytes); added to a field width so that the field lines up.
int extra_bytes(const char* text);

#endif  // KAVO_BASE_OUTPUT_CHARSET_H_
