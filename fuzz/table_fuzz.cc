// Fuzz target of the table text. Any bytes are a table file, loaded over the built-in tables;
// the same bytes, cut at their first zero byte, are also one line for the line cleaners, in a
// buffer of exactly its size so that a read past it shows. What must hold:
// - the load never touches the timbre names or the upper half of the PCM map, and reports at
//   most one missing value line for each of the 516 entries;
// - the cleaners only ever delete: blanks all go, a line ends at its first CR or LF, and a
//   line without "/*" keeps its comments' bytes;
// - once at the start: printing the built-in tables gives 644 lines whose load gives the
//   built-in tables, and so does every value in every entry: tables whose loaded entries all
//   hold one byte, for each of the 256 bytes, print and load as themselves without a report.
//   (A round trip for each input would cost more than the load under test.)
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "driver/driver.h"
#include "util/path.h"
#include "util/text.h"
#include "fuzz_support.h"
#include "tables/conversion_tables.h"
#include "tables/table_text.h"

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

// Prints the program's tables, loads that text over scrambled tables and checks that the
// same tables come back without a report; returns the text.
std::string check_round_trip(const char* what) {
  const ConversionTables printed_from = conversion_tables;
  std::string text = printed_tables();
  fuzz_write_file(kPrintedName, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  int errors_before = error_count;
  conversion_tables = scrambled(printed_from);
  load_tables(kPrintedName);
  fuzz_check(same_tables(conversion_tables, printed_from), what);
  fuzz_check(error_count == errors_before, "a printed table text loads without a report");
  return text;
}

void check_cleaners(const std::uint8_t* data, std::size_t size) {
  std::size_t length = std::find(data, data + size, 0) - data;
  if (length >= static_cast<std::size_t>(kTableLineSize)) length = kTableLineSize - 1;
  const std::string line(reinterpret_cast<const char*>(data), length);

  std::vector<char> text(line.begin(), line.end());
  text.push_back('\0');
  remove_blanks(text.data());
  std::string without_blanks = line;
  without_blanks.erase(std::remove(without_blanks.begin(), without_blanks.end(), ' '),
                       without_blanks.end());
  fuzz_check(without_blanks == text.data(), "removing blanks deletes every blank and only them");

  text.assign(line.begin(), line.end());
  text.push_back('\0');
  cut_at_line_end(text.data());
  fuzz_check(line.substr(0, line.find_first_of("\r\n")) == text.data(),
             "a line ends at its first CR or LF");

  text.assign(line.begin(), line.end());
  text.push_back('\0');
  strip_comments(text.data());
  const char* kept = text.data();
  std::size_t from = 0;
  for (; *kept != '\0'; ++kept) {
    from = line.find(*kept, from);
    fuzz_check(from != std::string::npos, "stripping comments only deletes");
    ++from;
  }
  if (line.find("/*") == std::string::npos) {
    fuzz_check(line == text.data(), "a line without a comment stays as it is");
  }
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
             "the built-in tables print as 644 lines");
  fuzz_check(printed_tables() == text, "printing after a load gives the same text");
  fuzz_check(error_count == 0, "the built-in tables load without a report");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_cleaners(data, size);

  FuzzWorkspace workspace;
  fuzz_reset_program();
  // The file always exists: a table file that cannot be opened ends the program.
  fuzz_write_file(kTableName, data, size);
  load_tables(kTableName);
  fuzz_check(error_count <= kTableValueLines, "at most one report per missing value line");
  fuzz_check(std::memcmp(conversion_tables.timbre_names, builtin_conversion_tables.timbre_names,
                         sizeof conversion_tables.timbre_names) == 0,
             "a load keeps the timbre names");
  fuzz_check(
      std::equal(conversion_tables.pcm_map + kPcmMapLoaded, conversion_tables.pcm_map + kPcmMapSize,
                 builtin_conversion_tables.pcm_map + kPcmMapLoaded),
      "a load keeps the upper half of the PCM map");
  return 0;
}
