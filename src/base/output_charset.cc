// How the program's texts and the songs' texts reach the console: Shift-JIS as they are
// held, or UTF-8.
#include "base/output_charset.h"

#include <cstring>
#include <string>

#include "base/texts.h"
#include "host/host.h"
#include "util/ascii.h"
#include "util/text.h"

OutputCharset output_charset = CHARSET_SHIFT_JIS;
TextLanguage output_language = LANGUAGE_JAPANESE;

namespace {

// Whether value is one of names, ignoring ASCII case.
bool names_one_of(const char* value, const char* const* names) {
  for (; *names != nullptr; ++names) {
    if (ascii_compare_folded(value, *names) == 0) return true;
  }
  return false;
}

const char* const shift_jis_names[] = {"cp932", "shift_jis", "sjis", nullptr};
const char* const utf8_names[] = {"utf-8", "utf8", nullptr};

// The charset that KAVO_CHARSET (charset) asks for when it is set and not empty, else the
// one of the locale. An unknown charset is told on standard error and Shift-JIS kept.
OutputCharset choose_charset(const char* charset, const LocaleVariables& locale) {
  if (charset == nullptr || *charset == '\0') {
    return locale_wants_utf8(locale) ? CHARSET_UTF8 : CHARSET_SHIFT_JIS;
  }
  if (names_one_of(charset, shift_jis_names)) return CHARSET_SHIFT_JIS;
  if (names_one_of(charset, utf8_names)) return CHARSET_UTF8;
  host_console_printf(HOST_STDERR, own_text(unknown_charset_format), shown_name(charset).c_str());
  return CHARSET_SHIFT_JIS;
}

}  // namespace

void choose_output(const char* charset, const LocaleVariables& locale) {
  output_language = locale_language(locale);
  output_charset = choose_charset(charset, locale);
  host_console_charset(output_charset == CHARSET_UTF8);
}

const char* own_text(const OwnText& own) {
  // English texts are ASCII: the same bytes in either charset.
  if (output_language == LANGUAGE_ENGLISH) return own.english;
  return output_charset == CHARSET_SHIFT_JIS ? own.japanese : own.japanese_utf8;
}

void song_text(const char* text, char* out) {
  if (output_charset == CHARSET_SHIFT_JIS) {
    copy_text(out, kSongTextSize, text);
    mask_control_bytes(out);
    return;
  }
  std::string utf8;
  host_cp932_to_utf8(text, std::strlen(text), &utf8);
  copy_text(out, kSongTextSize, utf8.c_str());
  // The conversion keeps control bytes and may make C1 controls (0x80 is U+0080).
  mask_control_bytes(out);
  mask_c1_controls(out);
}

namespace {

// Masks the control characters of a name in place, as it is shown.
void mask_name(char* name) {
  mask_control_bytes(name);
  // A name on a UTF-8 console is taken as UTF-8, where C1 controls are commands too.
  if (output_charset == CHARSET_UTF8) mask_c1_controls(name);
}

}  // namespace

std::string shown_name(const char* name) {
  std::string shown(std::strlen(name), '\0');
  shown_name_into(name, &shown[0], shown.size() + 1);
  shown.resize(std::strlen(shown.c_str()));
  return shown;
}

bool shown_name_into(const char* name, char* shown, std::size_t size) {
  // A name is in the system's form; on a Shift-JIS console it is shown in code page 932.
  const bool fits = output_charset == CHARSET_SHIFT_JIS ? host_name_to_cp932(name, shown, size)
                                                        : copy_text(shown, size, name);
  mask_name(shown);
  return fits;
}

void write_shown_name(HostConsole console, const char* name) {
  constexpr unsigned char kC1Lead = 0xC2;      // a C1 control is C2 and one byte more
  constexpr std::size_t kLongestUtf8Tail = 3;  // continuation bytes of one character
  constexpr unsigned char kTailMask = 0xC0;    // a continuation byte is 10xxxxxx
  constexpr unsigned char kTailBits = 0x80;
  char piece[kNameSize];
  char shown[kNameSize];
  std::size_t length = std::strlen(name);
  while (length > 0) {
    // Room is kept for the byte after a last C2, so that no C1 control is cut in two; nor
    // is a character of a name that is converted for the console.
    std::size_t taken = length < sizeof piece - 2 ? length : sizeof piece - 2;
    if (taken < length && static_cast<unsigned char>(name[taken - 1]) == kC1Lead) ++taken;
    for (std::size_t back = 0; back < kLongestUtf8Tail && taken > 1 && taken < length &&
                               (static_cast<unsigned char>(name[taken]) & kTailMask) == kTailBits;
         ++back) {
      --taken;
    }
    std::memcpy(piece, name, taken);
    piece[taken] = '\0';
    shown_name_into(piece, shown, sizeof shown);
    host_console_write(console, shown, std::strlen(shown));
    name += taken;
    length -= taken;
  }
}

int extra_bytes(const char* text) {
  if (output_charset == CHARSET_SHIFT_JIS) return 0;
  int extra = static_cast<int>(std::strlen(text)) - host_display_width(text);
  return extra > 0 ? extra : 0;
}
