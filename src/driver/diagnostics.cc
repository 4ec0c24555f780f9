// Diagnostics and the driver's console texts. Every text is kept as the Shift-JIS bytes
// that the program writes, with its decoded form in the comment above it.
#include "driver/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

// Turns diagnostic codes into coloured console messages and keeps the error count from which the
// exit status is taken. A report looks up its format, converts it for the chosen charset and
// prints it on standard output, while the colour escapes around it go to standard error. The
// charset and the colour switch are shared state that choose_output sets, so it has to run before
// the first text that should follow them. The remaining functions are byte-level text helpers,
// whose bounded copies cut what does not fit and tell so by returning false.
std::int16_t error_count = 0;
OutputCharset output_charset = CHARSET_SHIFT_JIS;
bool colors_enabled = true;

namespace {

struct DiagnosticText {
  int code;
  // A literal is split wherever a hex escape is followed by a character that is itself a hex
  // digit: "\x83C" would be read as one overlong escape, so the C starts a new literal.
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

// A code left out of this test is an error and raises the exit status, so a new warning has to be
// added here as well as to the table.
bool is_warning(int code) {
  return code == DIAG_OVERWRITE || code == DIAG_NOT_COPIED;
}

bool equal_ignoring_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (ascii_upper(static_cast<unsigned char>(*a)) !=
        ascii_upper(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  // At least one string has ended here, so the bytes are equal only if both have: "utf" against
  // "utf8" compares the terminator with '8' and fails.
  return *a == *b;
}

// Whether value is one of names, ignoring ASCII case.
bool names_one_of(const char* value, const char* const* names) {
  for (; *names != nullptr; ++names) {
    if (equal_ignoring_case(value, *names)) return true;
  }
  return false;
}

// The closing null pointer is what stops names_one_of; new names go before it.
const char* const shift_jis_names[] = {"cp932", "shift_jis", "sjis", nullptr};
const char* const utf8_names[] = {"utf-8", "utf8", nullptr};
const char unknown_charset_format[] =
    "kavo: KAVO_CHARSET=%s is not known (cp932, shift_jis, sjis, utf-8 or utf8); "
    "Shift-JIS is used\n";

}  // namespace

// "KAVO version 2.3", 28 blanks, the notice.
const char banner_text[] =
    "KAVO version 2.3"
    "                            "
    "Copyright (C) 2026 the KAVO developers\n";

const char* const usage_lines[] = {
    "==== Convert .RCP .CM6 to .RCP .110(.D20) for RCM-PC98 Ver.2 ================",
    //  使用法：KAVO [-t][-p][-cCNF_FILE] ORG_FILE[.rcp]
    " \x8eg\x97p\x96@\x81"
    "FKAVO [-t][-p][-cCNF_FILE] ORG_FILE[.rcp]",
    "-----------------------------------------------------------------------------",
    // <Option> -t:         file name, title, controle file表示のみ。
    "<Option> -t:         file name, title, controle file\x95\\\x8e\xa6\x82\xcc\x82\xdd\x81"
    "B",
    //          -p:         変換テーブルを表示。
    "         -p:         \x95\xcf\x8a\xb7\x83"
    "e\x81[\x83u\x83\x8b\x82\xf0\x95\\\x8e\xa6\x81"
    "B",
    //          -cCNF_FILE: 変換テーブルをCNF_FILEから読み込む。
    "         -cCNF_FILE: \x95\xcf\x8a\xb7\x83"
    "e\x81[\x83u\x83\x8b\x82\xf0"
    "CNF_FILE\x82\xa9\x82\xe7\x93\xc7\x82\xdd\x8d\x9e\x82\xde\x81"
    "B",
    // <Caution> 変換後のファイルはカレントディレクトリに作られます。同名のファイル
    "<Caution> \x95\xcf\x8a\xb7\x8c\xe3\x82\xcc\x83t\x83@\x83"
    "C\x83\x8b\x82\xcd\x83J\x83\x8c\x83\x93\x83g\x83"
    "f\x83"
    "B\x83\x8c\x83N\x83g\x83\x8a\x82\xc9\x8d\xec\x82\xe7\x82\xea\x82\xdc\x82\xb7\x81"
    "B\x93\xaf\x96\xbc\x82\xcc\x83t\x83@\x83"
    "C\x83\x8b ",
    //           がある場合、重ね書きされます。
    "          \x82\xaa\x82\xa0\x82\xe9\x8f\xea\x8d\x87\x81"
    "A\x8f"
    "d\x82\xcb\x8f\x91\x82\xab\x82\xb3\x82\xea\x82\xdc\x82\xb7\x81"
    "B",
    // <Purpose> .RCP -- Control File名を D-series用に Set.
    "<Purpose> .RCP -- Control File\x96\xbc\x82\xf0 D-series\x97p\x82\xc9 Set.",
    //           .CM6 → .110(.D20) PCM音源番号、音色Patchを MT-series相当に変換。
    "          .CM6 \x81\xa8 .110(.D20) PCM\x89\xb9\x8c\xb9\x94\xd4\x8d\x86\x81"
    "A\x89\xb9\x90"
    "FPatch\x82\xf0 MT-series\x91\x8a\x93\x96\x82\xc9\x95\xcf\x8a\xb7\x81"
    "B",
    "<Return>  0  : Success or Usage Only",
    //           1～: Error count
    "          1\x81`: Error count",
    "==============================================================================",
    "Free software: use, copy and pass it on,     Problems and questions: see the",
    "changed or not, with this notice. There is   README.md that comes with KAVO,",
    "no warranty: keep a copy of your songs.      under \"Reporting problems\".",
    "",
};

// ファイル[%s]を検索中...
const char searching_format[] =
    "\x83t\x83@\x83"
    "C\x83\x8b[%s]\x82\xf0\x8c\x9f\x8d\xf5\x92\x86...";
// %d個のファイルがあります。\n
const char found_count_format[] =
    "%d\x8c\xc2\x82\xcc\x83t\x83@\x83"
    "C\x83\x8b\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7\x81"
    "B\n";
// 終了しました。\n
const char finished_text[] =
    "\x8fI\x97\xb9\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81"
    "B\n";

int report(const char* name, int code) {
  // A warning is counted and taken back at once; at the maximum nothing is counted.
  bool counted = error_count < std::numeric_limits<std::int16_t>::max();
  // A code without a message is counted too, although nothing is printed for it.
  if (counted) ++error_count;
  set_color(COLOR_RED);
  const char* format = diagnostic_message(code);
  if (is_warning(code)) {
    // Taken back only if it was added: at 32767 a warning adds nothing, and an unconditional
    // decrement would lose a real error.
    if (counted) --error_count;
    set_color(COLOR_YELLOW);
  }
  // The converted format is still scanned for %s byte by byte. This works in Shift-JIS because the
  // second byte of a character is 0x40 or higher and so is never '%' (0x25).
  if (format != nullptr) host_console_printf(HOST_STDOUT, own_text(format), name);
  set_color(COLOR_NORMAL);
  return error_count;
}

void set_color(int index) {
  // The bounds also guard the table lookup below, which has one entry for each index from
  // COLOR_BLACK to COLOR_NORMAL.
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
  // POSIX systems hand only the low 8 bits of the status to the parent, so 256 errors would arrive
  // as 0, which means success.
  constexpr int kLargestStatus = 255;
  return error_count < kLargestStatus ? error_count : kLargestStatus;
}

void choose_output(const char* charset, const char* no_color) {
  // An empty no_color counts as unset; any other value, even "0", turns the colours off.
  colors_enabled = no_color == nullptr || *no_color == '\0';
  // Set before the names are looked at, so that the early return and the unknown name both end
  // with Shift-JIS.
  output_charset = CHARSET_SHIFT_JIS;
  if (charset == nullptr || *charset == '\0' || names_one_of(charset, shift_jis_names)) return;
  if (names_one_of(charset, utf8_names)) {
    output_charset = CHARSET_UTF8;
    return;
  }
  host_console_printf(HOST_STDERR, unknown_charset_format, charset);
}

// The cache is keyed by the address, not by the characters. The text must therefore keep its
// content for the whole run; a reused buffer would get back the conversion of its earlier content.
// Texts from songs go through song_text instead.
const char* own_text(const char* text) {
  if (output_charset == CHARSET_SHIFT_JIS) return text;
  // The program's texts are few and constant: each is converted once.
  static std::unordered_map<const char*, std::string> converted;
  auto found = converted.find(text);
  if (found == converted.end()) {
    std::string utf8;
    host_cp932_to_utf8(text, std::strlen(text), &utf8);
    found = converted.emplace(text, std::move(utf8)).first;
  }
  // The pointer stays valid after later calls, since an unordered_map does not move its elements
  // when it grows and none is erased here.
  return found->second.c_str();
}

// Converts anew on each call and keeps nothing, so the caller owns the result in out. A text too
// long for kSongTextSize is cut without notice, but still terminated.
void song_text(const char* text, char* out) {
  if (output_charset == CHARSET_SHIFT_JIS) {
    copy_text(out, kSongTextSize, text);
    return;
  }
  std::string utf8;
  host_cp932_to_utf8(text, std::strlen(text), &utf8);
  copy_text(out, kSongTextSize, utf8.c_str());
}

// Expects text as already converted by song_text or own_text. Four katakana take 12 bytes in UTF-8
// and 8 columns, giving 4: a field of 20 columns needs a printf width of 24, because printf pads
// by bytes.
int extra_bytes(const char* text) {
  if (output_charset == CHARSET_SHIFT_JIS) return 0;
  int extra = static_cast<int>(std::strlen(text)) - host_display_width(text);
  return extra > 0 ? extra : 0;
}

// Judges a single byte without context. The second byte of a Shift-JIS character can also lie
// between 'a' and 'z', so a caller walking such text has to step over those bytes itself.
unsigned char ascii_upper(unsigned char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

void remove_blanks(char* text) {
  // The write position never runs ahead of scan, so no byte is overwritten before it is read: "a b
  // c" becomes "abc".
  char* kept = text;
  for (const char* scan = text; *scan != '\0'; ++scan) {
    // Double-byte characters stay whole, as neither of their bytes can be 0x20; the full-width
    // blank (0x81 0x40) is kept.
    if (*scan != ' ') *kept++ = *scan;
  }
  *kept = '\0';
}

bool copy_text(char* target, std::size_t target_size, const char* source) {
  // The source is passed as an argument, not as the format, so percent signs in a file name are
  // copied as they are.
  return format_text(target, target_size, "%s", source);
}

bool format_text(char* target, std::size_t target_size, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  int length = std::vsnprintf(target, target_size, format, arguments);
  va_end(arguments);
  // vsnprintf returns the full length without the terminator, or a negative value on failure. With
  // a size of 4, "abc" fits (3 < 4), while "abcd" returns 4, leaves "abc" in target and gives
  // false.
  return length >= 0 && static_cast<std::size_t>(length) < target_size;
}
