// End to end: the command line, its options and the listing mode of the real kavo binary.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "e2e_support.h"
#include "reference_conversion.h"
#include "tables/conversion_tables.h"
#include "tables/table_text.h"

namespace {

class OptionsTest : public ::testing::Test {
 protected:
  ScopedTempDir dir;
};

TEST_F(OptionsTest, NothingToDoPrintsTheUsage) {
  write_file("T.TXT", printed_tables(builtin_conversion_tables));
  const std::vector<std::vector<std::string>> cases = {
      {}, {"-t"}, {"-tx"}, {"-c"}, {"-pc"}, {"-cT.TXT"}, {"-pcT.TXT"},
  };
  for (const auto& arguments : cases) {
    RunResult run = run_kavo_binary(arguments);
    expect_run(run, usage(), banner(), 0);
  }
  // -p alone prints the tables before the usage.
  expect_run(run_kavo_binary({"-p"}), printed_tables(builtin_conversion_tables) + usage(), banner(),
             0);
  expect_files({{"T.TXT", read_file("T.TXT")}});
}

TEST_F(OptionsTest, UsageEndsWithZeroWhateverWasCounted) {
  write_file("SHORT.TXT", std::string("1\n3\n"));  // 514 values missing
  RunResult run = run_kavo_binary({"-cSHORT.TXT"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.substr(run.out.size() - usage().size()), usage());
}

TEST_F(OptionsTest, MissingTableFileEndsTheRunAtOnce) {
  write_file("SONG.RCP", make_sequence(SongSpec{}));
  RunResult run = run_kavo_binary({"-cNOPE.TXT", "song"});
  expect_run(run, message(DIAG_NOT_FOUND, "NOPE.TXT"), banner() + error_escapes(), 1);
  run = run_kavo_binary({"-pcNOPE.TXT", "song"});
  expect_run(run, message(DIAG_NOT_FOUND, "NOPE.TXT"), banner() + error_escapes(), 1);
  expect_files({{"SONG.RCP", make_sequence(SongSpec{})}});
}

TEST_F(OptionsTest, PrintThenConvert) {
  RunResult run = run_kavo_binary({"-p", "nothing"});
  expect_run(run,
             printed_tables(builtin_conversion_tables) + search_finding_nothing("NOTHING.RCP") +
                 finished(),
             banner() + error_escapes(), 1);
}

TEST_F(OptionsTest, LoadedTablesAreUsedPrintedAndKeepTheUpperPcmMap) {
  ConversionTables edited = reference_builtin_tables();
  edited.reverb_map[0] = 9;
  edited.timbre_map[7] = {70, -12};
  for (std::size_t i = 0; i < kPcmMapSize; ++i) edited.pcm_map[i] = 5;
  write_file("EDITED.TXT", printed_tables(edited));
  ConversionTables loaded = edited;
  for (std::size_t i = kPcmMapLoaded; i < kPcmMapSize; ++i) {
    loaded.pcm_map[i] = reference_builtin_tables().pcm_map[i];
  }
  Bytes sequence = make_sequence(SongSpec{});
  Bytes image = make_control_image(3);
  make_folder("in");
  write_file("in/SONG.RCP", sequence);
  write_file("in/SONG.CM6", image);

  RunResult run = run_kavo_binary({"-pcEDITED.TXT", "in/song"});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, banner());
  std::string printed = printed_tables(loaded);
  ASSERT_GE(run.out.size(), printed.size());
  EXPECT_EQ(run.out.substr(0, printed.size()), printed);
  const Bytes expected = reference_converted(image, loaded);
  EXPECT_TRUE(read_file("SONG.110") == expected);

  // -c loads without printing.
  run = run_kavo_binary({"-cEDITED.TXT", "in/song"});
  EXPECT_EQ(run.out.substr(0, search_line("IN/SONG.RCP", 1).size()), search_line("IN/SONG.RCP", 1));
  EXPECT_TRUE(read_file("SONG.110") == expected);
}

TEST_F(OptionsTest, OptionsAreCaseSensitivePrefixesOfTheFirstArgument) {
  // -T is no option but a file name; -pfoo counts as -p.
  RunResult run = run_kavo_binary({"-T"});
  expect_run(run, search_finding_nothing("-T.RCP") + finished(), banner() + error_escapes(), 1);
  run = run_kavo_binary({"-pfoo", "x"});
  expect_run(
      run, printed_tables(builtin_conversion_tables) + search_finding_nothing("X.RCP") + finished(),
      banner() + error_escapes(), 1);
  // Every argument after the option slot is a file name, each searched in turn.
  run = run_kavo_binary({"x", "y", "z"});
  expect_run(run,
             search_finding_nothing("X.RCP") + search_finding_nothing("Y.RCP") +
                 search_finding_nothing("Z.RCP") + finished(),
             banner() + error_escapes() + error_escapes() + error_escapes(), 3);
}

std::string listing_line(const std::string& path, const std::string& title, long size,
                         const std::string& control) {
  char line[512];
  std::snprintf(line, sizeof line, "%-24s,%-30s,%8ld,%s\n", path.c_str(), title.c_str(), size,
                control.c_str());
  return line;
}

TEST_F(OptionsTest, ListingPrintsOneLinePerSongAndNothingElse) {
  make_folder("songs");
  SongSpec demo;
  demo.title = "DEMO SONG";
  demo.control_file_name = "DEMO.CM6";
  Bytes demo_song = make_sequence(demo);
  SongSpec full;
  full.title = std::string(60, 'T') + "    ";
  full.control_file_name = "";
  Bytes header_only = make_sequence(full);
  header_only.resize(kHeaderBytes);
  Bytes too_short = header_only;
  too_short.resize(kHeaderBytes - 1);
  write_file("songs/DEMO.RCP", demo_song);
  write_file("songs/FULL.RCP", header_only);
  write_file("songs/SHORT.RCP", too_short);
  write_file("songs/OTHER.TXT", demo_song);
  // A file of 2^31 bytes, sparse, is listed with the largest size a listing shows.
  write_file("songs/HUGE.RCP", demo_song);
  constexpr long long kHugeBytes = 1LL << 31;
  ASSERT_TRUE(set_file_size("songs/HUGE.RCP", kHugeBytes)) << std::strerror(errno);

  RunResult run = run_kavo_binary({"-t", "songs/*"});
  ASSERT_TRUE(set_file_size("songs/HUGE.RCP", 0));

  expect_run(run,
             listing_line("SONGS/DEMO.RCP", "DEMO SONG", demo_song.size(), "DEMO.CM6") +
                 listing_line("SONGS/FULL.RCP", full.title, kHeaderBytes, "") +
                 listing_line("SONGS/HUGE.RCP", "DEMO SONG", 2147483647, "DEMO.CM6") +
                 message(DIAG_SHORT_FILE, "SONGS/SHORT.RCP"),
             banner() + error_escapes(), 1);
  expect_run(run_kavo_binary({"-t", "nothing*"}), "", banner(), 0);
  expect_files({{"songs/DEMO.RCP", demo_song},
                {"songs/FULL.RCP", header_only},
                {"songs/SHORT.RCP", too_short},
                {"songs/OTHER.TXT", demo_song},
                {"songs/HUGE.RCP", {}}});
}

TEST_F(OptionsTest, BundledExampleConverts) {
  RunResult run = run_kavo_binary({std::string(KAVO_EXAMPLES_DIR) + "/example"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(read_file("EXAMPLE.RCP").size(),
            read_file(std::string(KAVO_EXAMPLES_DIR) + "/EXAMPLE.RCP").size());
  EXPECT_EQ(read_file("EXAMPLE.110").size(), kControlImageBytes);
}

TEST(ExampleSongTest, GeneratorMakesTheBundledFiles) {
  SongSpec recipe = example_song_spec();
  EXPECT_TRUE(make_sequence(recipe) == read_file(std::string(KAVO_EXAMPLES_DIR) + "/EXAMPLE.RCP"));
  EXPECT_TRUE(make_control_image(recipe.seed) ==
              read_file(std::string(KAVO_EXAMPLES_DIR) + "/EXAMPLE.CM6"));
}

}  // namespace
