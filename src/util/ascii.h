// ASCII letter case: the only case that the program folds. Names, patterns and markers are
// byte strings that may hold Shift-JIS, whose bytes outside a-z and A-Z never change.
#ifndef KAVO_UTIL_ASCII_H_
#define KAVO_UTIL_ASCII_H_

#include <cstddef>

// The capital of a small ASCII letter; every other byte unchanged.
inline unsigned char ascii_upper(unsigned char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

// Whether a and b are equal with ASCII letter case ignored.
inline bool ascii_equal_folded(unsigned char a, unsigned char b) {
  return ascii_upper(a) == ascii_upper(b);
}

// Compares two zero-terminated texts with ASCII letter case ignored, as strcmp does.
inline int ascii_compare_folded(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char fa = ascii_upper(static_cast<unsigned char>(*a));
    const unsigned char fb = ascii_upper(static_cast<unsigned char>(*b));
    if (fa != fb) return fa < fb ? -1 : 1;
    if (fa == '\0') return 0;
  }
}

#endif  // KAVO_UTIL_ASCII_H_
