// End to end: songs and folders crafted to make kavo read or write where it must not, and
// arguments longer than their buffers. Every file left behind is compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e_support.h"
#include "host/host.h"
#include "util/ascii.h"
#include "util/path.h"

namespace {

const char kTitle[] = "CRAFTED";

Bytes song_naming(const std::string& control) {
  SongSpec recipe;
  recipe.title = kTitle;
  recipe.control_file_name = control;
  return make_sequence(recipe);
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(ascii_upper(static_cast<unsigned char>(c)));
  return text;
}

// The search line of a pattern whose search was reported as failed.
std::string failed_search_line(const std::string& pattern) {
  return searching(pattern) + message(DIAG_NOT_FOUND, pattern) + found_count(0);
}

// A control-file name that is a path names no control file: nothing is read or written for
// it, wherever it leads, and the song is copied unchanged.
TEST(CraftedSongTest, ControlFileNameThatIsAPathNamesNoControlFile) {
  for (const std::string name :
       {"keep/MY.CM6", "keep\\MY.CM6", "A:MY.CM6", "in/MY.CM6", "keep/MY.110"}) {
    ScopedTempDir dir;
    const Bytes song = song_naming(name);
    const Bytes image = make_control_image(3);
    const Bytes precious = make_control_image(4);
    make_folder("in");
    make_folder("in/keep");
    make_folder("keep");
    make_folder("in/in");
    // A control file wherever the name could lead, and a .110 of the user's beside one.
    const Files given = {{"in/EVIL.RCP", song},     {"in/keep/MY.CM6", image},
                         {"in/A:MY.CM6", image},    {"in/in/MY.CM6", image},
                         {"in/MY.CM6", image},      {"keep/MY.CM6", image},
                         {"keep/MY.110", precious}, {"in/keep/MY.110", precious}};
    for (const auto& entry : given) write_file(entry.first, entry.second);

    RunResult run = run_kavo_binary({"in/evil"});

    expect_run(run,
               search_line("IN/EVIL.RCP", 1) + file_block("IN/EVIL.RCP", name, kTitle) +
                   message(DIAG_NOT_MT32_SEQUENCE, "IN/EVIL.RCP") + finished(),
               banner() + error_escapes(), 1);
    Files expected = given;
    expected["EVIL.RCP"] = song;
    expect_files(expected);
  }
}

// A name found on disk is one component: its folder is not split at a byte 0x5C inside it,
// so the control file is looked for beside the song.
TEST(CraftedSongTest, FoundNameHoldingA5CByteKeepsItsControlFileBesideIt) {
  const std::string song_name = "\x83\\\x83\x93\x83O";  // ソング: 83 5C 83 93 83 4F
  const struct {
    std::string sequence;  // the name on disk
    std::string base;      // of the control file that the song names
  } cases[] = {
      {song_name + ".RCP", song_name},
      {"x\\y.rcp", "SONG"},
  };
  for (const auto& c : cases) {
    ScopedTempDir dir;
    const Bytes song = song_naming(c.base + ".CM6");
    const Bytes image = make_control_image(5);
    make_folder("sub");
    write_file("sub/" + c.sequence, song);
    write_file("sub/" + c.base + ".CM6", image);
    if (!host_stream_open_in("sub/", c.sequence.c_str(), HOST_OPEN_READ)) {
      GTEST_SKIP() << "the host layer does not open " << c.sequence << " as it stands";
    }

    RunResult run = run_kavo_binary({"sub/*"});

    expect_run(run,
               search_line("SUB/*.RCP", 1) +
                   file_block("SUB/" + c.sequence, c.base + ".CM6", kTitle) + control_line(c.base) +
                   track_line() + finished(),
               banner(), 0);
    expect_files({{"sub/" + c.sequence, song},
                  {"sub/" + c.base + ".CM6", image},
                  {c.sequence, renamed(song, c.base + ".110")},
                  {c.base + ".110", converted_image(image)}});
  }
}

// ".RCP" in a folder's name does not make every file of that folder a sequence: the control
// file beside the song is read, never rewritten as a song.
TEST(CraftedFolderTest, FolderNamedLikeASequenceHoldsOnlyItsSequences) {
  ScopedTempDir dir;
  const Bytes song = song_naming("SONG.CM6");
  const Bytes image = make_control_image(6);
  make_folder("old.rcp");
  write_file("old.rcp/SONG.RCP", song);
  write_file("old.rcp/SONG.CM6", image);

  ASSERT_TRUE(change_folder("old.rcp"));
  RunResult run = run_kavo_binary({"../old.rcp/*"});
  ASSERT_TRUE(change_folder(dir.path.c_str()));

  expect_run(run,
             search_line("../OLD.RCP/*.RCP", 1) +
                 file_block("../OLD.RCP/SONG.RCP", "SONG.CM6", kTitle) + control_line("SONG") +
                 message(DIAG_OVERWRITE, "SONG.RCP") + track_line() + finished(),
             banner() + warning_escapes(), 0);
  expect_files({{"old.rcp/SONG.RCP", renamed(song, "SONG.110")},
                {"old.rcp/SONG.CM6", image},
                {"old.rcp/SONG.110", converted_image(image)}});
}

// A pattern longer than its buffer is no pattern that matches nothing: it is reported and
// counted, in both modes.
TEST(CraftedArgumentTest, PatternTooLongForItsBufferIsReported) {
  ScopedTempDir dir;
  const std::string argument(kNameSize, 'a');
  const std::string shown(kNameSize - 1, 'A');  // as much of the pattern as its buffer holds

  expect_run(run_kavo_binary({argument}), failed_search_line(shown) + finished(),
             banner() + error_escapes(), 1);
  expect_run(run_kavo_binary({"-t", argument}), message(DIAG_NOT_FOUND, shown),
             banner() + error_escapes(), 1);
  expect_files({});
}

// A found file whose folder and name together are longer than a path buffer is reported
// with its whole path and counted, and the run goes on.
TEST(CraftedArgumentTest, FoundPathTooLongForItsBufferIsReportedWhole) {
  ScopedTempDir dir;
  // A folder whose pattern fits, with a name that makes the path too long.
  constexpr std::size_t kFolderLength = kNameSize - 60;  // the pattern adds "*.RCP"
  std::string folder;
  for (char part = 'd'; folder.size() < kFolderLength; ++part) {
    const std::size_t room = kFolderLength - folder.size();
    folder += std::string(room < 200 ? room : 200, part) + "/";
  }
  ASSERT_TRUE(make_deep_folders(folder.substr(0, folder.size() - 1)));
  const std::string name = std::string(100, 's') + ".rcp";
  const Bytes song = song_naming("SONG.CM6");
  write_deep_file(folder + name, song);
  write_file("OK.RCP", song_naming("OK.D20"));
  ASSERT_EQ(read_deep_file(folder + name), song);
  const std::string whole = upper(folder) + name;

  RunResult run = run_kavo_binary({folder + "*", "ok"});

  expect_run(run,
             search_line(upper(folder) + "*.RCP", 1) + message(DIAG_NOT_FOUND, whole) +
                 search_line("OK.RCP", 1) + file_block("OK.RCP", "OK.D20", kTitle) +
                 message(DIAG_NOT_MT32_SEQUENCE, "OK.RCP") + message(DIAG_NOT_COPIED, "OK.RCP") +
                 finished(),
             banner() + error_escapes() + error_escapes() + warning_escapes(), 2);
  expect_run(run_kavo_binary({"-t", folder + "*"}), message(DIAG_NOT_FOUND, whole),
             banner() + error_escapes(), 1);
  // Where one path cannot reach the song, the snapshot does not see it; where the system
  // takes longer paths than the program's buffers (Windows), it does.
  Files expected = {{"OK.RCP", song_naming("OK.D20")}};
  if (snapshot_folder(".").count(folder + name) == 1) expected[folder + name] = song;
  expect_files(expected);
  EXPECT_EQ(read_deep_file(folder + name), song);
}

}  // namespace
