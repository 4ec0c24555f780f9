// End to end: real faults of the system, not injected ones. A full disk (/dev/full, and a
// tiny tmpfs in a private mount namespace), targets that cannot be written (run with the
// rights of an unprivileged user), folders where files are expected, and files that vanish
// while the program runs. Each is reported, the inputs survive, and the next song is done.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "e2e_support.h"

namespace {

// ---- A full disk ----

// Outputs that lead to a device are not written at all: each is refused as an output that
// cannot be opened, and the batch goes on.
TEST(FullDisk, DevFullTargetsAreReportedAndTheBatchGoesOn) {
  if (access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "/dev/full cannot be opened for writing here (it may be for root only)";
  }
  ScopedTempDir dir;
  mkdir("in", 0755);
  const Bytes a = large_song_naming("A.CM6", 1);
  const Bytes b = large_song_naming("B.110", 2);
  const Bytes c = song_naming("C.CM6", kTrackBlocks, 3);
  const Bytes image_a = make_control_image(1);
  const Bytes image_c = make_control_image(3);
  write_file("in/A.RCP", a);
  write_file("in/A.CM6", image_a);
  write_file("in/B.RCP", b);
  write_file("in/C.RCP", c);
  write_file("in/C.CM6", image_c);
  for (const char* full : {"A.RCP", "A.110", "B.RCP"}) ASSERT_EQ(symlink("/dev/full", full), 0);
  const Files before = snapshot_folder(".");

  RunResult run = run_kavo_binary({"in/*"});

  expect_run(run,
             search_line("IN/*.RCP", 3) + file_block("IN/A.RCP", "A.CM6", kSongTitle) +
                 control_line("A") + message(DIAG_CANNOT_OPEN, "A.110") +
                 message(DIAG_CANNOT_OPEN, "A.RCP") + file_block("IN/B.RCP", "B.110", kSongTitle) +
                 message(DIAG_ALREADY_D_SERIES, "IN/B.RCP") + message(DIAG_CANNOT_OPEN, "B.RCP") +
                 file_block("IN/C.RCP", "C.CM6", kSongTitle) + control_line("C") + track_line() +
                 finished(),
             banner() + error_escapes() + error_escapes() + error_escapes() + error_escapes(), 4);
  Files expected = before;
  expected["C.RCP"] = renamed(c, "C.110");
  expected["C.110"] = converted_image(image_c);
  expect_files(expected);
}

// A tmpfs of a few KB, mounted in a mount namespace of the child's own, so that nothing is
// left mounted whatever happens.
constexpr char kTinyDiskOptions[] = "size=64k";
constexpr int kCannotMount = 126;

bool enter_tiny_disk(const std::string& mount_point) {
  return unshare(CLONE_NEWNS) == 0 &&
         mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", mount_point.c_str(), "tmpfs", 0, kTinyDiskOptions) == 0 &&
         chdir(mount_point.c_str()) == 0;
}

// Whether this process may mount a tmpfs in a namespace of its own; why not, if not.
bool tiny_disk_possible(std::string* why) {
  ScopedTempDir probe;
  const std::string mount_point = probe.path;
  pid_t child = fork();
  if (child == 0) _exit(enter_tiny_disk(mount_point) ? 0 : errno);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  *why = std::strerror(WIFEXITED(status) ? WEXITSTATUS(status) : EPERM);
  return false;
}

class TinyDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!tiny_disk_possible(&why)) {
      GTEST_SKIP() << "a tmpfs cannot be mounted in a private mount namespace here: " << why;
    }
    mkdir("in", 0755);
    mkdir("disk", 0755);
    mkdir("after", 0755);
  }
  // Runs a shell on the tiny disk: prepare (a command), then the disk is filled up, then kavo
  // runs with arguments; the files left on the disk are copied to after/.
  RunResult run_on_full_disk(const std::string& prepare, const std::vector<std::string>& args) {
    const std::string script = prepare +
                               " && cat /dev/zero > FILLER 2>/dev/null;"
                               " \"$KAVO\" \"$@\"; status=$?; rm -f FILLER;"
                               " cp * ../after/ 2>/dev/null; exit $status";
    std::vector<std::string> words = {"-c", script, "sh"};
    words.insert(words.end(), args.begin(), args.end());
    const std::string mount_point = dir.path + "/disk";
    RunResult run = run_program("/bin/sh", words, {"KAVO=" + kavo_binary()}, [=] {
      if (!enter_tiny_disk(mount_point)) _exit(kCannotMount);
    });
    EXPECT_NE(run.status, kCannotMount);
    return run;
  }

  ScopedTempDir dir;
};

// The new control file finds no room, so the song, which would name it, is left as it was
// and converted by a later run once there is room.
TEST_F(TinyDisk, SongInPlaceWhoseControlFileFindsNoRoomIsLeftAsItWas) {
  const Bytes song = song_naming("SONG.CM6", kTrackBlocks, 4);
  const Bytes image = make_control_image(4);
  write_file("in/SONG.RCP", song);
  write_file("in/SONG.CM6", image);

  RunResult run = run_on_full_disk("cp ../in/SONG.RCP ../in/SONG.CM6 .", {"song"});

  expect_run(run,
             search_line("SONG.RCP", 1) + file_block("SONG.RCP", "SONG.CM6", kSongTitle) +
                 control_line("SONG") + message(DIAG_CANNOT_WRITE, "SONG.110") +
                 message(DIAG_CANNOT_WRITE, "SONG.110") + finished(),
             banner() + error_escapes() + error_escapes(), 2);
  EXPECT_TRUE(read_file("after/SONG.RCP") == song);
  EXPECT_TRUE(read_file("after/SONG.CM6") == image);
  EXPECT_EQ(snapshot_folder("after").size(), 2u);
}

TEST_F(TinyDisk, OutputsOntoAFullDiskAreReportedAndTheInputsKept) {
  const Bytes copied = large_song_naming("D.110", 5);
  const Bytes song = large_song_naming("SONG.CM6", 6);
  const Bytes image = make_control_image(6);
  write_file("in/D.RCP", copied);
  write_file("in/SONG.RCP", song);
  write_file("in/SONG.CM6", image);
  const Files before = snapshot_folder("in");

  RunResult run = run_on_full_disk("true", {"../in/*"});

  expect_run(run,
             search_line("../IN/*.RCP", 2) + file_block("../IN/D.RCP", "D.110", kSongTitle) +
                 message(DIAG_ALREADY_D_SERIES, "../IN/D.RCP") +
                 message(DIAG_CANNOT_WRITE, "D.RCP") +
                 file_block("../IN/SONG.RCP", "SONG.CM6", kSongTitle) + control_line("SONG") +
                 message(DIAG_CANNOT_WRITE, "SONG.110") + message(DIAG_CANNOT_WRITE, "SONG.110") +
                 track_line() + message(DIAG_CANNOT_WRITE, "SONG.RCP") + finished(),
             banner() + error_escapes() + error_escapes() + error_escapes() + error_escapes() +
                 error_escapes(),
             5);
  EXPECT_TRUE(snapshot_folder("in") == before);
  // No output is left in part, and no new file of one either.
  EXPECT_EQ(snapshot_folder("after").size(), 0u);
}

// ---- Targets that cannot be written ----

class Unwritable : public ::testing::Test {
 protected:
  void SetUp() override {
    // The unprivileged user must be able to reach and read everything.
    chmod(dir.path.c_str(), 0755);
    mkdir("in", 0755);
  }
  RunResult run_as_unprivileged(const std::string& folder, const std::vector<std::string>& args) {
    EXPECT_EQ(chdir(folder.c_str()), 0);
    RunResult run = run_kavo_binary(args, {}, unprivileged());
    EXPECT_EQ(chdir(dir.path.c_str()), 0);
    return run;
  }
  bool skipped(const RunResult& run) { return run.status == kCannotDropRights && run.out.empty(); }

  ScopedTempDir dir;
};

TEST_F(Unwritable, FolderThatCannotBeWrittenIsReportedForEveryOutput) {
  write_file("in/D.RCP", song_naming("D.D20"));
  write_file("in/SONG.RCP", song_naming("SONG.CM6"));
  write_file("in/SONG.CM6", make_control_image(7));
  mkdir("locked", 0555);
  const Files before = snapshot_folder(".");

  RunResult run = run_as_unprivileged("locked", {"../in/*"});
  if (skipped(run)) GTEST_SKIP() << "the rights of an unprivileged user cannot be taken here";

  expect_run(run,
             search_line("../IN/*.RCP", 2) + file_block("../IN/D.RCP", "D.D20", kSongTitle) +
                 message(DIAG_NOT_MT32_SEQUENCE, "../IN/D.RCP") +
                 message(DIAG_CANNOT_OPEN, "D.RCP") +
                 file_block("../IN/SONG.RCP", "SONG.CM6", kSongTitle) + control_line("SONG") +
                 message(DIAG_CANNOT_OPEN, "SONG.110") + message(DIAG_CANNOT_OPEN, "SONG.RCP") +
                 finished(),
             banner() + error_escapes() + error_escapes() + error_escapes() + error_escapes(), 4);
  EXPECT_TRUE(snapshot_folder(".") == before);
}

TEST_F(Unwritable, ReadOnlyFilesAreNeitherRewrittenNorReplaced) {
  const Bytes song = song_naming("SONG.CM6");
  const Bytes image = make_control_image(8);
  const Bytes old_copy(500, 0x44);
  mkdir("open", 0755);
  ASSERT_EQ(chmod("open", 0777), 0);  // writable for everyone, whatever the umask
  write_file("open/SONG.RCP", song);
  write_file("open/SONG.CM6", image);
  write_file("open/D.RCP", old_copy);
  write_file("in/D.RCP", song_naming("D.D20"));
  for (const char* path : {"open/SONG.RCP", "open/D.RCP"}) ASSERT_EQ(chmod(path, 0444), 0);
  const Files before = snapshot_folder(".");

  RunResult in_place = run_as_unprivileged("open", {"song"});
  if (skipped(in_place)) GTEST_SKIP() << "the rights of an unprivileged user cannot be taken here";
  RunResult copy = run_as_unprivileged("open", {"../in/d"});

  expect_run(in_place,
             search_line("SONG.RCP", 1) + file_block("SONG.RCP", "SONG.CM6", kSongTitle) +
                 control_line("SONG") + message(DIAG_CANNOT_OPEN, "SONG.RCP") + finished(),
             banner() + error_escapes(), 1);
  expect_run(copy,
             search_line("../IN/D.RCP", 1) + file_block("../IN/D.RCP", "D.D20", kSongTitle) +
                 message(DIAG_NOT_MT32_SEQUENCE, "../IN/D.RCP") +
                 message(DIAG_CANNOT_OPEN, "D.RCP") + finished(),
             banner() + error_escapes() + error_escapes(), 2);
  Files expected = before;
  expected["open/SONG.110"] = converted_image(image);
  expect_files(expected);
}

// A folder that cannot be read may hold songs: the search that fails there is reported, not
// taken for a folder without songs.
TEST_F(Unwritable, FolderThatCannotBeReadIsReported) {
  write_file("in/SONG.RCP", song_naming("SONG.D20"));
  ASSERT_EQ(chmod("in", 0311), 0);  // it may be passed through, but not listed
  mkdir("out", 0777);
  ASSERT_EQ(chmod("out", 0777), 0);

  RunResult run = run_as_unprivileged("out", {"../in/*"});
  ASSERT_EQ(chmod("in", 0755), 0);
  if (skipped(run)) GTEST_SKIP() << "the rights of an unprivileged user cannot be taken here";

  const std::string pattern = "../IN/*.RCP";
  expect_run(run,
             searching(pattern) + message(DIAG_NOT_FOUND, pattern) + found_count(0) + finished(),
             banner() + error_escapes(), 1);
  expect_files({{"in/SONG.RCP", song_naming("SONG.D20")}});
}

// ---- Folders where files are expected ----

class Folders : public ::testing::Test {
 protected:
  ScopedTempDir dir;
};

TEST_F(Folders, FolderNamedLikeAnInputIsNoFile) {
  const Bytes song = song_naming("B.CM6");
  mkdir("in", 0755);
  mkdir("in/A.RCP", 0755);  // no song: the search passes it over
  mkdir("in/B.CM6", 0755);  // no control file: it cannot be opened
  mkdir("TABLES", 0755);    // no table text: it cannot be opened either
  write_file("in/B.RCP", song);

  RunResult run = run_kavo_binary({"in/*"});
  RunResult tables = run_kavo_binary({"-cTABLES", "in/*"});

  expect_run(run,
             search_line("IN/*.RCP", 1) + file_block("IN/B.RCP", "B.CM6", kSongTitle) +
                 control_line("B") + message(DIAG_NOT_FOUND, "IN/B.CM6") + track_line() +
                 finished(),
             banner() + error_escapes(), 1);
  expect_run(tables, message(DIAG_NOT_FOUND, "TABLES"), banner() + error_escapes(), 1);
  expect_files({{"in/B.RCP", song}, {"B.RCP", renamed(song, "B.110")}});
}

TEST_F(Folders, FolderInThePlaceOfAnOutputIsReported) {
  const Bytes converted = song_naming("B.CM6");
  const Bytes copied = song_naming("C.D20");
  const Bytes image = make_control_image(9);
  mkdir("in", 0755);
  write_file("in/B.RCP", converted);
  write_file("in/B.CM6", image);
  write_file("in/C.RCP", copied);
  for (const char* output : {"B.RCP", "B.110", "C.RCP"}) mkdir(output, 0755);

  RunResult run = run_kavo_binary({"in/*"});

  expect_run(run,
             search_line("IN/*.RCP", 2) + file_block("IN/B.RCP", "B.CM6", kSongTitle) +
                 control_line("B") + message(DIAG_CANNOT_OPEN, "B.110") +
                 message(DIAG_CANNOT_OPEN, "B.RCP") + file_block("IN/C.RCP", "C.D20", kSongTitle) +
                 message(DIAG_NOT_MT32_SEQUENCE, "IN/C.RCP") + message(DIAG_CANNOT_OPEN, "C.RCP") +
                 finished(),
             banner() + error_escapes() + error_escapes() + error_escapes() + error_escapes(), 4);
  expect_files({{"in/B.RCP", converted}, {"in/B.CM6", image}, {"in/C.RCP", copied}});
}

// ---- Files that vanish while the program runs ----

// The song, or its control file, is removed just before each call in turn that a clean run
// makes. Whenever that happens, the song is converted right or reported, and the other song
// of the batch comes out right.
class Vanishing : public ::testing::TestWithParam<std::string> {};

TEST_P(Vanishing, FileRemovedBeforeAnyCallIsReportedOrHarmless) {
  const std::string vanishing = GetParam();
  const Bytes a = song_naming("A.CM6", kTrackBlocks, 10);
  const Bytes b = song_naming("B.CM6", kTrackBlocks, 11);
  const Bytes image_a = make_control_image(10);
  const Bytes image_b = make_control_image(11);
  auto set_up = [&] {
    mkdir("in", 0755);
    write_file("in/A.RCP", a);
    write_file("in/A.CM6", image_a);
    write_file("in/B.RCP", b);
    write_file("in/B.CM6", image_b);
    age_folder(".");
    age_folder("in");
  };
  const Files outputs_a = {{"A.RCP", renamed(a, "A.110")}, {"A.110", converted_image(image_a)}};
  const Files outputs_b = {{"B.RCP", renamed(b, "B.110")}, {"B.110", converted_image(image_b)}};
  const std::vector<std::string> names_a = {"IN/A.RCP", "A.RCP", "IN/A.CM6", "A.110"};

  long calls = 0;
  {
    ScopedTempDir dir;
    set_up();
    calls = run_fault_program({"in/*"}).calls;
    ASSERT_GT(calls, 0);
  }
  {
    bool between_search_and_open = false;
    for (long nth = 1; nth <= calls; ++nth) {
      SCOPED_TRACE(vanishing + " removed before call " + std::to_string(nth));
      ScopedTempDir dir;
      set_up();
      FaultRun fault = run_fault_program(
          {"in/*"}, {"KAVO_TEST_REMOVE=" + std::to_string(nth) + "," + vanishing});
      const RunResult& run = fault.run;
      ASSERT_GE(run.status, 0) << run.err;
      EXPECT_FALSE(has_sanitizer_report(run.err)) << run.err;
      const std::vector<Report> errors = errors_in(run.out);
      EXPECT_EQ(run.status, static_cast<int>(errors.size())) << run.out;

      const Files after = snapshot_folder(".");
      bool a_right = true;
      for (const auto& output : outputs_a) {
        a_right =
            a_right && after.count(output.first) == 1 && after.at(output.first) == output.second;
      }
      bool a_reported = std::any_of(errors.begin(), errors.end(), [&](const Report& report) {
        return std::find(names_a.begin(), names_a.end(), report.name) != names_a.end();
      });
      // Gone before the search read the folder, the song is simply not there.
      const bool a_found = run.out.find(search_line("IN/*.RCP", 2)) != std::string::npos;
      const bool a_absent = !a_found && after.count("A.RCP") == 0 && after.count("A.110") == 0;
      EXPECT_TRUE(a_right || a_reported || a_absent) << run.out;
      for (const auto& output : outputs_b) {
        EXPECT_TRUE(after.count(output.first) == 1 && after.at(output.first) == output.second)
            << output.first;
      }
      for (const auto& entry : after) {
        EXPECT_TRUE(entry.first.rfind("in/", 0) == 0 || outputs_a.count(entry.first) == 1 ||
                    outputs_b.count(entry.first) == 1)
            << "stray file " << entry.first;
      }
      between_search_and_open =
          between_search_and_open ||
          run.out.find(search_line("IN/*.RCP", 2) + message(DIAG_NOT_FOUND, "IN/A.RCP")) !=
              std::string::npos;
    }
    if (vanishing == "in/A.RCP") {
      EXPECT_TRUE(between_search_and_open) << "no run removed the song after it was found";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SongAndControlFile, Vanishing, ::testing::Values("in/A.RCP", "in/A.CM6"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param == "in/A.RCP" ? std::string("Song")
                                                           : std::string("ControlFile");
                         });

}  // namespace
