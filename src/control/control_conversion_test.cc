#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "control/control_conversion.h"
#include "control/control_image.h"
#include "host/host.h"
#include "host/host_testing.h"
#include "tables/conversion_tables.h"
#include "tables/table_text.h"
#include "test_support.h"
#include "util/path.h"
#include "util/text.h"

namespace {

// Positions in the image, written out here as the layout of the file has them, so that a
// wrong constant in the program shows as a wrong position.
constexpr std::size_t kHeadBytes = 20020;
std::size_t part_at(std::size_t n) {
  return 160 + 16 * n;
}
std::size_t rhythm_key_at(std::size_t n) {
  return 304 + 4 * n;
}
std::size_t temporary_timbre_at(std::size_t k) {
  return 644 + 246 * k;
}
std::size_t patch_at(std::size_t n) {
  return 2612 + 8 * n;
}
std::size_t memory_timbre_at(std::size_t k) {
  return 3636 + 256 * k;
}
std::size_t partial_at(std::size_t timbre, std::size_t p) {
  return timbre + 14 + 58 * p;
}
constexpr std::size_t kStructure1 = 10;  // partials 1 and 2
constexpr std::size_t kStructure2 = 11;  // partials 3 and 4
constexpr std::size_t kBank = 4;
constexpr std::size_t kWave = 5;

constexpr std::size_t kParts = 8;
constexpr std::size_t kRhythmKeys = 85;
constexpr std::size_t kTemporaryTimbres = 8;
constexpr std::size_t kPatches = 128;
constexpr std::size_t kMemoryTimbres = 64;

// Every timbre of the head, temporary ones first.
std::vector<std::size_t> all_timbres() {
  std::vector<std::size_t> timbres;
  for (std::size_t k = 0; k < kTemporaryTimbres; ++k) timbres.push_back(temporary_timbre_at(k));
  for (std::size_t k = 0; k < kMemoryTimbres; ++k) timbres.push_back(memory_timbre_at(k));
  return timbres;
}

Bytes converted(Bytes head, const ConversionTables& tables = builtin_conversion_tables) {
  convert_control_head(head.data(), tables);
  return head;
}

Bytes head_of(const Bytes& image) {
  return Bytes(image.begin(), image.begin() + kHeadBytes);
}

// ---- The head, in memory ----

TEST(ControlHead, OnlyTheConvertedFieldsChange) {
  std::set<std::size_t> converted_fields;
  for (std::size_t i = 18; i <= 22; ++i) converted_fields.insert(i);
  converted_fields.insert(129);
  for (std::size_t n = 0; n < kParts; ++n) {
    for (std::size_t byte : {0, 1, 2, 6, 9, 11}) converted_fields.insert(part_at(n) + byte);
  }
  for (std::size_t n = 0; n < kRhythmKeys; ++n) {
    converted_fields.insert(rhythm_key_at(n));
    converted_fields.insert(rhythm_key_at(n) + 2);
  }
  for (std::size_t timbre : all_timbres()) {
    for (std::size_t p = 0; p < 4; ++p) {
      converted_fields.insert(partial_at(timbre, p) + kBank);
      converted_fields.insert(partial_at(timbre, p) + kWave);
    }
  }
  for (std::size_t n = 0; n < kPatches; ++n) {
    for (std::size_t byte : {0, 1, 2}) converted_fields.insert(patch_at(n) + byte);
  }

  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    Bytes before = head_of(make_control_image(seed));
    Bytes after = converted(before);
    for (std::size_t i = 0; i < kHeadBytes; ++i) {
      if (converted_fields.count(i) == 0) {
        ASSERT_EQ(after[i], before[i]) << "seed " << seed << ", byte " << i;
      }
    }
  }
}

TEST(ControlHead, DeviceLabelFillsItsFieldExactly) {
  Bytes head(kHeadBytes, 0xAA);
  Bytes after = converted(head);
  EXPECT_EQ(std::string(after.begin() + 18, after.begin() + 23), "D-110");
  EXPECT_EQ(after[17], 0xAA);
  EXPECT_EQ(after[23], 0xAA);
}

TEST(ControlHead, ReverbModeGoesThroughTheReverbMap) {
  struct Case {
    unsigned char mode, expected;
  };
  const Case cases[] = {{0, 1}, {1, 3}, {2, 4}, {3, 7}, {4, 4}, {255, 255}};
  for (const Case& c : cases) {
    Bytes head(kHeadBytes, 0);
    head[129] = c.mode;
    EXPECT_EQ(converted(head)[129], c.expected) << "mode " << int(c.mode);
  }
}

// The timbre step is the same for parts and patches: every part and patch holds the case.
TEST(ControlHead, TimbreOfPartsAndPatches) {
  struct Case {
    unsigned char group, number, key_shift;
    unsigned char new_group, new_number, new_key_shift;
    const char* what;
  };
  const Case cases[] = {
      {0, 7, 20, 0, 3, 20, "Honkytonk: another number, no octave"},
      {0, 4, 20, 0, 5, 32, "an octave up"},
      {0, 4, 250, 0, 5, 6, "an octave up wraps past 255"},
      {0, 57, 5, 0, 30, 249, "an octave down wraps below 0"},
      {0, 39, 20, 1, 16, 20, "number 80 moves to group 1"},
      {0, 32, 20, 1, 0, 20, "number 64 is group 1, timbre 0"},
      {0, 100, 20, 1, 54, 8, "a group-0 number above 63 still indexes the map"},
      {0, 128, 20, 0, 128, 20, "beyond the map: unchanged"},
      {0, 255, 20, 0, 255, 20, "beyond the map: unchanged"},
      {1, 0, 20, 1, 24, 32, "group 1 counts from entry 64"},
      {1, 23, 20, 0, 63, 20, "number 63 moves to group 0"},
      {1, 8, 20, 0, 48, 8, "number 48 moves to group 0, an octave down"},
      {1, 63, 20, 1, 63, 8, "the last entry"},
      {1, 64, 20, 1, 64, 20, "beyond the map: unchanged"},
      {1, 127, 20, 1, 127, 20, "beyond the map: unchanged"},
      {1, 255, 20, 1, 255, 20, "beyond the map: unchanged"},
      {2, 5, 20, 2, 5, 20, "a memory timbre stays"},
      {3, 0, 20, 3, 14, 20, "rhythm timbre through rhythm_map[64]"},
      {3, 29, 20, 3, 3, 20, "rhythm timbre through rhythm_map[93]"},
      {3, 30, 20, 3, 63, 20, "rhythm timbre through rhythm_map[94]"},
      {3, 63, 20, 3, 63, 20, "rhythm timbre through rhythm_map[127]"},
      {3, 64, 20, 3, 64, 20, "beyond the map: unchanged"},
      {4, 7, 20, 4, 7, 20, "an unknown group stays"},
      {255, 7, 20, 255, 7, 20, "an unknown group stays"},
  };
  std::vector<std::size_t> records;
  for (std::size_t n = 0; n < kParts; ++n) records.push_back(part_at(n));
  for (std::size_t n = 0; n < kPatches; ++n) records.push_back(patch_at(n));
  for (const Case& c : cases) {
    Bytes head(kHeadBytes, 0);
    for (std::size_t record : records) {
      head[record] = c.group;
      head[record + 1] = c.number;
      head[record + 2] = c.key_shift;
    }
    Bytes after = converted(head);
    for (std::size_t record : records) {
      SCOPED_TRACE(std::string(c.what) + ", record at " + std::to_string(record));
      EXPECT_EQ(after[record], c.new_group);
      EXPECT_EQ(after[record + 1], c.new_number);
      EXPECT_EQ(after[record + 2], c.new_key_shift);
    }
  }
}

// Every part gets reverb on and byte 11 at 127, and its pan reversed, whatever its timbre.
TEST(ControlHead, PartSettings) {
  struct Case {
    unsigned char group, panpot, reverb_switch, byte_11;
    unsigned char new_panpot;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 14},     // one end to the other
      {1, 14, 1, 127, 0},   // and back
      {2, 7, 200, 255, 7},  // the middle stays; a memory timbre changes the same
      {3, 15, 0, 1, 255},   // beyond the range: wraps
      {9, 255, 1, 64, 15},  // wraps; an unknown group changes the same
  };
  for (const Case& c : cases) {
    Bytes head(kHeadBytes, 0);
    for (std::size_t n = 0; n < kParts; ++n) {
      head[part_at(n)] = c.group;
      head[part_at(n) + 6] = c.reverb_switch;
      head[part_at(n) + 9] = c.panpot;
      head[part_at(n) + 11] = c.byte_11;
    }
    Bytes after = converted(head);
    for (std::size_t n = 0; n < kParts; ++n) {
      SCOPED_TRACE("part " + std::to_string(n) + ", panpot " + std::to_string(c.panpot));
      EXPECT_EQ(after[part_at(n) + 6], 1);
      EXPECT_EQ(after[part_at(n) + 9], c.new_panpot);
      EXPECT_EQ(after[part_at(n) + 11], 127);
    }
  }
}

TEST(ControlHead, RhythmKeys) {
  struct Case {
    unsigned char timbre, panpot;
    unsigned char new_timbre, new_panpot;
  };
  const Case cases[] = {
      {0, 0, 64, 14},     {63, 14, 127, 0},  {64, 7, 78, 7},    {93, 1, 67, 13},
      {94, 20, 127, 250}, {127, 3, 127, 11}, {128, 0, 128, 14}, {255, 0, 255, 14},
  };
  for (const Case& c : cases) {
    Bytes head(kHeadBytes, 0);
    for (std::size_t n = 0; n < kRhythmKeys; ++n) {
      head[rhythm_key_at(n)] = c.timbre;
      head[rhythm_key_at(n) + 2] = c.panpot;
    }
    Bytes after = converted(head);
    for (std::size_t n = 0; n < kRhythmKeys; ++n) {
      SCOPED_TRACE("key " + std::to_string(n) + ", timbre " + std::to_string(c.timbre));
      EXPECT_EQ(after[rhythm_key_at(n)], c.new_timbre);
      EXPECT_EQ(after[rhythm_key_at(n) + 2], c.new_panpot);
    }
  }
}

// Bank 1, wave 1 becomes bank 0, wave 3 on a PCM partial; a synthesised one keeps it. Half of
// the timbres carry the structure in their first byte, the other half in their second.
TEST(ControlHead, StructureDecidesThePcmPartials) {
  struct Case {
    unsigned char structure;
    bool first_pcm, second_pcm;
  };
  const Case cases[] = {
      {0, false, false}, {1, false, false},  {2, true, false},    {3, true, false},
      {4, false, true},  {5, true, true},    {6, true, true},     {7, false, false},
      {8, true, true},   {9, false, false},  {10, true, false},   {11, false, true},
      {12, true, true},  {13, false, false}, {255, false, false},
  };
  const std::vector<std::size_t> timbres = all_timbres();
  for (const Case& c : cases) {
    Bytes head(kHeadBytes, 0);
    for (std::size_t i = 0; i < timbres.size(); ++i) {
      head[timbres[i] + (i % 2 == 0 ? kStructure1 : kStructure2)] = c.structure;
      for (std::size_t p = 0; p < 4; ++p) {
        head[partial_at(timbres[i], p) + kBank] = 1;
        head[partial_at(timbres[i], p) + kWave] = 1;
      }
    }
    Bytes after = converted(head);
    for (std::size_t i = 0; i < timbres.size(); ++i) {
      // Structure 0 governs the other pair: none of it is PCM.
      bool pcm[4] = {false, false, false, false};
      std::size_t pair = i % 2 == 0 ? 0 : 2;
      pcm[pair] = c.first_pcm;
      pcm[pair + 1] = c.second_pcm;
      for (std::size_t p = 0; p < 4; ++p) {
        SCOPED_TRACE("structure " + std::to_string(c.structure) + ", timbre at " +
                     std::to_string(timbres[i]) + ", partial " + std::to_string(p + 1));
        EXPECT_EQ(after[partial_at(timbres[i], p) + kBank], pcm[p] ? 0 : 1);
        EXPECT_EQ(after[partial_at(timbres[i], p) + kWave], pcm[p] ? 3 : 1);
      }
    }
  }
}

// Every partial of every timbre is PCM (structure 12) and holds the case.
TEST(ControlHead, PcmWaveGoesThroughThePcmMap) {
  struct Case {
    unsigned char bank, wave;
    unsigned char new_bank, new_wave;
  };
  const Case cases[] = {
      {0, 1, 0, 3},       {1, 1, 0, 3},     // 0 and 1 select bank 1
      {2, 1, 2, 1},       {3, 5, 2, 5},     // above 1: bank 2, which stays
      {255, 127, 2, 127},                   // the last wave of bank 2
      {0, 53, 0, 55},     {0, 54, 2, 0},    // entry 128: bank 2, wave 0
      {0, 127, 2, 114},                     // entry 242
      {0, 200, 2, 72},    {2, 200, 2, 27},  // the index wraps: bank 2 of wave 200 is entry 72
  };
  const std::vector<std::size_t> timbres = all_timbres();
  for (const Case& c : cases) {
    Bytes head(kHeadBytes, 0);
    for (std::size_t timbre : timbres) {
      head[timbre + kStructure1] = 12;
      head[timbre + kStructure2] = 12;
      for (std::size_t p = 0; p < 4; ++p) {
        head[partial_at(timbre, p) + kBank] = c.bank;
        head[partial_at(timbre, p) + kWave] = c.wave;
      }
    }
    Bytes after = converted(head);
    for (std::size_t timbre : timbres) {
      for (std::size_t p = 0; p < 4; ++p) {
        SCOPED_TRACE("bank " + std::to_string(c.bank) + " wave " + std::to_string(c.wave) +
                     ", timbre at " + std::to_string(timbre) + ", partial " +
                     std::to_string(p + 1));
        EXPECT_EQ(after[partial_at(timbre, p) + kBank], c.new_bank);
        EXPECT_EQ(after[partial_at(timbre, p) + kWave], c.new_wave);
      }
    }
  }
}

TEST(ControlHead, ConvertsThroughTheTablesItIsGiven) {
  ConversionTables tables = builtin_conversion_tables;
  tables.reverb_map[2] = 200;
  tables.timbre_map[5] = {63, 0};     // group 0, timbre 63
  tables.timbre_map[6] = {64, 0};     // group 1, timbre 0
  tables.timbre_map[70] = {130, -1};  // beyond both groups: still group 1
  tables.rhythm_map[70] = 10;         // below the rhythm timbres: the number wraps
  tables.pcm_map[10] = 127;           // bank 1, wave 127
  tables.pcm_map[11] = 128;           // bank 2, wave 0

  Bytes head(kHeadBytes, 0);
  head[129] = 2;
  const unsigned char parts[][3] = {{0, 5, 9}, {0, 6, 9}, {1, 6, 9}, {3, 6, 9}};
  for (std::size_t n = 0; n < 4; ++n) std::copy(parts[n], parts[n] + 3, &head[part_at(n)]);
  head[rhythm_key_at(0)] = 70;
  std::size_t timbre = temporary_timbre_at(3);
  head[timbre + kStructure1] = 5;
  head[partial_at(timbre, 0) + kWave] = 10;
  head[partial_at(timbre, 1) + kWave] = 11;

  Bytes after = converted(head, tables);
  EXPECT_EQ(after[129], 200);
  const unsigned char expected[][3] = {{0, 63, 9}, {1, 0, 9}, {1, 66, 8}, {3, 202, 9}};
  for (std::size_t n = 0; n < 4; ++n) {
    EXPECT_EQ(Bytes(&after[part_at(n)], &after[part_at(n)] + 3),
              Bytes(expected[n], expected[n] + 3))
        << "part " << n;
  }
  EXPECT_EQ(after[rhythm_key_at(0)], 10);
  EXPECT_EQ(after[partial_at(timbre, 0) + kBank], 0);
  EXPECT_EQ(after[partial_at(timbre, 0) + kWave], 127);
  EXPECT_EQ(after[partial_at(timbre, 1) + kBank], 2);
  EXPECT_EQ(after[partial_at(timbre, 1) + kWave], 0);
}

// ---- The control file ----

constexpr char kSource[] = "SONG.CM6";
constexpr char kTarget[] = "SONG.110";

// What a conversion makes of source: its first 22,601 bytes, zeros for those that it lacks,
// with the head converted through the built-in tables.
Bytes expected_target(const Bytes& source) {
  Bytes image(source.begin(), source.begin() + std::min(source.size(), kControlImageBytes));
  image.resize(kControlImageBytes, 0);
  convert_control_head(image.data(), builtin_conversion_tables);
  return image;
}

class ControlFile : public ConsoleTest {
 protected:
  // The messages printed, in order, and one colour pair and one count for each error.
  void expect_reports(const std::vector<std::string>& messages) {
    std::string expected_out, expected_err;
    for (const std::string& message : messages) {
      expected_out += message;
      expected_err += std::string(kRed) + kNormal;
    }
    EXPECT_EQ(out, expected_out);
    EXPECT_EQ(err, expected_err);
    EXPECT_EQ(error_count, static_cast<int>(messages.size()));
  }

  ScopedTempDir folder_;
};

TEST_F(ControlFile, CompleteImageReplacesAnExistingTarget) {
  Bytes source = make_control_image(7);
  write_file(kSource, source);
  write_file(kTarget, Bytes(30000, 0xEE));

  EXPECT_EQ(convert_control_file(kSource, kTarget), kOpDone);
  expect_reports({});
  Bytes target = read_file(kTarget);
  ASSERT_EQ(target.size(), kControlImageBytes);
  EXPECT_EQ(target, expected_target(source));
  EXPECT_TRUE(std::equal(target.begin() + kHeadBytes, target.end(), source.begin() + kHeadBytes));
  EXPECT_EQ(read_file(kSource), source);

  // Once more, and under another name: the same bytes.
  EXPECT_EQ(convert_control_file(kSource, "AGAIN.110"), kOpDone);
  EXPECT_EQ(read_file("AGAIN.110"), target);
  expect_reports({});
}

TEST_F(ControlFile, LongerSourceGivesItsFirstImage) {
  Bytes image = make_control_image(8);
  Bytes source = image;
  source.insert(source.end(), 5000, 0x5A);
  write_file(kSource, source);

  EXPECT_EQ(convert_control_file(kSource, kTarget), kOpDone);
  expect_reports({});
  EXPECT_EQ(read_file(kTarget), expected_target(image));
}

// A short source is read as zeros where it ends, even after a conversion that filled every
// byte; a short head is reported, and a short tail once more. One too short to tell an MT-32
// image is refused, and the target of the conversion before stays as it was.
TEST_F(ControlFile, ShortSourceIsReadAsZeros) {
  struct Case {
    std::size_t size;
    int short_reports;  // -1: refused
  };
  const Case cases[] = {{0, -1},
                        {1, -1},
                        {22, -1},
                        {23, 2},
                        {kHeadBytes - 1, 2},
                        {kHeadBytes, 1},
                        {kHeadBytes + 1, 1},
                        {kControlImageBytes - 1, 1}};
  Bytes full = make_control_image(9);
  std::replace(full.begin(), full.end(), static_cast<unsigned char>(0),
               static_cast<unsigned char>(1));
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    write_file("FULL.CM6", full);
    ASSERT_EQ(convert_control_file("FULL.CM6", kTarget), kOpDone);
    start_over();

    Bytes source = make_control_image(10);
    source.resize(c.size);
    write_file(kSource, source);
    if (c.short_reports < 0) {
      EXPECT_EQ(convert_control_file(kSource, kTarget),
                (OpResult{OP_NOT_MT32_CONTROL, OP_FILE_INPUT}));
      expect_reports({message(DIAG_NOT_MT32_CONTROL, kSource)});
      EXPECT_EQ(read_file(kTarget), expected_target(full));
    } else {
      EXPECT_EQ(convert_control_file(kSource, kTarget), kOpDone);
      expect_reports(std::vector<std::string>(c.short_reports, message(DIAG_SHORT_FILE, kSource)));
      EXPECT_EQ(read_file(kTarget), expected_target(source));
    }
    start_over();
  }
}

// An MT-32 image begins with the sequencer's mark, the kind "R " and the label of an MT-32
// or a CM-64; anything else is refused before the target is opened: no target is made, and
// one already there keeps its bytes.
TEST_F(ControlFile, OnlyAnMt32ImageIsConverted) {
  auto with = [](std::size_t offset, const std::string& text) {
    Bytes image = make_control_image(16);
    std::copy(text.begin(), text.end(), image.begin() + offset);
    return image;
  };
  const std::string readme = "# KAVO\n\nA converter of MIDI songs.\n";
  const struct {
    const char* what;
    Bytes source;
    bool converted;
  } cases[] = {
      {"an MT-32 image", make_control_image(16), true},
      {"a CM-64 image", with(18, "CM-64"), true},
      {"any bytes between mark and kind", with(13, std::string("\0\xff\n", 3)), true},
      {"a text", Bytes(readme.begin(), readme.end()), false},
      {"zeros", Bytes(kControlImageBytes, 0), false},
      {"a D-110 image", with(18, "D-110"), false},
      {"the mark in small letters", with(0, "come on music"), false},
      {"the mark's last letter", with(12, "K"), false},
      {"the kind", with(16, "r "), false},
      {"the kind's blank", with(17, std::string(1, '\0')), false},
      {"an MT-32 label in small letters", with(18, "mt-32"), false},
      {"the label's last byte", with(22, "3"), false},
  };
  const Bytes before(100, 0xEE);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start_over();
    std::remove(kTarget);
    write_file(kSource, c.source);
    if (c.converted) {
      EXPECT_EQ(convert_control_file(kSource, kTarget), kOpDone);
      expect_reports({});
      EXPECT_EQ(read_file(kTarget), expected_target(c.source));
      continue;
    }
    EXPECT_EQ(convert_control_file(kSource, kTarget),
              (OpResult{OP_NOT_MT32_CONTROL, OP_FILE_INPUT}));
    expect_reports({message(DIAG_NOT_MT32_CONTROL, kSource)});
    EXPECT_FALSE(file_exists(kTarget));
    write_file(kTarget, before);
    start_over();
    EXPECT_EQ(convert_control_file(kSource, kTarget),
              (OpResult{OP_NOT_MT32_CONTROL, OP_FILE_INPUT}));
    EXPECT_EQ(read_file(kTarget), before);
    EXPECT_EQ(read_file(kSource), c.source);
  }
}

TEST_F(ControlFile, MissingSourceCreatesNoTarget) {
  EXPECT_EQ(convert_control_file("SONGS/NONE.CM6", kTarget),
            (OpResult{OP_NOT_FOUND, OP_FILE_INPUT}));
  expect_reports({message(DIAG_NOT_FOUND, "SONGS/NONE.CM6")});
  EXPECT_TRUE(snapshot_folder(folder_.path).empty());
}

TEST_F(ControlFile, TargetThatCannotBeOpened) {
  Bytes source = make_control_image(11);
  write_file(kSource, source);
  ASSERT_TRUE(make_folder(kTarget));

  EXPECT_EQ(convert_control_file(kSource, kTarget), (OpResult{OP_CANNOT_OPEN, OP_FILE_OUTPUT}));
  expect_reports({message(DIAG_CANNOT_OPEN, kTarget)});
  EXPECT_EQ(read_file(kSource), source);
}

// Both blocks meet the full disk: each write is reported, after the short read before it,
// and no target is left.
TEST_F(ControlFile, FullDiskIsReportedForHeadAndTail) {
  KAVO_NEEDS_FILE_SIZE_LIMIT();
  write_file(kSource, make_control_image(12));
  {
    ScopedFileSizeLimit no_room(0);  // every write fails, as on a full disk
    EXPECT_EQ(convert_control_file(kSource, kTarget), (OpResult{OP_CANNOT_WRITE, OP_FILE_OUTPUT}));
  }
  expect_reports({message(DIAG_CANNOT_WRITE, kTarget), message(DIAG_CANNOT_WRITE, kTarget)});
  EXPECT_FALSE(file_exists(kTarget));
  start_over();

  Bytes short_source = make_control_image(12);
  short_source.resize(100);
  write_file(kSource, short_source);
  {
    ScopedFileSizeLimit no_room(0);
    EXPECT_EQ(convert_control_file(kSource, kTarget), (OpResult{OP_CANNOT_WRITE, OP_FILE_OUTPUT}));
  }
  expect_reports({message(DIAG_SHORT_FILE, kSource), message(DIAG_CANNOT_WRITE, kTarget),
                  message(DIAG_SHORT_FILE, kSource), message(DIAG_CANNOT_WRITE, kTarget)});
  EXPECT_FALSE(file_exists(kTarget));
}

// The last calls close the new target and rename it onto the old one: a failure of either
// is a failed write, and the old target keeps its bytes.
TEST_F(ControlFile, FailedCloseOrRenameOfTheTargetIsAFailedWrite) {
  write_file(kSource, make_control_image(13));
  ASSERT_EQ(convert_control_file(kSource, kTarget), kOpDone);
  const Bytes old_target = read_file(kTarget);
  host_inject_fault(0, 0, false);
  ASSERT_EQ(convert_control_file(kSource, kTarget), kOpDone);
  long calls = host_fault_calls();

  for (long nth : {calls - 1, calls}) {
    SCOPED_TRACE("failing call " + std::to_string(nth));
    write_file(kTarget, Bytes(10, 0x42));
    start_over();
    host_inject_fault(nth, EIO, false);
    EXPECT_EQ(convert_control_file(kSource, kTarget), (OpResult{OP_CANNOT_WRITE, OP_FILE_OUTPUT}));
    host_inject_fault(0, 0, false);
    expect_reports({message(DIAG_CANNOT_WRITE, kTarget)});
    EXPECT_EQ(read_file(kTarget), Bytes(10, 0x42));
  }
  EXPECT_FALSE(old_target.empty());
}

// Whichever call to the system fails, the user is told, or the target is right; a target
// that is not right is not there. A failed read of the source leaves the image unknown, so
// no target is made.
TEST_F(ControlFile, NoFailureDamagesTheTargetUnreported) {
  Bytes source = make_control_image(14);
  write_file(kSource, source);
  const Bytes expected = expected_target(source);
  host_inject_fault(0, 0, false);
  ASSERT_EQ(convert_control_file(kSource, kTarget), kOpDone);
  long calls = host_fault_calls();
  ASSERT_GT(calls, 0);

  bool read_failed = false;
  for (long nth = 1; nth <= calls; ++nth) {
    SCOPED_TRACE("failing call " + std::to_string(nth));
    std::remove(kTarget);
    start_over();
    host_inject_fault(nth, EIO, false);
    const OpResult result = convert_control_file(kSource, kTarget);
    host_inject_fault(0, 0, false);
    if (error_count == 0) {
      EXPECT_EQ(result, kOpDone);
      EXPECT_EQ(read_file(kTarget), expected);
    } else {
      EXPECT_NE(result, kOpDone);
      EXPECT_FALSE(file_exists(kTarget));
    }
    if (out == message(DIAG_SHORT_FILE, kSource)) {
      read_failed = true;
      EXPECT_EQ(result, (OpResult{OP_SHORT_FILE, OP_FILE_INPUT}));
    }
  }
  EXPECT_TRUE(read_failed);
}

TEST_F(ControlFile, ConvertsThroughTheTablesOfTheRun) {
  Bytes source = make_control_image(15);
  source[129] = 2;
  write_file(kSource, source);
  conversion_tables.reverb_map[2] = 99;

  EXPECT_EQ(convert_control_file(kSource, kTarget), kOpDone);
  EXPECT_EQ(read_file(kTarget)[129], 99);
}

}  // namespace
