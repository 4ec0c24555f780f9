// End to end: an output that reaches its input, by whatever path, never empties it. A song
// converted into the current folder while it stands there is rewritten in place with a
// warning; a copy onto the song itself is refused with a warning; a control file that would
// be made over its source is not opened. Stdout, stderr, status and files are compared byte
// for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "e2e_support.h"

namespace {

// One way for the output to reach the input. The current folder is `here` below the test's
// folder; setup writes the song (and its control file) below the test's folder.
struct Reach {
  const char* what;
  std::string here;
  std::function<void(const Bytes& song, const Bytes& image)> setup;
  std::string argument;
  std::string pattern;                  // as the program shows it
  std::string input;                    // the input path, as the program shows it
  std::string output;                   // the output name in the current folder
  std::vector<std::string> song_files;  // every regular name of the song, below the test's
                                        // folder (symbolic links stay links)
};

std::vector<Reach> reaches() {
  auto song_here = [](const Bytes& song, const Bytes& image) {
    make_folder("here");
    write_file("here/SONG.RCP", song);
    write_file("here/SONG.CM6", image);
  };
  auto song_there = [](const Bytes& song, const Bytes& image) {
    make_folder("here");
    make_folder("there");
    write_file("there/SONG.RCP", song);
    write_file("there/SONG.CM6", image);
  };
  return {
      {"the same path",
       "here",
       song_here,
       "SONG.RCP",
       "SONG.RCP",
       "SONG.RCP",
       "SONG.RCP",
       {"here/SONG.RCP"}},
      {"a path through the current folder",
       "here",
       song_here,
       "./SONG.RCP",
       "./SONG.RCP",
       "./SONG.RCP",
       "SONG.RCP",
       {"here/SONG.RCP"}},
      {"a path through another folder back",
       "here",
       song_here,
       "../here/SONG.RCP",
       "../HERE/SONG.RCP",
       "../HERE/SONG.RCP",
       "SONG.RCP",
       {"here/SONG.RCP"}},
#ifndef _WIN32  // Windows (wine) makes no symbolic links
      {"a symbolic link here to the song there",
       "here",
       [=](const Bytes& song, const Bytes& image) {
         song_there(song, image);
         make_symbolic_link("../there/SONG.RCP", "here/SONG.RCP");
       },
       "../there/song",
       "../THERE/SONG.RCP",
       "../THERE/SONG.RCP",
       "SONG.RCP",
       {"there/SONG.RCP"}},
      {"a symbolic link there to the song here",
       "here",
       [=](const Bytes& song, const Bytes& image) {
         make_folder("here");
         make_folder("there");
         write_file("here/SONG.RCP", song);
         write_file("there/SONG.CM6", image);
         make_symbolic_link("../here/SONG.RCP", "there/SONG.RCP");
       },
       "../there/song",
       "../THERE/SONG.RCP",
       "../THERE/SONG.RCP",
       "SONG.RCP",
       {"here/SONG.RCP"}},
#endif
      {"a hard link",
       "here",
       [=](const Bytes& song, const Bytes& image) {
         song_there(song, image);
         make_hard_link("there/SONG.RCP", "here/SONG.RCP");
       },
       "../there/song",
       "../THERE/SONG.RCP",
       "../THERE/SONG.RCP",
       "SONG.RCP",
       {"there/SONG.RCP", "here/SONG.RCP"}},
      {"another case of the names",
       "Here",
       [](const Bytes& song, const Bytes& image) {
         make_folder("Here");
         write_file("Here/song.rcp", song);
         write_file("Here/SONG.CM6", image);
       },
       "../HERE/SONG.RCP",
       "../HERE/SONG.RCP",
       "../HERE/song.rcp",
       "song.rcp",
       {"Here/song.rcp"}},
  };
}

// Sets reach up below root (the current folder) and enters its current folder; returns the
// files before the run.
Files set_up(const std::string& root, const Reach& reach, const Bytes& song, const Bytes& image) {
  reach.setup(song, image);
  Files before = snapshot_folder(root);
  EXPECT_TRUE(change_folder(reach.here.c_str()));
  return before;
}

// Runs kavo with the argument of reach, then goes back to root.
RunResult run(const std::string& root, const Reach& reach) {
  RunResult result = run_kavo_binary({reach.argument});
  EXPECT_TRUE(change_folder(root.c_str()));
  return result;
}

void expect_tree(const std::string& root, const Files& expected) {
  Files actual = snapshot_folder(root);
  for (const auto& entry : expected) {
    EXPECT_TRUE(actual.count(entry.first) == 1 && actual[entry.first] == entry.second)
        << entry.first << " is missing or differs";
  }
  for (const auto& entry : actual) {
    EXPECT_EQ(expected.count(entry.first), 1u) << "unexpected file " << entry.first;
  }
}

TEST(SameFileTest, ConversionOntoItsInputRewritesItInPlace) {
  for (const Reach& reach : reaches()) {
    SCOPED_TRACE(reach.what);
    ScopedTempDir folder;
    const Bytes song = with_trailer(large_song_naming("SONG.CM6"));
    const Bytes image = make_control_image(21);
    Files expected = set_up(folder.path, reach, song, image);

    RunResult result = run(folder.path, reach);

    expect_run(result,
               search_line(reach.pattern, 1) + file_block(reach.input, "SONG.CM6", kSongTitle) +
                   control_line("SONG") + message(DIAG_OVERWRITE, reach.output) + track_line() +
                   finished(),
               banner() + warning_escapes(), 0);
    for (const std::string& name : reach.song_files) expected[name] = renamed(song, "SONG.110");
    expected[reach.here + "/SONG.110"] = converted_image(image);
    expect_tree(folder.path, expected);
  }
}

TEST(SameFileTest, CopyOntoItsInputIsRefused) {
  const std::vector<std::pair<std::string, int>> kinds = {{"SONG.110", DIAG_ALREADY_D_SERIES},
                                                          {"SONG.D20", DIAG_NOT_MT32_SEQUENCE}};
  for (const auto& kind : kinds) {
    for (const Reach& reach : reaches()) {
      SCOPED_TRACE(std::string(reach.what) + ", naming " + kind.first);
      ScopedTempDir folder;
      const Files expected = set_up(folder.path, reach, with_trailer(large_song_naming(kind.first)),
                                    make_control_image(22));

      RunResult result = run(folder.path, reach);

      expect_run(result,
                 search_line(reach.pattern, 1) + file_block(reach.input, kind.first, kSongTitle) +
                     message(kind.second, reach.input) + message(DIAG_NOT_COPIED, reach.input) +
                     finished(),
                 banner() + error_escapes() + warning_escapes(), 1);
      expect_tree(folder.path, expected);
    }
  }
}

// The control file to be made is its own source through a link: it is not opened, so the
// source survives; the sequence is still converted.
TEST(SameFileTest, ControlFileOntoItsSourceIsNotOpened) {
  const Bytes song = with_trailer(large_song_naming("SONG.CM6"));
  const Bytes image = make_control_image(23);
  for (bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
#ifdef _WIN32
    if (!hard) continue;  // wine makes no symbolic links
#endif
    ScopedTempDir folder;
    make_folder("here");
    make_folder("there");
    write_file("there/SONG.RCP", song);
    write_file("there/SONG.CM6", image);
    if (hard) {
      ASSERT_TRUE(make_hard_link("there/SONG.CM6", "here/SONG.110"));
    } else {
      ASSERT_TRUE(make_symbolic_link("../there/SONG.CM6", "here/SONG.110"));
    }
    Files expected = snapshot_folder(folder.path);
    ASSERT_TRUE(change_folder("here"));

    RunResult result = run_kavo_binary({"../there/song"});

    ASSERT_TRUE(change_folder(folder.path.c_str()));
    expect_run(result,
               search_line("../THERE/SONG.RCP", 1) +
                   file_block("../THERE/SONG.RCP", "SONG.CM6", kSongTitle) + control_line("SONG") +
                   message(DIAG_CANNOT_OPEN, "SONG.110") + track_line() + finished(),
               banner() + error_escapes(), 1);
    expected["here/SONG.RCP"] = renamed(song, "SONG.110");
    expect_tree(folder.path, expected);
  }
}

}  // namespace
