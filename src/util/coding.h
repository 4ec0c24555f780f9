// Little-endian fields of file images, decoded byte by byte whatever the machine's order.
#ifndef KAVO_UTIL_CODING_H_
#define KAVO_UTIL_CODING_H_

#include <cstdint>

// The 16-bit little-endian value at bytes.
inline std::uint16_t decode_fixed16(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

#endif  // KAVO_UTIL_CODING_H_
