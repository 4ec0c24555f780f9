// The tests' own conversion against the golden files, which were made apart from both it
// and the program, and its tables against the program's built-in ones: so the expectations
// that the other tests take from it are right, and a changed table value of the program
// shows here by its entry.
#include "reference_conversion.h"

#include <gtest/gtest.h>

#include <string>

#include "tables/conversion_tables.h"
#include "tables/table_text.h"
#include "test_support.h"

namespace {

Bytes golden(const std::string& name) {
  Bytes bytes = read_file(std::string(KAVO_GOLDEN_DIR) + "/" + name);
  EXPECT_FALSE(bytes.empty()) << "golden file " << name << " is missing";
  return bytes;
}

// The offsets where two images differ, as a short text for a failure.
std::string differences(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) {
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  }
  std::string text;
  int shown = 0;
  for (std::size_t i = 0; i < a.size() && shown < 10; ++i) {
    if (a[i] == b[i]) continue;
    text += " " + std::to_string(i);
    ++shown;
  }
  return "at" + text;
}

TEST(ReferenceConversionTest, BuiltInTablesAreTheProgramsEntryForEntry) {
  const ConversionTables& mine = reference_builtin_tables();
  const ConversionTables& program = builtin_conversion_tables;
  for (std::size_t i = 0; i < kReverbMapSize; ++i) {
    EXPECT_EQ(+mine.reverb_map[i], +program.reverb_map[i]) << "reverb_map[" << i << "]";
  }
  for (std::size_t i = 0; i < kRhythmMapSize; ++i) {
    EXPECT_EQ(+mine.rhythm_map[i], +program.rhythm_map[i]) << "rhythm_map[" << i << "]";
  }
  for (std::size_t i = 0; i < kTimbreMapSize; ++i) {
    EXPECT_EQ(+mine.timbre_map[i].number, +program.timbre_map[i].number)
        << "timbre_map[" << i << "].number";
    EXPECT_EQ(+mine.timbre_map[i].key_shift, +program.timbre_map[i].key_shift)
        << "timbre_map[" << i << "].key_shift";
    EXPECT_STREQ(mine.timbre_names[i], program.timbre_names[i]) << "timbre_names[" << i << "]";
  }
  for (std::size_t i = 0; i < kPcmMapSize; ++i) {
    EXPECT_EQ(+mine.pcm_map[i], +program.pcm_map[i]) << "pcm_map[" << i << "]";
  }
  EXPECT_TRUE(same_tables(mine, program));
}

TEST(ReferenceConversionTest, GivesTheGoldenImagesOfTheBuiltInTables) {
  const struct {
    std::string source, golden;
  } cases[] = {
      {std::string(KAVO_EXAMPLES_DIR) + "/EXAMPLE.CM6", "EXAMPLE.110"},
      {std::string(KAVO_GOLDEN_DIR) + "/input/GOLD1.CM6", "GOLD1.110"},
      {std::string(KAVO_GOLDEN_DIR) + "/input/SEEDSONG.CM6", "SEEDSONG.110"},
  };
  for (const auto& c : cases) {
    const Bytes source = read_file(c.source);
    ASSERT_FALSE(source.empty()) << c.source;
    const Bytes converted = reference_converted(source);
    const Bytes expected = golden(c.golden);
    EXPECT_TRUE(converted == expected) << c.golden << ": " << differences(converted, expected);
  }
}

// The edited text is loaded over the tests' own built-in tables, which then keep the upper
// half of the PCM map.
TEST(ReferenceConversionTest, GivesTheGoldenImagesOfEditedTables) {
  const ConversionTables saved = conversion_tables;
  conversion_tables = reference_builtin_tables();
  const std::string text = std::string(KAVO_GOLDEN_DIR) + "/edited/TABLES.TXT";
  ASSERT_EQ(load_tables(text.c_str()), kOpDone);
  const ConversionTables edited = conversion_tables;
  conversion_tables = saved;
  ASSERT_FALSE(same_tables(edited, reference_builtin_tables()));

  for (const char* song : {"GOLD1", "SEEDSONG"}) {
    const Bytes source = golden(std::string("input/") + song + ".CM6");
    const Bytes converted = reference_converted(source, edited);
    const Bytes expected = golden(std::string("edited/") + song + ".110");
    EXPECT_TRUE(converted == expected) << song << ": " << differences(converted, expected);
  }
}

}  // namespace
