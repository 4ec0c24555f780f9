// The listing line of one sequence: path, title, size and control-file name.
#include "sequence/sequence_listing.h"

#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "host/host.h"
#include "sequence/sequence_header.h"
#include "util/path.h"

OpResult list_sequence(const char* path, std::int32_t size) {
  char folder[kNameSize];
  char name[kNameSize];
  if (std::strlen(path) >= kNameSize) {
    report(path, DIAG_NOT_FOUND);
    return {OP_NOT_FOUND, OP_FILE_INPUT};
  }
  split_path(path, folder, name);
  return list_sequence_in(folder, name, path, size);
}

OpResult list_sequence_in(const char* folder, const char* name, const char* path,
                          std::int32_t size) {
  // A path longer than a path buffer is a file that cannot be opened.
  HostStreamPtr file;
  if (std::strlen(path) < kNameSize) file = host_stream_open_in(folder, name, HOST_OPEN_READ);
  if (!file) {
    report(path, DIAG_NOT_FOUND);
    return {OP_NOT_FOUND, OP_FILE_INPUT};
  }

  // Unlike the conversion, the listing shows nothing of a partial header.
  SequenceHeader header;
  if (host_stream_read(file.get(), header.bytes, kSequenceHeaderSize) < kSequenceHeaderSize) {
    report(path, DIAG_SHORT_FILE);
    host_stream_close(file);
    return {OP_SHORT_FILE, OP_FILE_INPUT};
  }
  host_stream_close(file);

  char title_bytes[kTitleTextSize];
  char control_bytes[kControlNameTextSize];
  header_title(header, title_bytes);
  header_control_file_name(header, control_bytes);
  char title[kSongTextSize];
  char control_name[kSongTextSize];
  song_text(title_bytes, title);
  song_text(control_bytes, control_name);
  const std::string shown_path = shown_name(path);
  // Widths count bytes in Shift-JIS, where a full-width character takes two; in UTF-8 the
  // fields are widened by the bytes that take no column of their own.
  host_console_printf(HOST_STDOUT, own_text(listing_line_format),
                      kListingPathWidth + extra_bytes(shown_path.c_str()), shown_path.c_str(),
                      kListingTitleWidth + extra_bytes(title), title, static_cast<long>(size),
                      control_name);
  return kOpDone;
}
