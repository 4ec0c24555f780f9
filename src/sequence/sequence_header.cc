// The sequence header as far as the converter reads and writes it.
#include "sequence/sequence_header.h"

#include <cstring>

#include "util/ascii.h"
#include "util/text.h"

const char target_extension[] = "110";

namespace {

// Copies field bytes up to the first zero byte, at most size of them, and ends the text.
void take_text(const unsigned char* field, std::size_t size, char* text) {
  std::size_t length = 0;
  while (length < size && field[length] != 0) {
    text[length] = static_cast<char>(field[length]);
    ++length;
  }
  text[length] = '\0';
}

}  // namespace

void header_title(const SequenceHeader& header, char* title) {
  take_text(header.bytes + kTitleOffset, kTitleSize, title);
}

void header_control_file_name(const SequenceHeader& header, char* name) {
  take_text(header.bytes + kControlFileNameOffset, kControlFileNameSize, name);
  remove_blanks(name);
}

void header_set_control_file_name(SequenceHeader* header, const char* name) {
  // The zero byte of a 12-character name lands on the first byte after the field.
  std::size_t length = std::strlen(name);
  if (length > kControlFileNameSize) length = kControlFileNameSize;
  unsigned char* field = header->bytes + kControlFileNameOffset;
  std::memcpy(field, name, length);
  field[length] = 0;
}

bool header_has_marker(const SequenceHeader& header, const char* marker) {
  const unsigned char* stored = header.bytes + kMarkerOffset;
  const unsigned char* wanted = reinterpret_cast<const unsigned char*>(marker);
  for (std::size_t i = 0; i < kMarkerSize; ++i) {
    if (ascii_upper(stored[i]) != ascii_upper(wanted[i])) return false;
    if (stored[i] == 0) return true;
  }
  return true;
}
