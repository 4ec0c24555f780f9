// End to end: every argument after the option slot is a file name or pattern, processed in
// the order given, as a shell that expands the patterns passes them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e_support.h"

namespace {

Bytes song_naming(const std::string& title, const std::string& control, std::uint32_t seed) {
  SongSpec recipe;
  recipe.title = title;
  recipe.control_file_name = control;
  recipe.seed = seed;
  return make_sequence(recipe);
}

std::string listing_line(const std::string& path, const std::string& title, std::size_t size,
                         const std::string& control) {
  char line[512];
  std::snprintf(line, sizeof line, "%-24s,%-30s,%8ld,%s\n", path.c_str(), title.c_str(),
                static_cast<long>(size), control.c_str());
  return line;
}

// The whole output of one song naming base.CM6 converted from path.
std::string converted(const std::string& path, const std::string& base, const std::string& title) {
  return file_block(path, base + ".CM6", title) + control_line(base) + track_line();
}

class NamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_folder("sub");
    make_folder("other");
    write_file("sub/A.RCP", a_song);
    write_file("sub/A.CM6", a_image);
    write_file("sub/B.RCP", b_song);
    write_file("sub/B.CM6", b_image);
    write_file("other/C.RCP", c_song);
  }
  // The files of SetUp, and what a conversion of them all adds.
  Files given() const {
    return {{"sub/A.RCP", a_song},
            {"sub/A.CM6", a_image},
            {"sub/B.RCP", b_song},
            {"sub/B.CM6", b_image},
            {"other/C.RCP", c_song}};
  }
  Files all_converted() const {
    Files files = given();
    files["A.RCP"] = renamed(a_song, "A.110");
    files["A.110"] = converted_image(a_image);
    files["B.RCP"] = renamed(b_song, "B.110");
    files["B.110"] = converted_image(b_image);
    files["C.RCP"] = c_song;  // a foreign song: copied unchanged
    return files;
  }

  ScopedTempDir dir;
  Bytes a_song = song_naming("SONG A", "A.CM6", 1);
  Bytes b_song = song_naming("SONG B", "B.CM6", 2);
  Bytes c_song = song_naming("SONG C", "C.D20", 3);
  Bytes a_image = make_control_image(4);
  Bytes b_image = make_control_image(5);
};

TEST_F(NamesTest, ShellExpandedListConvertsEverySongWithOneCountAndStatus) {
  // What `kavo sub/*.RCP other/*.RCP` hands over from a shell.
  RunResult run = run_kavo_binary({"sub/A.RCP", "sub/B.RCP", "other/C.RCP"});

  expect_run(run,
             search_line("SUB/A.RCP", 1) + converted("SUB/A.RCP", "A", "SONG A") +
                 search_line("SUB/B.RCP", 1) + converted("SUB/B.RCP", "B", "SONG B") +
                 search_line("OTHER/C.RCP", 1) + file_block("OTHER/C.RCP", "C.D20", "SONG C") +
                 message(DIAG_NOT_MT32_SEQUENCE, "OTHER/C.RCP") + finished(),
             banner() + error_escapes(), 1);
  expect_files(all_converted());
}

TEST_F(NamesTest, ShellExpandedListListsEverySong) {
  RunResult run = run_kavo_binary({"-t", "sub/A.RCP", "sub/B.RCP", "other/C.RCP"});

  expect_run(run,
             listing_line("SUB/A.RCP", "SONG A", a_song.size(), "A.CM6") +
                 listing_line("SUB/B.RCP", "SONG B", b_song.size(), "B.CM6") +
                 listing_line("OTHER/C.RCP", "SONG C", c_song.size(), "C.D20"),
             banner(), 0);
  expect_files(given());
}

TEST_F(NamesTest, PatternsAndNamesMixedAreTakenInTheOrderGiven) {
  // A name first, then a pattern, then one that matches nothing, then a name again: every
  // one gets its own search and count; an error of an earlier one is still counted at the end.
  RunResult run = run_kavo_binary({"other/c", "sub/*", "nothing", "sub/a.rcp"});

  expect_run(run,
             search_line("OTHER/C.RCP", 1) + file_block("OTHER/C.RCP", "C.D20", "SONG C") +
                 message(DIAG_NOT_MT32_SEQUENCE, "OTHER/C.RCP") + search_line("SUB/*.RCP", 2) +
                 converted("SUB/A.RCP", "A", "SONG A") + converted("SUB/B.RCP", "B", "SONG B") +
                 search_finding_nothing("NOTHING.RCP") + search_line("SUB/A.RCP", 1) +
                 converted("SUB/A.RCP", "A", "SONG A") + finished(),
             banner() + error_escapes() + error_escapes(), 2);
  expect_files(all_converted());

  run = run_kavo_binary({"-t", "other/c", "nothing", "sub/*"});
  expect_run(run,
             listing_line("OTHER/C.RCP", "SONG C", c_song.size(), "C.D20") +
                 message(DIAG_NOT_FOUND, "NOTHING.RCP") +
                 listing_line("SUB/A.RCP", "SONG A", a_song.size(), "A.CM6") +
                 listing_line("SUB/B.RCP", "SONG B", b_song.size(), "B.CM6"),
             banner() + error_escapes(), 1);
}

// The line of a file named on the command line that is no sequence.
std::string passed_over(const std::string& name) {
  return printed(passed_over_format.japanese, name.c_str());
}

// What a shell hands over: a name that finds no song but names a folder as it stands is the
// songs of that folder; one that names another file (a control file beside the songs) is
// passed over with a line of its own, which counts as no error and which a listing leaves
// out. A name that finds a song as searched is that song, whatever else it names.
TEST_F(NamesTest, FoldersAndOtherFilesAsAShellHandsThemOver) {
  const std::string songs_of_sub =
      converted("SUB/A.RCP", "A", "SONG A") + converted("SUB/B.RCP", "B", "SONG B");
  const std::string song_of_other =
      file_block("OTHER/C.RCP", "C.D20", "SONG C") + message(DIAG_NOT_MT32_SEQUENCE, "OTHER/C.RCP");
  // `kavo sub/* other/*`
  expect_run(run_kavo_binary({"sub/A.CM6", "sub/A.RCP", "sub/B.CM6", "sub/B.RCP", "other/C.RCP"}),
             passed_over("sub/A.CM6") + search_line("SUB/A.RCP", 1) +
                 converted("SUB/A.RCP", "A", "SONG A") + passed_over("sub/B.CM6") +
                 search_line("SUB/B.RCP", 1) + converted("SUB/B.RCP", "B", "SONG B") +
                 search_line("OTHER/C.RCP", 1) + song_of_other + finished(),
             banner() + error_escapes(), 1);
  expect_files(all_converted());
  // `kavo sub other/`: each folder as FOLDER/* finds its songs.
  expect_run(run_kavo_binary({"sub", "other/"}),
             search_line("SUB/*.RCP", 2) + songs_of_sub + search_line("OTHER/*.RCP", 1) +
                 song_of_other + finished(),
             banner() + error_escapes(), 1);
  expect_files(all_converted());
  expect_run(run_kavo_binary({"-t", "sub/A.CM6", "sub", "other/"}),
             listing_line("SUB/A.RCP", "SONG A", a_song.size(), "A.CM6") +
                 listing_line("SUB/B.RCP", "SONG B", b_song.size(), "B.CM6") +
                 listing_line("OTHER/C.RCP", "SONG C", c_song.size(), "C.D20"),
             banner(), 0);
  // A file "sub/a" beside sub/A.RCP: the name finds the song.
  write_file("sub/a", std::string("not a song"));
  expect_run(run_kavo_binary({"sub/a"}),
             search_line("SUB/A.RCP", 1) + converted("SUB/A.RCP", "A", "SONG A") + finished(),
             banner(), 0);
  Files files = all_converted();
  files["sub/a"] = Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'n', 'g'};
  expect_files(files);
}

TEST_F(NamesTest, OnlyTheFirstArgumentCanBeAnOption) {
  // -t after a file name is a file name; so is -p, and the tables are not printed.
  RunResult run = run_kavo_binary({"sub/a", "-t", "-p"});
  expect_run(run,
             search_line("SUB/A.RCP", 1) + converted("SUB/A.RCP", "A", "SONG A") +
                 search_finding_nothing("-T.RCP") + search_finding_nothing("-P.RCP") + finished(),
             banner() + error_escapes() + error_escapes(), 2);
}

}  // namespace
