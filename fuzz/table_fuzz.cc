// Fuzz target of the table text. Any bytes are a table file, read over the built-in tables;
// the same bytes up to their first LF are also one line for the line scan. What must hold:
// - the line scan judges a line as a plain reading of it does: comments deleted (a closing
//   mark may share the opening asterisk, an open one takes the rest of the line), the text
//   ended at its first CR, then nothing, blanks and tabs; or one sign and digits with blanks
//   and tabs only around them; anything else is a bad line;
// - a read reports at most once per value line and one short file; it is true exactly when
//   it reported nothing; it never touches the timbre names or the upper half of the PCM map;
// - once at the start: printing the built-in tables gives kPrintedLines lines whose load
//   gives the built-in tables, and so does every value in every entry: tables whose loaded
//   entries all hold one byte, for each of the 256 bytes, print and load as themselves
//   without a report.
//   (A round trip for each input would cost more than the load under test.)
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "driver/driver.h"
#include "fuzz_support.h"
#include "tables/conversion_tables.h"
#include "tables/table_text.h"
#include "util/path.h"

namespace {

constexpr char kTableName[] = "TABLE.TXT";
constexpr char kPrintedName[] = "PRINTED.TXT";
constexpr std::size_t kPrintedLines = 644;

bool same_tables(const ConversionTables& a, const ConversionTables& b) {
  if (std::memcmp(a.reverb_map, b.reverb_map, sizeof a.reverb_map) != 0) return false;
  if (std::memcmp(a.rhythm_map, b.rhythm_map, sizeof a.rhythm_map) != 0) return false;
  if (std::memcmp(a.pcm_map, b.pcm_map, sizeof a.pcm_map) != 0) return false;
  if (std::memcmp(a.timbre_names, b.timbre_names, sizeof a.timbre_names) != 0) return false;
  for (std::size_t i = 0; i < kTimbreMapSize; ++i) {
    if (a.timbre_map[i].number != b.timbre_map[i].number ||
        a.timbre_map[i].key_shift != b.timbre_map[i].key_shift) {
      return false;
    }
  }
  return true;
}

// The tables with every entry that a load fills changed, so that a load that misses one
// shows.
ConversionTables scrambled(const ConversionTables& tables) {
  ConversionTables changed = tables;
  for (std::uint8_t& entry : changed.reverb_map) entry = static_cast<std::uint8_t>(~entry);
  for (std::uint8_t& entry : changed.rhythm_map) entry = static_cast<std::uint8_t>(~entry);
  for (TimbreMapEntry& entry : changed.timbre_map) {
    entry.number = static_cast<std::uint8_t>(~entry.number);
    entry.key_shift = static_cast<std::int8_t>(~entry.key_shift);
  }
  for (std::size_t i = 0; i < kPcmMapLoaded; ++i) {
    changed.pcm_map[i] = static_cast<std::uint8_t>(~changed.pcm_map[i]);
  }
  return changed;
}

// The table text of the program's tables.
std::string printed_tables() {
  const std::string& console = fuzz_console_output();
  std::size_t before = console.size();
  print_tables();
  return console.substr(before);
}

// Prints the program's tables, reads that text over scrambled tables and checks that the
// same tables come back without a report; returns the text.
std::string check_round_trip(const char* what) {
  const ConversionTables printed_from = conversion_tables;
  std::string text = printed_tables();
  fuzz_write_file(kPrintedName, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  int errors_before = error_count;
  ConversionTables loaded = scrambled(printed_from);
  fuzz_check(read_tables(kPrintedName, &loaded) == kOpDone,
             "a printed table text reads as complete");
  fuzz_check(same_tables(loaded, printed_from), what);
  fuzz_check(error_count == errors_before, "a printed table text loads without a report");
  return text;
}

// A plain reading of one line (without its LF): the line with its comments deleted and cut
// at its first CR, then taken apart.
TableLineKind plain_reading(std::string line, int* number) {
  for (std::size_t at = 0; (at = line.find("/*", at)) != std::string::npos;) {
    const std::size_t close = line.find("*/", at + 1);
    line.erase(at, close == std::string::npos ? std::string::npos : close + 2 - at);
  }
  line = line.substr(0, line.find('\r'));
  const char* blanks = " \t";
  const std::size_t first = line.find_first_not_of(blanks);
  *number = 0;
  if (first == std::string::npos) return TABLE_LINE_EMPTY;
  const std::size_t last = line.find_last_not_of(blanks);
  std::string word = line.substr(first, last + 1 - first);
  bool negative = false;
  if (word[0] == '+' || word[0] == '-') {
    negative = word[0] == '-';
    word.erase(0, 1);
  }
  if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos) {
    return TABLE_LINE_BAD;
  }
  int magnitude = 0;
  for (char digit : word) magnitude = std::min(magnitude * 10 + (digit - '0'), kTableNumberLimit);
  *number = negative ? -magnitude : magnitude;
  return TABLE_LINE_NUMBER;
}

void check_line_scan(const std::uint8_t* data, std::size_t size) {
  const std::size_t length = std::find(data, data + size, '\n') - data;
  const std::string line(reinterpret_cast<const char*>(data), length);
  int expected_number = 0;
  const TableLineKind expected = plain_reading(line, &expected_number);
  int number = 0;
  const TableLineKind kind = scan_table_line(line.data(), line.size(), &number);
  fuzz_check(kind == expected, "the scan judges a line as a plain reading does");
  fuzz_check(number == expected_number, "the scan reads the number of a plain reading");
}

// The tables with every entry that a load fills set to value.
ConversionTables filled_with(std::uint8_t value) {
  ConversionTables tables = builtin_conversion_tables;
  std::memset(tables.reverb_map, value, sizeof tables.reverb_map);
  std::memset(tables.rhythm_map, value, sizeof tables.rhythm_map);
  for (TimbreMapEntry& entry : tables.timbre_map) {
    entry.number = value;
    entry.key_shift = static_cast<std::int8_t>(value);
  }
  std::memset(tables.pcm_map, value, kPcmMapLoaded);
  return tables;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWorkspace workspace;
  fuzz_reset_program();
  constexpr int kByteValues = 256;
  for (int value = 0; value < kByteValues; ++value) {
    conversion_tables = filled_with(static_cast<std::uint8_t>(value));
    check_round_trip("every value prints and loads as itself");
  }
  conversion_tables = builtin_conversion_tables;
  std::string text = check_round_trip("the built-in tables print and load as themselves");
  fuzz_check(same_tables(conversion_tables, builtin_conversion_tables),
             "the built-in tables come back");
  fuzz_check(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) == kPrintedLines,
             "the built-in tables print as kPrintedLines lines");
  fuzz_check(printed_tables() == text, "printing after a load gives the same text");
  fuzz_check(error_count == 0, "the built-in tables load without a report");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_line_scan(data, size);

  FuzzWorkspace workspace;
  fuzz_reset_program();
  // The file always exists: one that cannot be opened is the same report every time.
  fuzz_write_file(kTableName, data, size);
  ConversionTables loaded = builtin_conversion_tables;
  const bool complete = read_tables(kTableName, &loaded) == kOpDone;
  fuzz_check(error_count <= kTableValueLines + 1,
             "at most one report per value line and one for a short file");
  fuzz_check(complete == (error_count == 0), "a read is complete when it reported nothing");
  fuzz_check(std::memcmp(loaded.timbre_names, builtin_conversion_tables.timbre_names,
                         sizeof loaded.timbre_names) == 0,
             "a load keeps the timbre names");
  fuzz_check(std::equal(loaded.pcm_map + kPcmMapLoaded, loaded.pcm_map + kPcmMapSize,
                        builtin_conversion_tables.pcm_map + kPcmMapLoaded),
             "a load keeps the upper half of the PCM map");
  return 0;
}
