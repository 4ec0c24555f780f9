// The attribute that has the compiler check a printf-style format against its arguments.
#ifndef KAVO_UTIL_PRINTF_FORMAT_H_
#define KAVO_UTIL_PRINTF_FORMAT_H_

// The formats are checked as the C99 printf takes them; MinGW's own check would follow the
// older Microsoft run-time instead of the C99 one that its C++ library uses.
#if defined(__MINGW32__) && !defined(__clang__)
#define KAVO_PRINTF_FORMAT(string_index, first_to_check) \
  __attribute__((format(gnu_printf, string_index, first_to_check)))
#else
#define KAVO_PRINTF_FORMAT(string_index, first_to_check) \
  __attribute__((format(printf, string_index, first_to_check)))
#endif

#endif  // KAVO_UTIL_PRINTF_FORMAT_H_
