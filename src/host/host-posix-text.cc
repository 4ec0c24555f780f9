// Environment and text conversion on POSIX systems: the C library's iconv and wcwidth.
#include <iconv.h>
#include <wchar.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "host/host_testing.h"
#include "util/text.h"

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
constexpr std::size_t kChunk = 256;

struct Converter {
  iconv_t handle;
  bool opened;
};

// One converter for the run: opening one costs more than converting a title.
Converter& cp932_converter() {
  static Converter converter = [] {
    iconv_t handle = iconv_open("UTF-8", "CP932");
    return Converter{handle, handle != reinterpret_cast<iconv_t>(-1)};
  }();
  return converter;
}

bool no_converter_pretended = false;

// Columns of one character under a UTF-8 locale; wcwidth knows the wide ranges.
int character_width(wchar_t character) {
  static const bool locale_ready = [] {
    return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr ||
           std::setlocale(LC_CTYPE, "en_US.UTF-8") != nullptr;
  }();
  if (!locale_ready) return 1;
  int width = ::wcwidth(character);
  return width < 0 ? 1 : width;
}

}  // namespace

const char* host_environment(const char* name) {
  return std::getenv(name);
}

bool host_cp932_to_utf8(const char* text, std::size_t length, std::string* utf8) {
  utf8->clear();
  Converter& converter = cp932_converter();
  if (!converter.opened || no_converter_pretended) {
    utf8->assign(text, length);
    return false;
  }
  iconv(converter.handle, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(text);
  std::size_t in_left = length;
  while (in_left > 0) {
    char out[kChunk];
    char* out_at = out;
    std::size_t out_left = sizeof out;
    std::size_t done = iconv(converter.handle, &in, &in_left, &out_at, &out_left);
    utf8->append(out, out_at - out);
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // An invalid or cut-off character: one replacement for its first byte, then go on.
    utf8->append(kReplacement);
    ++in;
    --in_left;
    iconv(converter.handle, nullptr, nullptr, nullptr, nullptr);
  }
  return true;
}

void host_pretend_no_cp932_converter(bool pretend) {
  no_converter_pretended = pretend;
}

int host_display_width(const char* utf8) {
  std::mbstate_t state{};
  int columns = 0;
  std::size_t left = std::strlen(utf8);
  const char* at = utf8;
  character_width(0);  // sets the locale before the first mbrtowc
  while (left > 0) {
    wchar_t character;
    std::size_t used = std::mbrtowc(&character, at, left, &state);
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
      state = std::mbstate_t{};
      used = 1;
      columns += 1;
    } else {
      if (used == 0) used = 1;
      columns += character_width(character);
    }
    at += used;
    left -= used;
  }
  return columns;
}

void host_name_from_song(const char* song_bytes, char* out) {
  std::size_t length = 0;
  while (length < kHostPathSize - 1 && song_bytes[length] != '\0') ++length;
  std::memcpy(out, song_bytes, length);
  out[length] = '\0';
}

bool host_name_to_cp932(const char* name, char* out, std::size_t size) {
  return copy_text(out, size, name);
}
