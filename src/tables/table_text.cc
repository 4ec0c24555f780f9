// The table text: the conversion tables printed as one labelled value a line, and loaded back
// from such a text. Only the order of the value lines counts: every line is cleaned of its
// comments and blanks before its number is taken, so the labels are never examined.
#include "tables/table_text.h"

#include <cstdint>
#include <cstring>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "host/host.h"
#include "tables/conversion_tables.h"
#include "util/text.h"

namespace {

constexpr int kTimbreNameLength = static_cast<int>(kTimbreNameSize) - 1;

// Text mode as on DOS: CR LF is one line end, a Ctrl-Z ends the file.
constexpr char kTableOpenMode[] = "rt";
constexpr int kNoLineLeft = DIAG_SHORT_FILE;  // result of read_table_line at the end
// The UTF-8 byte-order mark that Windows editors put at the start of a text.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kByteOrderMarkSize = sizeof kByteOrderMark - 1;

// A load reads the reverb map, the rhythm map, the timbre map (number and key shift of each
// entry) and the lower pcm_map, one value a line; a print adds the upper pcm_map.
static_assert(kTableValueLines ==
                  kReverbMapSize + kRhythmMapSize + 2 * kTimbreMapSize + kPcmMapLoaded,
              "a table text holds one value line per loaded entry");
static_assert(kPcmMapLoaded <= kPcmMapSize, "a load replaces part of pcm_map at most");

// A timbre number prints as a signed byte, like the key shift beside it.
int as_signed(std::uint8_t byte) {
  return static_cast<std::int8_t>(byte);
}

}  // namespace

// Unsigned arithmetic wraps modulo a power of two, so any number of digits is safe and the
// low 8 bits stay exact.
std::uint8_t table_value(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') {
    negative = *text == '-';
    ++text;
  }
  unsigned value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + (*text - '0');
  if (negative) value = 0u - value;
  return static_cast<std::uint8_t>(value);
}

namespace {

// A table text being loaded: its name for the reports, its stream, the line buffer, and
// whether its first line is still to come.
struct TableInput {
  const char* file_name;
  HostStream* file;
  char line[kTableLineSize];
  bool at_start;
};

// Reads the next value line into *entry; at the end of the file the entry keeps its value
// (read_table_line has reported the missing line).
void load_entry(TableInput* input, std::uint8_t* entry) {
  if (read_table_line(input->file_name, input->file, input->line, &input->at_start) == 0) {
    *entry = table_value(input->line);
  }
}

void load_entry(TableInput* input, std::int8_t* entry) {
  if (read_table_line(input->file_name, input->file, input->line, &input->at_start) == 0) {
    *entry = static_cast<std::int8_t>(table_value(input->line));
  }
}

}  // namespace

int print_tables() {
  const ConversionTables& tables = conversion_tables;
  for (std::size_t index = 0; index < kReverbMapSize; ++index) {
    host_console_printf(HOST_STDOUT, own_text(reverb_format), static_cast<int>(index),
                        tables.reverb_map[index]);
  }
  for (std::size_t index = 0; index < kRhythmMapSize; ++index) {
    host_console_printf(HOST_STDOUT, own_text(rhythm_format), static_cast<int>(index),
                        tables.rhythm_map[index]);
  }
  for (std::size_t index = 0; index < kTimbreMapSize; ++index) {
    const TimbreMapEntry& entry = tables.timbre_map[index];
    host_console_printf(HOST_STDOUT, own_text(timbre_format), kTimbreNameLength,
                        tables.timbre_names[index], static_cast<int>(index),
                        as_signed(entry.number));
    host_console_printf(HOST_STDOUT, own_text(key_shift_format), static_cast<int>(index),
                        entry.key_shift);
  }
  for (std::size_t index = 0; index < kPcmMapSize; ++index) {
    host_console_printf(HOST_STDOUT, own_text(pcm_format), static_cast<int>(index),
                        tables.pcm_map[index]);
  }
  return 0;
}

int load_tables(const char* file_name) {
  HostStreamPtr file = host_stream_open(file_name, kTableOpenMode);
  if (!file) {
    report(file_name, DIAG_NOT_FOUND);
    host_exit(exit_status());
  }
  TableInput input = {file_name, file.get(), "", true};
  ConversionTables& tables = conversion_tables;
  for (std::uint8_t& entry : tables.reverb_map) load_entry(&input, &entry);
  for (std::uint8_t& entry : tables.rhythm_map) load_entry(&input, &entry);
  for (TimbreMapEntry& entry : tables.timbre_map) {
    load_entry(&input, &entry.number);
    load_entry(&input, &entry.key_shift);
  }
  // The upper half of the PCM map (the waves of bank 2) is printed but never loaded.
  for (std::size_t index = 0; index < kPcmMapLoaded; ++index) {
    load_entry(&input, &tables.pcm_map[index]);
  }
  // Only read from: a failing close loses nothing.
  host_stream_close(file);
  return 0;
}

int read_table_line(const char* file_name, HostStream* file, char* line, bool* at_start) {
  do {
    if (!host_stream_gets(file, line, kTableLineSize)) {
      report(file_name, DIAG_SHORT_FILE);
      return kNoLineLeft;
    }
    if (at_start != nullptr && *at_start) {
      *at_start = false;
      skip_byte_order_mark(line);
    }
    strip_comments(line);
    remove_blanks(line);
    cut_at_line_end(line);
  } while (line[0] == '\0');
  return 0;
}

void strip_comments(char* line) {
  char* scan = line;
  while (*scan != '\0') {
    if (scan[0] != '/' || scan[1] != '*') {
      ++scan;
      continue;
    }
    // The closing mark may share the opening asterisk: "/*/" is a whole comment.
    const char* close = std::strstr(scan + 1, "*/");
    if (close == nullptr) {
      // No closing mark on this line: the rest of it is comment.
      *scan = '\0';
      return;
    }
    const char* rest = close + 2;
    std::memmove(scan, rest, std::strlen(rest) + 1);
    // Stay here: a comment may follow right after the one just deleted.
  }
}

void skip_byte_order_mark(char* line) {
  if (std::strncmp(line, kByteOrderMark, kByteOrderMarkSize) == 0) {
    std::memmove(line, line + kByteOrderMarkSize, std::strlen(line + kByteOrderMarkSize) + 1);
  }
}

void cut_at_line_end(char* text) {
  text[std::strcspn(text, "\r\n")] = '\0';
}
