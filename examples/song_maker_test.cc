// The song makers run as a user runs them: into a folder that may not exist yet.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"

namespace {

class SongMakerTest : public ::testing::Test {
 protected:
  ScopedTempDir dir;
};

// The folder, and the folders above it, are made; one that exists already is used as it is.
TEST_F(SongMakerTest, MakesItsFolder) {
  const SongSpec example = example_song_spec();
  const Bytes sequence = make_sequence(example);
  const Bytes image = make_control_image(example.seed);
  for (const char* folder : {"new", "new/deeper/still", "new"}) {
    SCOPED_TRACE(folder);
    expect_run(run_program(MAKE_EXAMPLE_SONG_BINARY, {folder}), "", "", 0);
    EXPECT_EQ(read_file(std::string(folder) + "/EXAMPLE.RCP"), sequence);
    EXPECT_EQ(read_file(std::string(folder) + "/EXAMPLE.CM6"), image);
  }

  expect_run(run_program(MAKE_SONG_BATCH_BINARY, {"2", "songs/batch"}), "", "", 0);
  const Files batch = snapshot_folder("songs/batch");
  // MT32.CM6, then s0001 with its control file in lower case and S0002, a D-110 song.
  ASSERT_EQ(batch.size(), 4u);
  EXPECT_EQ(batch.at("MT32.CM6"), make_control_image(0));
  for (const char* name : {"s0001.rcp", "s0001.cm6", "S0002.RCP"}) {
    EXPECT_EQ(batch.count(name), 1u) << name;
  }
}

// A file where the folder should be stops the maker before it writes anything.
TEST_F(SongMakerTest, FileInPlaceOfTheFolderStops) {
  write_file("taken", std::string("a file"));
  for (const char* folder : {"taken", "taken/below"}) {
    SCOPED_TRACE(folder);
    for (const RunResult& run : {run_program(MAKE_EXAMPLE_SONG_BINARY, {folder}),
                                 run_program(MAKE_SONG_BATCH_BINARY, {"3", folder})}) {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.compare(0, std::string(folder).size() + 2, std::string(folder) + ": "), 0)
          << run.err;
      EXPECT_EQ(run.status, 1);
    }
  }
  expect_files({{"taken", Bytes{'a', ' ', 'f', 'i', 'l', 'e'}}});
}

}  // namespace
