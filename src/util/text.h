// Zero-terminated byte texts: the small helpers that every layer shares.
#ifndef KAVO_UTIL_TEXT_H_
#define KAVO_UTIL_TEXT_H_

#include <cstddef>

#include "util/printf_format.h"

// Deletes every blank (0x20) from text in place; tabs and all other bytes stay.
void remove_blanks(char* text);
// Copies source into target of target_size bytes; false (target cut) when it does not fit.
bool copy_text(char* target, std::size_t target_size, const char* source);
// Formats into target of target_size bytes; false when the result does not fit.
bool format_text(char* target, std::size_t target_size, const char* format, ...)
    KAVO_PRINTF_FORMAT(3, 4);

// The mark that stands for a control character of a text shown on the console.
constexpr char kControlMark = '?';
// Replaces every control byte (0x01-0x1F and 0x7F) of text with kControlMark, in place. In
// Shift-JIS these bytes never occur inside a double-byte character.
void mask_control_bytes(char* text);
// Replaces every C1 control character (U+0080-U+009F, the bytes C2 80 to C2 9F) of a UTF-8
// text with one kControlMark, in place; the text may get shorter.
void mask_c1_controls(char* utf8);

#endif  // KAVO_UTIL_TEXT_H_
