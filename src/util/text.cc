/*
 * Edits zero-terminated byte strings in place and fills fixed buffers through vsnprintf, which
 * cuts a result that is too long but still terminates it. The loops that drop bytes write through
 * a pointer that never gets ahead of the reading one, so they need no second buffer.
 */
#include "util/text.h"

#include <cstdarg>
#include <cstdio>

void remove_blanks(char* text) {
  char* kept = text;
  for (const char* scan = text; *scan != '\0'; ++scan) {
    if (*scan != ' ') *kept++ = *scan;
  }
  *kept = '\0';
}

bool copy_text(char* target, std::size_t target_size, const char* source) {
  return format_text(target, target_size, "%s", source);
}

bool format_text(char* target, std::size_t target_size, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  int length = std::vsnprintf(target, target_size, format, arguments);
  va_end(arguments);
  // vsnprintf returns the length of the whole text without its terminator: "abcd" for a target of
  // 4 gives 4, which is not below 4, so false.
  return length >= 0 && static_cast<std::size_t>(length) < target_size;
}

void mask_control_bytes(char* text) {
  constexpr unsigned char kLastControl = 0x1F;
  constexpr unsigned char kDelete = 0x7F;
  for (; *text != '\0'; ++text) {
    unsigned char byte = static_cast<unsigned char>(*text);
    if (byte <= kLastControl || byte == kDelete) *text = kControlMark;
  }
}

void mask_c1_controls(char* utf8) {
  // U+0080-U+009F: the lead byte C2 and a continuation byte 80 to 9F.
  constexpr unsigned char kC1Lead = 0xC2;
  constexpr unsigned char kC1First = 0x80;
  constexpr unsigned char kC1Last = 0x9F;
  char* kept = utf8;
  for (const char* scan = utf8; *scan != '\0'; ++scan) {
    unsigned char byte = static_cast<unsigned char>(scan[0]);
    // At the last byte this reads the terminator, which lies below 0x80 and so never completes a
    // pair.
    unsigned char next = static_cast<unsigned char>(scan[1]);
    if (byte == kC1Lead && next >= kC1First && next <= kC1Last) {
      *kept++ = kControlMark;
      ++scan;
    } else {
      *kept++ = *scan;
    }
  }
  *kept = '\0';
}
