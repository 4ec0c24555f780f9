// End to end against golden files: the bundled example and two seed songs convert to files
// that were made and checked apart from this program (see tests/golden/README.md). Nothing
// expected here is computed by the program's own code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

Bytes golden(const std::string& name) {
  Bytes bytes = read_file(std::string(KAVO_GOLDEN_DIR) + "/" + name);
  EXPECT_FALSE(bytes.empty()) << "golden file " << name << " is missing";
  return bytes;
}

std::string golden_text(const std::string& name) {
  Bytes bytes = golden(name);
  return std::string(bytes.begin(), bytes.end());
}

// A seed song: input/<song>.RCP names input/<control>.CM6.
struct Seed {
  const char* song;
  const char* control;
};
// GOLD1 names "GOLD 1  .CM6" and has a Shift-JIS title; SEEDSONG names a control file of
// 12 characters (so byte 466 changes) and has a title of 64 bytes without a terminator.
// Both hold parts and patches of all four timbre groups and every structure value.
const Seed kSeeds[] = {{"GOLD1", "GOLD1"}, {"SEEDSONG", "SEEDSONG"}};

// The runs see no variable that changes what kavo writes: run_kavo_binary leaves them out.
class GoldenTest : public ::testing::Test {
 protected:
  // Converts the seed from the folder IN into a fresh current folder with options before the
  // song's name; the .110 must equal the golden one in folder (ending in "/" or empty).
  void expect_seed_converts(const Seed& seed, std::vector<std::string> options,
                            const std::string& folder) {
    SCOPED_TRACE(seed.song);
    ScopedTempDir dir;
    const std::string song = seed.song, control = seed.control;
    Bytes sequence = golden("input/" + song + ".RCP");
    Bytes image = golden("input/" + control + ".CM6");
    make_folder("IN");
    write_file("IN/" + song + ".RCP", sequence);
    write_file("IN/" + control + ".CM6", image);

    options.push_back("IN/" + song);
    expect_run(run_kavo_binary(options), golden_text(song + ".out"), golden_text("banner.err"), 0);
    expect_files({{"IN/" + song + ".RCP", sequence},
                  {"IN/" + control + ".CM6", image},
                  {song + ".RCP", golden(song + ".RCP")},
                  {control + ".110", golden(folder + control + ".110")}});
  }
};

TEST_F(GoldenTest, BundledExampleConvertsInPlaceToItsGoldenFiles) {
  ScopedTempDir dir;
  Bytes image = read_file(std::string(KAVO_EXAMPLES_DIR) + "/EXAMPLE.CM6");
  write_file("EXAMPLE.RCP", read_file(std::string(KAVO_EXAMPLES_DIR) + "/EXAMPLE.RCP"));
  write_file("EXAMPLE.CM6", image);

  expect_run(run_kavo_binary({"EXAMPLE"}), golden_text("EXAMPLE.out"), golden_text("EXAMPLE.err"),
             0);
  expect_files({{"EXAMPLE.RCP", golden("EXAMPLE.RCP")},
                {"EXAMPLE.CM6", image},
                {"EXAMPLE.110", golden("EXAMPLE.110")}});
}

TEST_F(GoldenTest, SeedsConvertThroughTheBuiltInTables) {
  for (const Seed& seed : kSeeds) expect_seed_converts(seed, {}, "");
}

// The table text changes values of all four maps, and also two entries of the upper half of
// the PCM map, which loading must ignore.
TEST_F(GoldenTest, SeedsConvertThroughEditedTables) {
  const std::string option = "-c" + std::string(KAVO_GOLDEN_DIR) + "/edited/TABLES.TXT";
  for (const Seed& seed : kSeeds) expect_seed_converts(seed, {option}, "edited/");
}

}  // namespace
