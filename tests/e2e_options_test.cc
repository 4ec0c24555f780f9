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

// A table that did not load ends the run after its load, as one that cannot be opened does,
// whether a song follows or not.
TEST_F(OptionsTest, ShortTableFileEndsTheRunBeforeTheUsage) {
  write_file("SHORT.TXT", std::string("1\n3\n"));  // 514 values missing
  expect_run(run_kavo_binary({"-cSHORT.TXT"}), message(DIAG_SHORT_FILE, "SHORT.TXT"),
             banner() + error_escapes(), 1);
}

TEST_F(OptionsTest, MissingTableFileEndsTheRunAtOnce) {
  write_file("SONG.RCP", make_sequence(SongSpec{}));
  RunResult run = run_kavo_binary({"-cNOPE.TXT", "song"});
  expect_run(run, message(DIAG_NOT_FOUND, "NOPE.TXT"), banner() + error_escapes(), 1);
  run = run_kavo_binary({"-pcNOPE.TXT", "song"});
  expect_run(run, message(DIAG_NOT_FOUND, "NOPE.TXT"), banner() + error_escapes(), 1);
  expect_files({{"SONG.RCP", make_sequence(SongSpec{})}});
}

// The lines of a table text, each with its line end.
std::vector<std::string> lines_of_text(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; start < text.size(); start = end) {
    end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

// A line is one line however long, a NUL byte is a byte like any other: the built-in tables
// with a long label, a long run of blanks and a comment holding a NUL load as themselves.
TEST_F(OptionsTest, LongLinesAndNulBytesInCommentsLoadAsWritten) {
  const std::string printed = printed_tables(reference_builtin_tables());
  std::vector<std::string> lines = lines_of_text(printed);
  lines[0] = "/*" + std::string(600, 'x') + "*/ 1 \n";       // reverb 0, built-in 1
  lines[1] = std::string(300, ' ') + "3\n";                  // reverb 1, built-in 3
  lines[2] = "/*" + std::string(1, '\0') + "*/" + lines[2];  // reverb 2
  write_file("LONG.TXT", joined(lines));

  expect_run(run_kavo_binary({"-pcLONG.TXT", "nothing*"}),
             printed + search_line("NOTHING*.RCP", 0) + finished(), banner(), 0);
  expect_files({{"LONG.TXT", read_file("LONG.TXT")}});
}

// A table that did not load as written converts nothing: every line that holds no value of
// its entry is reported with its number, a file that ends early once, and the run ends after
// the load with their count, the tables unprinted and the outputs of an earlier run kept.
TEST_F(OptionsTest, TableThatDoesNotLoadAsWrittenConvertsNothing) {
  const std::vector<std::string> printed =
      lines_of_text(printed_tables(reference_builtin_tables()));
  const std::string nul = std::string(1, '\0');
  const struct {
    const char* what;
    std::vector<std::pair<int, std::string>> changes;  // line number (from 1), new line
    int keep_lines;                                    // of the text, 0: all
    std::vector<std::pair<int, std::string>> reports;  // code, name
  } cases[] = {
      {"a value above 255", {{1, "256\n"}}, 0, {{DIAG_BAD_TABLE_VALUE, "T.TXT:1"}}},
      {"a negative value outside the timbre block",
       {{5, "/*Rythm_set[0]->*/ -1 \n"}},
       0,
       {{DIAG_BAD_TABLE_VALUE, "T.TXT:5"}}},
      {"a timbre number below -128", {{133, "-129\n"}}, 0, {{DIAG_BAD_TABLE_VALUE, "T.TXT:133"}}},
      {"blanks inside a number",
       {{2, "/*Reverb_mode[1]->*/ 3 4 \n"}},
       0,
       {{DIAG_BAD_TABLE_VALUE, "T.TXT:2"}}},
      {"a line beginning with a NUL byte",
       {{6, nul + "/*Rythm_set[1]->*/ 64 \n"}},
       0,
       {{DIAG_BAD_TABLE_VALUE, "T.TXT:6"}}},
      {"two bad lines",
       {{3, "x\n"}, {400, "/*Pcm_no[11]->*/ 12abc \n"}},
       0,
       {{DIAG_BAD_TABLE_VALUE, "T.TXT:3"}, {DIAG_BAD_TABLE_VALUE, "T.TXT:400"}}},
      {"a file that ends early", {}, 2, {{DIAG_SHORT_FILE, "T.TXT"}}},
      {"a bad line and an early end",
       {{2, "+\n"}},
       10,
       {{DIAG_BAD_TABLE_VALUE, "T.TXT:2"}, {DIAG_SHORT_FILE, "T.TXT"}}},
  };
  make_folder("in");
  const Bytes sequence = make_sequence(SongSpec{});
  const Bytes image = make_control_image(4);
  write_file("in/SONG.RCP", sequence);
  write_file("in/SONG.CM6", image);
  const std::string earlier = "outputs of an earlier run";
  write_file("SONG.RCP", earlier);
  write_file("SONG.110", earlier);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = printed;
    for (const auto& change : c.changes) lines[change.first - 1] = change.second;
    if (c.keep_lines > 0) lines.resize(c.keep_lines);
    const std::string text = joined(lines);
    write_file("T.TXT", text);
    std::string out;
    std::string err = banner();
    for (const auto& report : c.reports) {
      out += message(report.first, report.second);
      err += error_escapes();
    }
    const int status = static_cast<int>(c.reports.size());
    for (const char* option : {"-cT.TXT", "-pcT.TXT"}) {
      expect_run(run_kavo_binary({option, "in/song"}), out, err, status);
    }
    expect_files({{"in/SONG.RCP", sequence},
                  {"in/SONG.CM6", image},
                  {"SONG.RCP", Bytes(earlier.begin(), earlier.end())},
                  {"SONG.110", Bytes(earlier.begin(), earlier.end())},
                  {"T.TXT", Bytes(text.begin(), text.end())}});
  }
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

// -c and -pc as a shell user writes them, the table file as the next argument: the same
// run as with the name joined to the option.
TEST_F(OptionsTest, TableFileMayBeTheNextArgument) {
  ConversionTables edited = reference_builtin_tables();
  edited.reverb_map[1] = 0;
  edited.timbre_map[3] = {90, 7};
  write_file("EDITED.TXT", printed_tables(edited));
  write_file("SHORT.TXT", std::string("1\n3\n"));
  const Bytes sequence = make_sequence(SongSpec{});
  const Bytes image = make_control_image(5);
  make_folder("in");
  write_file("in/SONG.RCP", sequence);
  write_file("in/SONG.CM6", image);
  const Files inputs = snapshot_folder(".");
  Files converted = inputs;
  converted["SONG.RCP"] = renamed(sequence, "SONG.110");
  converted["SONG.110"] = reference_converted(image, edited);
  const std::string conversion = search_line("IN/SONG.RCP", 1) +
                                 file_block("IN/SONG.RCP", "SONG.CM6", SongSpec{}.title) +
                                 control_line("SONG") + track_line() + finished();

  expect_run(run_kavo_binary({"-c", "EDITED.TXT", "in/song"}), conversion, banner(), 0);
  expect_files(converted);
  ASSERT_TRUE(remove_file("SONG.RCP") && remove_file("SONG.110"));
  expect_run(run_kavo_binary({"-pc", "EDITED.TXT", "in/song"}), printed_tables(edited) + conversion,
             banner(), 0);
  expect_files(converted);
  ASSERT_TRUE(remove_file("SONG.RCP") && remove_file("SONG.110"));

  // Without a song the file is loaded as for -cSHORT.TXT: the short file is told and ends
  // the run. A missing file ends the run before any song.
  const std::string short_load = message(DIAG_SHORT_FILE, "SHORT.TXT");
  for (const char* option : {"-c", "-pc"}) {
    SCOPED_TRACE(option);
    const RunResult joined = run_kavo_binary({option + std::string("SHORT.TXT")});
    ASSERT_EQ(joined.out.compare(0, short_load.size(), short_load), 0) << joined.out;
    EXPECT_EQ(joined.status, 1);
    expect_run(run_kavo_binary({option, "SHORT.TXT"}), joined.out, joined.err, joined.status);
    expect_run(run_kavo_binary({option, "NOPE.TXT", "in/song"}),
               message(DIAG_NOT_FOUND, "NOPE.TXT"), banner() + error_escapes(), 1);
  }
  expect_files(inputs);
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
