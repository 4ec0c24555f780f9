// The header of a sequence file (.RCP of RCM-PC98 Ver.2) as far as the program uses it.
#ifndef KAVO_SEQUENCE_SEQUENCE_HEADER_H_
#define KAVO_SEQUENCE_SEQUENCE_HEADER_H_

#include <cstddef>
#include <cstdint>

// Header layout, offsets from the start of the file:
// not examined (32), title (64), conversion marker (11), not examined (347),
// control_file_name (12), not examined (948); 18 track blocks follow.
constexpr std::size_t kSequenceHeaderSize = 1414;
constexpr std::size_t kTitleOffset = 32;
constexpr std::size_t kTitleSize = 64;
constexpr std::size_t kMarkerOffset = 96;
constexpr std::size_t kMarkerSize = 11;
constexpr std::size_t kControlFileNameOffset = 454;
constexpr std::size_t kControlFileNameSize = 12;

// Track block: size (2, little-endian, the whole block), a word (2), the rest in units of 4.
constexpr int kTrackCount = 18;
constexpr std::size_t kTrackSizeBytes = 2;
constexpr std::size_t kTrackWordBytes = 2;
constexpr std::size_t kTrackUnitBytes = 4;

// Text buffers: the title and control-file name with their terminators.
constexpr std::size_t kTitleTextSize = kTitleSize + 1;
constexpr std::size_t kControlNameTextSize = kControlFileNameSize + 1;

// Extension of the control files made here, and recognised as made here.
extern const char target_extension[];  // "110"

// The first 1414 bytes of a sequence file, read and written as one block.
struct SequenceHeader {
  unsigned char bytes[kSequenceHeaderSize];
};

// The title up to its first zero byte, at most 64 bytes, into title (kTitleTextSize).
void header_title(const SequenceHeader& header, char* title);
// The control-file name up to its first zero byte, blanks removed, into name
// (kControlNameTextSize); empty when the sequence names no control file.
void header_control_file_name(const SequenceHeader& header, char* name);
// Writes name (at most 12 characters) and its zero byte at the control-file name's offset;
// the bytes behind the zero byte keep their values.
void header_set_control_file_name(SequenceHeader* header, const char* name);
// Whether the bytes from the marker offset on hold marker, compared as text of at most 11
// characters with ASCII letter case ignored.
bool header_has_marker(const SequenceHeader& header, const char* marker);

#endif  // KAVO_SEQUENCE_SEQUENCE_HEADER_H_
