// Zero-terminated byte texts: the small helpers that every layer shares.
#ifndef KAVO_UTIL_TEXT_H_
#define KAVO_UTIL_TEXT_H_

#include <cstddef>

// Deletes every blank (0x20) from text in place; tabs and all other bytes stay.
void remove_blanks(char* text);
// Copies source into target of target_size bytes; false (target cut) when it does not fit.
bool copy_text(char* target, std::size_t target_size, const char* source);
// Formats into target of target_size bytes; false when the result does not fit.
bool format_text(char* target, std::size_t target_size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#endif  // KAVO_UTIL_TEXT_H_
