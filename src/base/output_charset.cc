// How the program's texts and the songs' texts reach the console: Shift-JIS as they are
// held, or UTF-8.
#include "base/output_charset.h"

#include <cstring>
#include <string>
#include <unordered_map>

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
  const char* text = own.japanese;
  if (output_charset == CHARSET_SHIFT_JIS) return text;
  // The program's texts are few and constant: each is converted once.
  static std::unordered_map<const char*, std::string> converted;
  auto found = converted.find(text);
  if (found == converted.end()) {
    std::string utf8;
    host_cp932_to_utf8(text, std::strlen(text), &utf8);
    found = converted.emplace(text, std::move(utf8)).first;
  }
  return found->second.c_str();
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

std::string shown_name(const char* name) {
  // A name is in the system's form; on a Shift-JIS console it is shown in code page 932.
  std::string shown;
  if (output_charset == CHARSET_SHIFT_JIS) {
    host_name_to_cp932(name, &shown);
  } else {
    shown = name;
  }
  mask_control_bytes(&shown[0]);
  // A name on a UTF-8 console is taken as UTF-8, where C1 controls are commands too.
  if (output_charset == CHARSET_UTF8) {
    mask_c1_controls(&shown[0]);
    shown.resize(std::strlen(shown.c_str()));
  }
  return shown;
}

int extra_bytes(const char* text) {
  if (output_charset == CHARSET_SHIFT_JIS) return 0;
  int extra = static_cast<int>(std::strlen(text)) - host_display_width(text);
  return extra > 0 ? extra : 0;
}
