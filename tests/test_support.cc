// Test helpers that every platform shares: songs, the program's console texts and the
// conversion tables. What touches the system lies in test_support-posix.cc and
// test_support-windows.cc.
#include "test_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "host/host.h"
#include "host/host_testing.h"
#include "tables/table_text.h"

// Builds test songs and the console texts expected for them, and isolates tests from the program's
// globals. The expected texts are filled in from the program's own Japanese formats, mostly
// through printed, so a reworded message needs no change here. printed_tables and ConsoleTest both
// use the single console capture and the global conversion_tables, so they must not overlap.
const char kSongTitle[] = "TEST SONG";
const char kRed[] = "\x1b[31m";
const char kYellow[] = "\x1b[33m";
const char kNormal[] = "\x1b[m";

namespace {

constexpr std::size_t kLargeTrackBody = 4000;  // more than a stream buffer holds
constexpr char kTrailer[] = "BYTES AFTER THE LAST TRACK";

}  // namespace

void write_file(const std::string& path, const std::string& text) {
  write_file(path, Bytes(text.begin(), text.end()));
}

std::string read_text(const std::string& path) {
  Bytes bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

// Formats twice: the first pass only measures, the second writes. For "%d" with 12, the length is
// 2 and the second call gets 3 bytes, its closing zero falling on the string's own terminator.
std::string printed(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  // The first vsnprintf uses up its argument list, so the second pass needs a copy taken
  // beforehand.
  va_copy(again, arguments);
  int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text(length > 0 ? length : 0, '\0');
  std::vsnprintf(&text[0], text.size() + 1, format, again);
  va_end(again);
  return text;
}

Bytes song_naming(const std::string& control, int tracks, std::uint32_t seed) {
  SongSpec recipe;
  recipe.title = kSongTitle;
  recipe.control_file_name = control;
  recipe.track_count = tracks;
  recipe.seed = seed;
  return make_sequence(recipe);
}

Bytes large_song_naming(const std::string& control, std::uint32_t seed) {
  SongSpec recipe;
  recipe.title = kSongTitle;
  recipe.control_file_name = control;
  recipe.seed = seed;
  recipe.track_body_bytes = kLargeTrackBody;
  return make_sequence(recipe);
}

Bytes with_trailer(Bytes bytes) {
  // The minus 1 leaves out the literal's terminating zero, so 26 bytes are appended.
  bytes.insert(bytes.end(), kTrailer, kTrailer + sizeof kTrailer - 1);
  return bytes;
}

Bytes renamed(Bytes sequence, const std::string& name) {
  if (sequence.size() < kHeaderBytes) sequence.resize(kHeaderBytes, 0);
  // The extra byte copies the terminating zero: "A.CM6" fills 6 bytes from offset 454, and the
  // rest of the old name stays behind it. Names of up to 11 characters fit the 12-byte field.
  std::memcpy(sequence.data() + kControlNameAt, name.c_str(), name.size() + 1);
  return sequence;
}

std::string message(int code, const std::string& name) {
  const OwnText* format = diagnostic_text(code);
  if (format == nullptr) return "<no message of code " + std::to_string(code) + ">";
  std::string text = format->japanese;
  // Replaces the first %s directly instead of formatting, so the message must contain one, and
  // other percent signs stay as they are.
  return text.replace(text.find("%s"), 2, name);
}

std::string file_block(const std::string& path, const std::string& control,
                       const std::string& title) {
  return printed(file_block_format.japanese, path.c_str(), control.c_str(), title.c_str());
}

std::string control_line(const std::string& base) {
  return printed(control_line_format.japanese, base.c_str());
}

std::string track_line() {
  std::string line = track_label_text.japanese;
  // Track numbers run from 1 to 18, with one newline after the last.
  for (int n = 1; n <= kTrackBlocks; ++n) line += printed(track_number_format.japanese, n);
  return line + "\n";
}

bool same_tables(const ConversionTables& a, const ConversionTables& b) {
  if (std::memcmp(a.reverb_map, b.reverb_map, sizeof a.reverb_map) != 0) return false;
  if (std::memcmp(a.rhythm_map, b.rhythm_map, sizeof a.rhythm_map) != 0) return false;
  if (std::memcmp(a.pcm_map, b.pcm_map, sizeof a.pcm_map) != 0) return false;
  if (std::memcmp(a.timbre_names, b.timbre_names, sizeof a.timbre_names) != 0) return false;
  for (std::size_t index = 0; index < kTimbreMapSize; ++index) {
    // Compared field by field, so padding bytes within an entry could not make equal tables
    // differ.
    if (a.timbre_map[index].number != b.timbre_map[index].number ||
        a.timbre_map[index].key_shift != b.timbre_map[index].key_shift) {
      return false;
    }
  }
  return true;
}

std::string printed_tables(const ConversionTables& tables) {
  const ConversionTables saved = conversion_tables;
  // print_tables takes no argument and reads the global, so the tables are swapped in for the call
  // and the saved ones put back.
  conversion_tables = tables;
  std::string out, err;
  host_console_capture(&out, &err);
  print_tables();
  // This switches capture off altogether rather than returning to an earlier one, so a ConsoleTest
  // calling this would lose its own.
  host_console_capture(nullptr, nullptr);
  conversion_tables = saved;
  return out;
}

namespace {

// The program's globals as a run starts with them.
void reset_program_state() {
  error_count = 0;
  conversion_tables = builtin_conversion_tables;
  colors_enabled = true;
  choose_output(nullptr, LocaleVariables{nullptr, nullptr, nullptr, nullptr, nullptr});
  host_inject_fault(0, 0, false);
}

}  // namespace

void ConsoleTest::SetUp() {
  reset_program_state();
  host_console_capture(&out, &err);
}

void ConsoleTest::TearDown() {
  // Capture ends while out and err still exist, since they are destroyed with the fixture.
  host_console_capture(nullptr, nullptr);
  reset_program_state();
}

// Capture stays on, and tables, colours and the chosen output keep what the previous case set.
void ConsoleTest::start_over() {
  out.clear();
  err.clear();
  error_count = 0;
}

std::ostream& operator<<(std::ostream& out, const OpResult& result) {
  return out << "{what " << result.what << ", file " << result.file << "}";
}
