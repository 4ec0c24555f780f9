// Conversion tables: the four maps from MT-32 to D-110 terms with the MT-32 timbre names,
// one program-wide object.
#ifndef KAVO_TABLES_CONVERSION_TABLES_H_
#define KAVO_TABLES_CONVERSION_TABLES_H_

#include <cstddef>
#include <cstdint>

constexpr std::size_t kReverbMapSize = 4;
constexpr std::size_t kRhythmMapSize = 128;
constexpr std::size_t kTimbreMapSize = 128;
constexpr std::size_t kPcmMapSize = 256;
constexpr std::size_t kPcmMapLoaded = 128;   // entries that a table text replaces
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

#endif  // KAVO_TABLES_CONVERSION_TABLES_H_
