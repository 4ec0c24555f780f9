// Conversion tables: the four maps from MT-32 to D-110 terms with the MT-32 timbre names,
// one program-wide object, and their table text (printing and loading).
#ifndef KAVO_TABLES_CONVERSION_TABLES_H_
#define KAVO_TABLES_CONVERSION_TABLES_H_

#include <cstddef>
#include <cstdint>

#include "host/host.h"

constexpr std::size_t kReverbMapSize = 4;
constexpr std::size_t kRhythmMapSize = 128;
constexpr std::size_t kTimbreMapSize = 128;
constexpr std::size_t kPcmMapSize = 256;
constexpr std::size_t kPcmMapLoaded = 128;  // entries that a table text replaces
constexpr std::size_t kTimbreNameSize = 11;  // 10 characters and the terminator

// One preset timbre: the D-110 timbre (below 64 group 0, else group 1 with number - 64) and
// the semitones added to the key shift of the record that uses it.
struct TimbreMapEntry {
  std::uint8_t number;
  std::int8_t key_shift;
};

struct ConversionTables {
  std::uint8_t reverb_map[kReverbMapSize];
  std::uint8_t rhythm_map[kRhythmMapSize];
  TimbreMapEntry timbre_map[kTimbreMapSize];
  std::uint8_t pcm_map[kPcmMapSize];  // bit 7: bank 2; bits 0-6: the wave
  char timbre_names[kTimbreMapSize][kTimbreNameSize];
};

// The built-in values.
extern const ConversionTables builtin_conversion_tables;
// The tables of the run: the built-in values until a table text is loaded.
extern ConversionTables conversion_tables;

// ---- Table text ----

// Size of the line buffer of the table loader.
constexpr int kTableLineSize = 256;
// Number of value lines that a load reads.
constexpr int kTableValueLines = 516;

// Prints the tables as table text (644 lines) on standard output; returns 0.
int print_tables();
// Loads the tables from the table text file_name; returns 0. When the file cannot be opened
// the program ends with error_count as its status.
int load_tables(const char* file_name);
// Reads the next value line of file into line (kTableLineSize), cleaned; 0, or 2 at the end
// of the file (reported as a short file under file_name).
int read_table_line(const char* file_name, HostStream* file, char* line);
// Deletes every comment "/*...*/" of a line in place.
void strip_comments(char* line);
// Ends text at its first CR or LF.
void cut_at_line_end(char* text);
// The number at the start of a cleaned value line as atoi reads it (blanks and tabs skipped,
// an optional sign, decimal digits up to the first other byte, 0 without digits), reduced to
// its low 8 bits.
std::uint8_t table_value(const char* text);

#endif  // KAVO_TABLES_CONVERSION_TABLES_H_
