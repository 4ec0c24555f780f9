// DOS wildcard matching, the same on every platform.
#include "host/host.h"
#include "util/ascii.h"

// Greedy matching that remembers only the last "*": on a mismatch the star takes one more
// byte and matching resumes after it. Linear in practice, never exponential.
bool host_wildcard_match(const char* pattern, const char* text) {
  const char* star = nullptr;       // the last "*" seen in the pattern
  const char* star_text = nullptr;  // where the text stood when that star was taken
  while (*text != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      star_text = text;
    } else if (*pattern != '\0' &&
               (*pattern == '?' || ascii_equal_folded(static_cast<unsigned char>(*pattern),
                                                      static_cast<unsigned char>(*text)))) {
      ++pattern;
      ++text;
    } else if (star != nullptr) {
      pattern = star + 1;
      text = ++star_text;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}
