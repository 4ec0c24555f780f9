// Sequence files (.RCP of RCM-PC98 Ver.2): the header as far as it is used, the conversion
// of one sequence, its listing line and the plain file copy.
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

// ---- Console texts of the conversion (Shift-JIS) ----

extern const char file_block_format[];    // "\nFILE [%s]\nCTRLF[%s]\nTITLE[%s]\n"
extern const char control_line_format[];  // "MT-32 Controle FILE [%s.CM6]\n"
extern const char track_label_text[];     // "Track="
extern const char track_number_format[];  // "[%d]"
// "%-*s,%-*s,%8ld,%s\n": path, title, size and control-file name; the first two filled with
// blanks to their widths.
extern const char listing_line_format[];
constexpr int kListingPathWidth = 24;
constexpr int kListingTitleWidth = 30;

// Converts the sequence at input_path into output_name in the current folder, with its
// control file; returns 0, or the code of the diagnostic that ended the work (1, 3, 4, 6;
// 2 when reading the header failed, as opposed to a file that is merely short).
int convert_sequence(const char* output_name, const char* input_path);
// Prints the listing line of the sequence at path with the size the search gave;
// returns 0, 1 (cannot open) or 2 (shorter than a header).
int list_sequence(const char* path, std::int32_t size);

// Whether both paths name the same file; a doubt (a path that exists but cannot be
// examined) counts as the same file, so that neither is emptied for the other.
bool same_file(const char* path_a, const char* path_b);
// Result of copy_file when source and target are the same file.
constexpr int kCopySameFile = 255;
// Copies source to target byte for byte; 0, kCopySameFile, or the errno of the failure.
int copy_file(const char* source_path, const char* target_path);

#endif  // KAVO_SEQUENCE_SEQUENCE_HEADER_H_
