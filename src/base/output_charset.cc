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
bool colors_enabled = true;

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

}  // namespace

void choose_output(const char* charset, const char* no_color) {
  colors_enabled = no_color == nullptr || *no_color == '\0';
  output_charset = CHARSET_SHIFT_JIS;
  if (charset == nullptr || *charset == '\0' || names_one_of(charset, shift_jis_names)) return;
  if (names_one_of(charset, utf8_names)) {
    output_charset = CHARSET_UTF8;
    return;
  }
  host_console_printf(HOST_STDERR, own_text(unknown_charset_format), charset);
}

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
  return found->second.c_str();
}

void song_text(const char* text, char* out) {
  if (output_charset == CHARSET_SHIFT_JIS) {
    copy_text(out, kSongTextSize, text);
    return;
  }
  std::string utf8;
  host_cp932_to_utf8(text, std::strlen(text), &utf8);
  copy_text(out, kSongTextSize, utf8.c_str());
}

int extra_bytes(const char* text) {
  if (output_charset == CHARSET_SHIFT_JIS) return 0;
  int extra = static_cast<int>(std::strlen(text)) - host_display_width(text);
  return extra > 0 ? extra : 0;
}
