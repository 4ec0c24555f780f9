/*
 * Compares the built-in conversion tables entry by entry with values typed separately, so that a
 * slip in either copy shows up as a mismatch. Regular stretches are computed from the index,
 * irregular ones come from the arrays and index sets below, and the names come from
 * reference_builtin_tables. The last test compares the tables of the run with the built-in ones as
 * raw memory, which can be relied on only while no table text has been loaded successfully in the
 * same process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "reference_conversion.h"
#include "tables/conversion_tables.h"
#include "tables/table_text.h"

namespace {

// The irregular parts of the built-in tables, as published with the program.
constexpr unsigned kTimbreNumbers[kTimbreMapSize] = {
    0,   1,   2,   4,   5,   6,   7,   3,   8,   9,   10,  11,  12,  13,  14,  15,   // 0-15
    16,  17,  18,  19,  20,  21,  22,  23,  36,  37,  39,  38,  84,  85,  86,  87,   // 16-31
    64,  65,  66,  67,  68,  69,  70,  80,  72,  73,  74,  75,  78,  78,  76,  83,   // 32-47
    32,  33,  34,  29,  24,  25,  26,  27,  28,  30,  31,  100, 101, 102, 103, 110,  // 48-63
    88,  89,  90,  91,  92,  93,  94,  95,  48,  49,  50,  50,  51,  52,  56,  57,   // 64-79
    58,  81,  59,  60,  61,  46,  62,  63,  40,  41,  42,  43,  44,  45,  47,  36,   // 80-95
    37,  96,  79,  99,  118, 97,  119, 99,  98,  104, 107, 108, 55,  71,  53,  54,   // 96-111
    116, 113, 115, 111, 112, 109, 109, 114, 124, 117, 120, 123, 121, 122, 126, 127,  // 112-127
};
// Values from 128 up have bit 7 set and mean bank 2. From entry 54 on, all the lower waves map
// there: entry 55 gives 131, which is wave 3 of bank 2.
constexpr unsigned kLowerPcmMap[kPcmMapLoaded] = {
    0,   3,   5,   7,   9,   10,  11,  12,  13,  18,  19,  21,  20,  22,  23,  24,   // 0-15
    25,  26,  27,  29,  32,  35,  38,  36,  37,  39,  40,  42,  43,  78,  79,  84,   // 16-31
    45,  48,  51,  57,  59,  58,  61,  63,  64,  66,  67,  93,  68,  70,  31,  71,   // 32-47
    43,  74,  72,  95,  98,  55,  128, 131, 133, 135, 137, 138, 139, 140, 141, 146,  // 48-63
    147, 148, 149, 150, 151, 152, 153, 154, 155, 157, 158, 160, 161, 163, 164, 165,  // 64-79
    166, 168, 184, 172, 170, 174, 173, 176, 175, 172, 183, 180, 182, 170, 187, 188,  // 80-95
    190, 194, 191, 192, 195, 193, 201, 196, 197, 198, 200, 212, 203, 204, 213, 214,  // 96-111
    216, 226, 202, 219, 181, 220, 192, 222, 242, 233, 223, 224, 232, 250, 251, 242,  // 112-127
};
// Indexed by map entry minus 64: entry 93 is element 29, the value 67.
constexpr unsigned kRhythmTimbres64To93[] = {
    78,  82,  91,  92,  93,  83,  64,  66,  68,  71,   // 64-73
    88,  102, 104, 107, 108, 109, 110, 111, 105, 106,  // 74-83
    112, 113, 103, 119, 115, 117, 116, 114, 118, 67,   // 84-93
};
// Entries whose key shift is 12. An index in neither this set nor the next must have shift 0, so a
// missing index fails the test just as a surplus one does.
const std::set<std::size_t> kOctaveUpEntries = {4,  28, 29, 30, 31, 56, 64, 65,  66,  67, 68,
                                                69, 70, 71, 79, 80, 84, 86, 104, 112, 113};
const std::set<std::size_t> kOctaveDownEntries = {57, 58, 72, 73, 77, 89, 100, 102, 127};

TEST(BuiltinTables, ReverbMap) {
  const unsigned expected[kReverbMapSize] = {1, 3, 4, 7};
  for (std::size_t i = 0; i < kReverbMapSize; ++i) {
    EXPECT_EQ(builtin_conversion_tables.reverb_map[i], expected[i]) << "entry " << i;
  }
}

TEST(BuiltinTables, RhythmMap) {
  const std::uint8_t* map = builtin_conversion_tables.rhythm_map;
  // The rhythm-setup values of the preset timbres move up into the rhythm timbres.
  for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(map[i], i + 64) << "entry " << i;
  for (std::size_t i = 64; i < 94; ++i) {
    EXPECT_EQ(map[i], kRhythmTimbres64To93[i - 64]) << "entry " << i;
  }
  // Past entry 93 there are no individual targets left: entries 94 to 127 share 127, which entry
  // 63 gives too.
  for (std::size_t i = 94; i < kRhythmMapSize; ++i) EXPECT_EQ(map[i], 127) << "entry " << i;
}

TEST(BuiltinTables, TimbreMapNumbersAndOctaves) {
  for (std::size_t i = 0; i < kTimbreMapSize; ++i) {
    const TimbreMapEntry& entry = builtin_conversion_tables.timbre_map[i];
    EXPECT_EQ(entry.number, kTimbreNumbers[i]) << "entry " << i;
    // Entry 4 gives 12, entry 57 gives -12 and entry 0 gives 0.
    int shift = kOctaveUpEntries.count(i) ? 12 : kOctaveDownEntries.count(i) ? -12 : 0;
    EXPECT_EQ(entry.key_shift, shift) << "entry " << i;
  }
  // A shift down is the signed byte 244, so that adding it wraps as an 8-bit field does.
  EXPECT_EQ(static_cast<std::uint8_t>(builtin_conversion_tables.timbre_map[57].key_shift), 244);
}

TEST(BuiltinTables, PcmMap) {
  const std::uint8_t* map = builtin_conversion_tables.pcm_map;
  for (std::size_t i = 0; i < kPcmMapLoaded; ++i) {
    EXPECT_EQ(map[i], kLowerPcmMap[i]) << "entry " << i;
  }
  // A wave of bank 2 stays the same wave of bank 2.
  for (std::size_t i = kPcmMapLoaded; i < kPcmMapSize; ++i) EXPECT_EQ(map[i], i) << "entry " << i;
}

// The names as published are typed once on the test side, in the tests' own tables.
TEST(BuiltinTables, TimbreNamesAreTenCharactersPadded) {
  for (std::size_t i = 0; i < kTimbreMapSize; ++i) {
    const char* name = builtin_conversion_tables.timbre_names[i];
    EXPECT_STREQ(name, reference_builtin_tables().timbre_names[i]) << "entry " << i;
    // A shorter literal would still compile, with its 11-byte row filled up with zeros, so the
    // blank padding to 10 characters has to be checked here.
    EXPECT_EQ(std::strlen(name), kTimbreNameSize - 1) << "entry " << i;
  }
}

TEST(BuiltinTables, RunStartsWithTheBuiltinValues) {
  // Comparing bytes works because ConversionTables is built only from one-byte values, which
  // leaves no padding that could differ.
  EXPECT_EQ(std::memcmp(&conversion_tables, &builtin_conversion_tables, sizeof conversion_tables),
            0);
}

}  // namespace
