// The table text: the conversion tables printed as one labelled value a line, and loaded back
// from such a text. Only the order of the value lines counts: the labels stand in comments,
// which are dropped as a line's bytes come, so they are never examined.
#include "tables/table_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "host/host.h"
#include "tables/conversion_tables.h"
#include "util/path.h"
#include "util/text.h"

namespace {

constexpr int kTimbreNameLength = static_cast<int>(kTimbreNameSize) - 1;

// Text mode as on DOS: CR LF is one line end, a Ctrl-Z ends the file.
constexpr HostOpen kTableOpenMode = HOST_OPEN_READ_TEXT;
// The UTF-8 byte-order mark that Windows editors put at the start of a text.
constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
// The bytes that one read of the table file asks for.
constexpr std::size_t kTableChunkSize = 512;
static_assert(kTableChunkSize >= sizeof kByteOrderMark, "the first read holds the mark");

// The ranges of the values: a byte, and in the timbre block a signed byte, which the
// printer writes as -128 to 127 and older tables hold as 128 to 255.
constexpr int kByteLowest = 0;
constexpr int kByteHighest = 255;
constexpr int kSignedByteLowest = -128;
static_assert(kTableNumberLimit > kByteHighest, "a number held at the limit is out of range");

// The phases of a line's number.
enum NumberPhase { BEFORE_NUMBER, AFTER_SIGN, IN_DIGITS, AFTER_NUMBER, NOT_A_NUMBER };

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

bool is_blank(unsigned char byte) {
  return byte == ' ' || byte == '\t';
}

bool is_digit(unsigned char byte) {
  return byte >= '0' && byte <= '9';
}

// Takes a byte of the line's text, outside comments.
void take_text_byte(TableLineScan* scan, unsigned char byte) {
  switch (scan->phase) {
    case BEFORE_NUMBER:
      if (is_blank(byte)) return;
      if (byte == '+' || byte == '-') {
        scan->negative = byte == '-';
        scan->phase = AFTER_SIGN;
        return;
      }
      break;
    case AFTER_SIGN:
      break;
    case IN_DIGITS:
      if (is_blank(byte)) {
        scan->phase = AFTER_NUMBER;
        return;
      }
      break;
    case AFTER_NUMBER:
      if (is_blank(byte)) return;
      scan->phase = NOT_A_NUMBER;
      return;
    default:
      return;
  }
  if (!is_digit(byte)) {
    scan->phase = NOT_A_NUMBER;
    return;
  }
  scan->phase = IN_DIGITS;
  constexpr int kBase = 10;
  scan->magnitude = std::min(scan->magnitude * kBase + (byte - '0'), kTableNumberLimit);
}

}  // namespace

void scan_table_byte(TableLineScan* scan, unsigned char byte) {
  if (scan->cut) return;
  if (scan->in_comment) {
    if (scan->star && byte == '/') {
      scan->in_comment = false;
      scan->star = false;
      return;
    }
    scan->star = byte == '*';
    return;
  }
  if (scan->slash) {
    scan->slash = false;
    if (byte == '*') {
      // The opening asterisk may serve the closing mark too: "/*/" is a whole comment.
      scan->in_comment = true;
      scan->star = true;
      return;
    }
    take_text_byte(scan, '/');
  }
  if (byte == '/') {
    scan->slash = true;
  } else if (byte == '\r') {
    // A lone CR ends the line's text; a comment open before it has closed already.
    scan->cut = true;
  } else {
    take_text_byte(scan, byte);
  }
}

TableLineKind finish_table_line(const TableLineScan& scan, int* number) {
  TableLineScan ended = scan;
  // A "/" at the end opens nothing; a comment left open takes the rest of the line.
  if (ended.slash && !ended.cut) take_text_byte(&ended, '/');
  *number = 0;
  switch (ended.phase) {
    case BEFORE_NUMBER:
      return TABLE_LINE_EMPTY;
    case IN_DIGITS:
    case AFTER_NUMBER:
      *number = ended.negative ? -ended.magnitude : ended.magnitude;
      return TABLE_LINE_NUMBER;
    default:
      return TABLE_LINE_BAD;
  }
}

TableLineKind scan_table_line(const char* bytes, std::size_t length, int* number) {
  TableLineScan scan;
  for (std::size_t i = 0; i < length; ++i) {
    scan_table_byte(&scan, static_cast<unsigned char>(bytes[i]));
  }
  return finish_table_line(scan, number);
}

namespace {

// A table text being loaded: its name for the reports, its stream read in chunks, the
// number of the line last begun, and whether anything has been reported.
struct TableInput {
  const char* file_name;
  HostStream* file;
  unsigned char chunk[kTableChunkSize];
  std::size_t begin;
  std::size_t end;
  bool at_start;
  bool ended;
  long line_number;
  bool reported;
};

// The next byte of the file, or -1 at its end (or a failed read, which ends it too).
int next_byte(TableInput* input) {
  if (input->begin == input->end) {
    if (input->ended) return -1;
    input->begin = 0;
    input->end = host_stream_read(input->file, input->chunk, sizeof input->chunk);
    if (input->end < sizeof input->chunk) input->ended = true;
    if (input->at_start) {
      input->at_start = false;
      if (input->end >= sizeof kByteOrderMark &&
          std::memcmp(input->chunk, kByteOrderMark, sizeof kByteOrderMark) == 0) {
        input->begin = sizeof kByteOrderMark;
      }
    }
    if (input->begin == input->end) return -1;
  }
  return input->chunk[input->begin++];
}

// Reads the next line that is not empty: its kind and number. False at the end of the file.
bool next_value_line(TableInput* input, TableLineKind* kind, int* number) {
  while (true) {
    int byte = next_byte(input);
    if (byte < 0) return false;
    ++input->line_number;
    TableLineScan scan;
    for (; byte >= 0 && byte != '\n'; byte = next_byte(input)) {
      scan_table_byte(&scan, static_cast<unsigned char>(byte));
    }
    *kind = finish_table_line(scan, number);
    if (*kind != TABLE_LINE_EMPTY) return true;
  }
}

// Reads the next value line into *entry when it holds a number from lowest to highest; any
// other value line is reported with its number, and the entry keeps its value. False when
// the file has no value line left.
bool load_entry(TableInput* input, int lowest, int highest, std::uint8_t* entry) {
  TableLineKind kind = TABLE_LINE_EMPTY;
  int number = 0;
  if (!next_value_line(input, &kind, &number)) return false;
  if (kind == TABLE_LINE_NUMBER && number >= lowest && number <= highest) {
    *entry = static_cast<std::uint8_t>(number);
    return true;
  }
  constexpr std::size_t kLineNumberSize = 24;  // ":" and the digits of a long
  char where[kNameSize + kLineNumberSize];
  format_text(where, sizeof where, "%s:%ld", input->file_name, input->line_number);
  report(where, DIAG_BAD_TABLE_VALUE);
  input->reported = true;
  return true;
}

}  // namespace

void print_tables() {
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
}

OpResult load_tables(const char* file_name) {
  ConversionTables loaded = conversion_tables;
  const OpResult result = read_tables(file_name, &loaded);
  if (result == kOpDone) conversion_tables = loaded;
  return result;
}

OpResult read_tables(const char* file_name, ConversionTables* tables) {
  HostStreamPtr file = host_stream_open(file_name, kTableOpenMode);
  if (!file) {
    report(file_name, DIAG_NOT_FOUND);
    return {OP_NOT_FOUND, OP_FILE_INPUT};
  }
  TableInput input = {file_name, file.get(), {}, 0, 0, true, false, 0, false};
  // The entries in the order of their lines; from the first one without a line on, the rest
  // have none either and keep their values.
  bool complete = true;
  auto take = [&input, &complete](int lowest, std::uint8_t* entry) {
    if (complete) complete = load_entry(&input, lowest, kByteHighest, entry);
  };
  for (std::uint8_t& entry : tables->reverb_map) take(kByteLowest, &entry);
  for (std::uint8_t& entry : tables->rhythm_map) take(kByteLowest, &entry);
  for (TimbreMapEntry& entry : tables->timbre_map) {
    take(kSignedByteLowest, &entry.number);
    std::uint8_t key_shift = static_cast<std::uint8_t>(entry.key_shift);
    take(kSignedByteLowest, &key_shift);
    entry.key_shift = static_cast<std::int8_t>(key_shift);
  }
  // The upper half of the PCM map (the waves of bank 2) is printed but never loaded.
  for (std::size_t index = 0; index < kPcmMapLoaded; ++index) {
    take(kByteLowest, &tables->pcm_map[index]);
  }
  const bool bad_value = input.reported;
  if (!complete) report(file_name, DIAG_SHORT_FILE);
  // Only read from: a failing close loses nothing.
  host_stream_close(file);
  if (bad_value) return {OP_BAD_TABLE_VALUE, OP_FILE_INPUT};
  if (!complete) return {OP_SHORT_FILE, OP_FILE_INPUT};
  return kOpDone;
}
