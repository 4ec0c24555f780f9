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
  return length >= 0 && static_cast<std::size_t>(length) < target_size;
}
