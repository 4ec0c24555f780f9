// End to end: every output is left whole or as it was. A song in the current folder is
// rewritten only once its control file was made whole; an output is written beside its
// target and renamed into place, so that a run stopped at any call (a failure, a signal)
// leaves no part of one; and no output is ever an input of its own song.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <direct.h>
#define rmdir _rmdir
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "e2e_support.h"

namespace {

class OutputsTest : public ::testing::Test {
 protected:
  ScopedTempDir dir;
};

// ---- A song in the current folder whose control file cannot be made ----

struct UnmadeControlFile {
  const char* what;
  std::function<void()> spoil;    // makes the .110 impossible
  std::function<void()> mend;     // makes it possible again
  std::vector<Report> reports;    // after the control line of the first run
  unsigned long long size_limit;  // of the first run's files (0: none)
};

// The song is reported and left byte for byte; a later run, once the problem is mended,
// converts it. Before, it was rewritten to name a .110 that did not exist, and the second run
// copied it as "already a D-series song", never to be converted again.
TEST_F(OutputsTest, SongInPlaceIsLeftAsItWasUntilItsControlFileCanBeMade) {
  const Bytes song = large_song_naming("A.CM6", 3);
  const Bytes image = make_control_image(3);
  const std::vector<UnmadeControlFile> cases = {
      {"no control file",
       [] {},
       [&] { write_file("A.CM6", image); },
       {{DIAG_NOT_FOUND, "A.CM6", 0}},
       0},
      {"a folder named like the .110",
       [&] {
         write_file("A.CM6", image);
         make_folder("A.110");
       },
       [] { ASSERT_EQ(rmdir("A.110"), 0); },
       {{DIAG_CANNOT_OPEN, "A.110", 0}},
       0},
#ifndef _WIN32
      {"no room for the .110",
       [&] { write_file("A.CM6", image); },
       [] {},
       {{DIAG_CANNOT_WRITE, "A.110", 0}, {DIAG_CANNOT_WRITE, "A.110", 0}},
       16 * 1024},
#endif
  };
  for (const UnmadeControlFile& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir inner;
    write_file("A.RCP", song);
    c.spoil();

    std::string reported;
    for (const Report& report : c.reports) reported += message(report.code, report.name);
    RunResult first;
    if (c.size_limit != 0) {
      ScopedFileSizeLimit no_room(c.size_limit);
      first = run_kavo_binary({"a"});
    } else {
      first = run_kavo_binary({"a"});
    }
    std::string escapes;
    for (std::size_t i = 0; i < c.reports.size(); ++i) escapes += error_escapes();
    expect_run(first,
               search_line("A.RCP", 1) + file_block("A.RCP", "A.CM6", kSongTitle) +
                   control_line("A") + reported + finished(),
               banner() + escapes, static_cast<int>(c.reports.size()));
    expect_files(file_exists("A.CM6") ? Files{{"A.RCP", song}, {"A.CM6", image}}
                                      : Files{{"A.RCP", song}});

    c.mend();
    RunResult second = run_kavo_binary({"a"});
    expect_run(second,
               search_line("A.RCP", 1) + file_block("A.RCP", "A.CM6", kSongTitle) +
                   control_line("A") + message(DIAG_OVERWRITE, "A.RCP") + track_line() + finished(),
               banner() + warning_escapes(), 0);
    expect_files(
        {{"A.RCP", renamed(song, "A.110")}, {"A.CM6", image}, {"A.110", converted_image(image)}});
  }
}

// A song shorter than a header is reported and left as it is in place, never padded; its
// control file is still made. From another folder the output is padded as always.
TEST_F(OutputsTest, ShortSongInPlaceIsNeverPadded) {
  const Bytes whole = song_naming("A.CM6", kTrackBlocks, 4);
  const Bytes song(whole.begin(), whole.begin() + 600);  // its name whole, the rest missing
  const Bytes image = make_control_image(4);
  write_file("A.RCP", song);
  write_file("A.CM6", image);

  RunResult run = run_kavo_binary({"a"});

  expect_run(run,
             search_line("A.RCP", 1) + message(DIAG_SHORT_FILE, "A.RCP") +
                 file_block("A.RCP", "A.CM6", kSongTitle) + control_line("A") + finished(),
             banner() + error_escapes(), 1);
  expect_files({{"A.RCP", song}, {"A.CM6", image}, {"A.110", converted_image(image)}});
}

// ---- An output that is an input of its own song ----

#ifndef _WIN32
// sub/x.rcp leads to the song X.110 of the current folder, which its own .110 would replace;
// A.CM6 leads to A.RCP of the current folder, which the song's output would replace. Each
// such output is refused, and the input keeps its bytes; before, X.110 was emptied, the image
// written into it and x.rcp made of the damaged bytes, with status 0.
TEST_F(OutputsTest, OutputThatIsAnInputOfItsSongIsRefused) {
  make_folder("sub");
  const Bytes x = large_song_naming("X.CM6", 5);  // about 145 KB
  const Bytes image_x = make_control_image(5);
  write_file("X.110", x);
  ASSERT_TRUE(make_symbolic_link("../X.110", "sub/x.rcp"));
  write_file("sub/X.CM6", image_x);

  RunResult run = run_kavo_binary({"sub/x"});

  expect_run(run,
             search_line("SUB/X.RCP", 1) + file_block("SUB/x.rcp", "X.CM6", kSongTitle) +
                 control_line("X") + message(DIAG_CANNOT_OPEN, "X.110") + track_line() + finished(),
             banner() + error_escapes(), 1);
  expect_files({{"X.110", x},
                {"sub/x.rcp", Bytes{'-', '>', ' ', '.', '.', '/', 'X', '.', '1', '1', '0'}},
                {"sub/X.CM6", image_x},
                {"x.rcp", renamed(x, "X.110")}});
}

TEST_F(OutputsTest, SequenceOutputThatIsTheSongsControlFileIsRefused) {
  make_folder("sub");
  const Bytes a = song_naming("A.CM6", kTrackBlocks, 6);
  const Bytes image = make_control_image(6);
  write_file("sub/A.RCP", a);
  write_file("A.RCP", image);  // the control image, reached through sub/A.CM6
  ASSERT_TRUE(make_symbolic_link("../A.RCP", "sub/A.CM6"));

  RunResult run = run_kavo_binary({"sub/a"});

  expect_run(run,
             search_line("SUB/A.RCP", 1) + file_block("SUB/A.RCP", "A.CM6", kSongTitle) +
                 control_line("A") + message(DIAG_CANNOT_OPEN, "A.RCP") + finished(),
             banner() + error_escapes(), 1);
  const std::string link = "-> ../A.RCP";
  expect_files({{"sub/A.RCP", a},
                {"sub/A.CM6", Bytes(link.begin(), link.end())},
                {"A.RCP", image},
                {"A.110", converted_image(image)}});
}

// ---- Names in two cases ----

// SONG.RCP and song.rcp both in the current folder: the output replaces the one that the
// song's own name spells, by its name as it stands, and leaves the other alone.
TEST_F(OutputsTest, OutputReplacesTheCaseVariantThatTheSongSpells) {
  for (const std::string found : {"song.rcp", "SONG.RCP"}) {
    SCOPED_TRACE(found);
    ScopedTempDir inner;
    make_folder("in");
    const Bytes song = song_naming("SONG.CM6", kTrackBlocks, 7);
    const Bytes image = make_control_image(7);
    write_file("in/" + found, song);
    write_file("in/SONG.CM6", image);
    write_file("SONG.RCP", std::string("upper"));
    write_file("song.rcp", std::string("lower"));

    RunResult run = run_kavo_binary({"in/song"});

    expect_run(run,
               search_line("IN/SONG.RCP", 1) + file_block("IN/" + found, "SONG.CM6", kSongTitle) +
                   control_line("SONG") + track_line() + finished(),
               banner(), 0);
    const std::string other = found == "SONG.RCP" ? "song.rcp" : "SONG.RCP";
    const std::string other_text = found == "SONG.RCP" ? "lower" : "upper";
    expect_files({{"in/" + found, song},
                  {"in/SONG.CM6", image},
                  {found, renamed(song, "SONG.110")},
                  {other, Bytes(other_text.begin(), other_text.end())},
                  {"SONG.110", converted_image(image)}});
  }
}

// A replaced output keeps the permission bits and, where the runner may give it, the owner
// of the file that it replaces, never a set-user-ID or set-group-ID bit; a new one gets the
// usual mode.
TEST_F(OutputsTest, ReplacedOutputKeepsItsModeAndOwner) {
  constexpr uid_t kOtherUser = 65534;  // nobody
  struct Case {
    mode_t mode;
    bool other_owner;
    mode_t kept;
  };
  for (const Case& c : {Case{0640, false, 0640}, Case{06755, true, 0755}}) {
    SCOPED_TRACE(std::to_string(c.mode));
    if (c.other_owner && geteuid() != 0) continue;  // only root may give a file away
    ScopedTempDir inner;
    make_folder("in");
    const Bytes song = song_naming("SONG.CM6", kTrackBlocks, 8);
    const Bytes image = make_control_image(8);
    write_file("in/SONG.RCP", song);
    write_file("in/SONG.CM6", image);
    write_file("SONG.RCP", std::string("old"));
    if (c.other_owner) {
      ASSERT_EQ(chown("SONG.RCP", kOtherUser, kOtherUser), 0);
    }
    ASSERT_EQ(chmod("SONG.RCP", c.mode), 0);
    const mode_t mask = umask(022);
    umask(mask);

    RunResult run = run_kavo_binary({"in/song"});

    EXPECT_EQ(run.status, 0) << run.out;
    struct stat replaced;
    struct stat made;
    ASSERT_EQ(stat("SONG.RCP", &replaced), 0);
    ASSERT_EQ(stat("SONG.110", &made), 0);
    EXPECT_EQ(replaced.st_mode & 07777, c.kept);
    EXPECT_EQ(replaced.st_uid, c.other_owner ? kOtherUser : geteuid());
    EXPECT_EQ(made.st_mode & 07777, 0666u & ~mask);
    expect_files({{"in/SONG.RCP", song},
                  {"in/SONG.CM6", image},
                  {"SONG.RCP", renamed(song, "SONG.110")},
                  {"SONG.110", converted_image(image)}});
  }
}
#endif

// ---- A read that fails during the copy of the tracks ----

// The output is then short: it is reported with the song's path after the track line, and not
// put in place, so the old file of that name keeps its bytes. The failing call is found by
// failing each call from then on in turn: the first whose run reports a read of the song
// after its track line.
TEST_F(OutputsTest, FailedReadOfTheTracksIsReportedAndTheOutputNotPutInPlace) {
  make_folder("in");
  const Bytes song = large_song_naming("SONG.CM6", 9);
  const Bytes image = make_control_image(9);
  const Files before = {{"in/SONG.RCP", song},
                        {"in/SONG.CM6", image},
                        {"SONG.RCP", Bytes(300, 0x33)},
                        {"SONG.110", Bytes(20, 0x44)}};
  auto set_up = [&] {
    for (const auto& entry : before) write_file(entry.first, entry.second);
  };
  set_up();
  const FaultRun clean = run_fault_program({"in/song"});
  ASSERT_EQ(clean.run.status, 0) << clean.run.out;
  const std::string head = search_line("IN/SONG.RCP", 1) +
                           file_block("IN/SONG.RCP", "SONG.CM6", kSongTitle) +
                           control_line("SONG") + track_line();
  bool found = false;
  for (long nth = 1; nth <= clean.calls && !found; ++nth) {
    set_up();
    const FaultRun run = run_fault_program({"in/song"}, {fault_variable(nth, EIO, true)});
    if (run.run.out.compare(0, head.size(), head) != 0) continue;
    if (run.run.out.find(message(DIAG_SHORT_FILE, "IN/SONG.RCP")) == std::string::npos) continue;
    found = true;
    SCOPED_TRACE("failing from call " + std::to_string(nth));
    expect_run(run.run, head + message(DIAG_SHORT_FILE, "IN/SONG.RCP") + finished(),
               banner() + error_escapes(), 1);
    Files expected = before;
    expected["SONG.110"] = converted_image(image);
    expect_files(expected);
  }
  EXPECT_TRUE(found) << "no call failed a read of the tracks";
}

// ---- Runs stopped at a chosen call ----

#ifndef _WIN32
// Songs from another folder over older outputs, and songs in place over an older .110.
struct Batch {
  Files before;
  std::vector<std::string> arguments = {"in/*", "c"};
};

Batch batch() {
  const Bytes a = with_trailer(large_song_naming("A.CM6", 11));
  const Bytes b = song_naming("B.CM6", kTrackBlocks, 12);
  const Bytes c = large_song_naming("C.CM6", 13);
  Batch made;
  made.before = {{"in/A.RCP", a},
                 {"in/A.CM6", make_control_image(11)},
                 {"in/B.RCP", b},
                 {"in/B.CM6", make_control_image(12)},
                 {"A.RCP", Bytes(5000, 0x55)},
                 {"A.110", Bytes(4096, 0x66)},
                 {"C.RCP", c},
                 {"C.CM6", make_control_image(13)},
                 {"C.110", Bytes(10, 0x77)}};
  return made;
}

void lay(const Batch& made) {
  make_folder("in");
  for (const auto& entry : made.before) write_file(entry.first, entry.second);
  age_folder(".");
  age_folder("in");
}

bool is_prefix_of(const std::string& part, const std::string& whole) {
  return whole.compare(0, part.size(), part) == 0;
}

// The signal, and whether the new files of outputs are named from the start (as where the
// system makes no unnamed files) rather than only once whole.
using Stop = std::tuple<int, bool>;

class Interrupted : public ::testing::TestWithParam<Stop> {
 protected:
  ScopedTempDir dir;
};

std::vector<std::string> named_environment(bool named) {
  return named ? std::vector<std::string>{"KAVO_TEST_NAMED=1"} : std::vector<std::string>{};
}

// For every call of the clean run, the signal comes just before it: the process ends by that
// signal; what it printed is the clean run's output cut short; every file is as it was or as
// the clean run leaves it, a song in place is rewritten only with its .110 whole, and no new
// file of an output is left. Before, a 0-byte A.110 or a 4,096-byte A.RCP was left.
TEST_P(Interrupted, EveryOutputIsAsItWasOrWholeAndNothingIsLeftBeside) {
  const int signal_number = std::get<0>(GetParam());
  const std::vector<std::string> environment = named_environment(std::get<1>(GetParam()));
  const Batch made = batch();
  Files clean_files;
  FaultRun clean;
  {
    ScopedTempDir inner;
    lay(made);
    clean = run_fault_program(made.arguments, environment);
    ASSERT_EQ(clean.run.status, 0) << clean.run.out;
    clean_files = snapshot_folder(".");
  }
  ASSERT_GT(clean.calls, 0);
  for (long nth = 1; nth <= clean.calls; ++nth) {
    SCOPED_TRACE("signal before call " + std::to_string(nth));
    ScopedTempDir inner;
    lay(made);
    std::vector<std::string> stopped = environment;
    stopped.push_back("KAVO_TEST_SIGNAL=" + std::to_string(nth) + "," +
                      std::to_string(signal_number));
    const FaultRun run = run_fault_program(made.arguments, stopped);
    EXPECT_EQ(run.run.status, -1);
    EXPECT_EQ(run.run.signal, signal_number);
    EXPECT_TRUE(is_prefix_of(run.run.out, clean.run.out)) << run.run.out;
    EXPECT_TRUE(is_prefix_of(run.run.err, clean.run.err)) << run.run.err;
    const Files after = snapshot_folder(".");
    for (const auto& entry : after) {
      const auto old = made.before.find(entry.first);
      const bool as_it_was = old != made.before.end() && old->second == entry.second;
      EXPECT_TRUE(as_it_was || clean_files.at(entry.first) == entry.second) << entry.first;
    }
    for (const auto& entry : made.before) EXPECT_EQ(after.count(entry.first), 1u) << entry.first;
    if (after.at("C.RCP") != made.before.at("C.RCP")) {
      EXPECT_TRUE(after.at("C.110") == clean_files.at("C.110")) << "C.RCP names a part of C.110";
    }
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, Interrupted,
                         ::testing::Combine(::testing::Values(SIGINT, SIGTERM, SIGHUP),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<Stop>& info) {
                           const int signal_number = std::get<0>(info.param);
                           return std::string(signal_number == SIGINT    ? "Interrupt"
                                              : signal_number == SIGTERM ? "Terminate"
                                                                         : "HangUp") +
                                  (std::get<1>(info.param) ? "Named" : "");
                         });

// The kills of a batch at each call, and the rerun after each.
void killed_runs(const std::vector<std::string>& environment) {
  const Batch made = batch();
  Files clean_files;
  long calls = 0;
  {
    ScopedTempDir inner;
    lay(made);
    const FaultRun clean = run_fault_program(made.arguments, environment);
    ASSERT_EQ(clean.run.status, 0) << clean.run.out;
    calls = clean.calls;
    clean_files = snapshot_folder(".");
  }
  bool left_one = false;
  for (long nth = 1; nth <= calls; ++nth) {
    SCOPED_TRACE("killed before call " + std::to_string(nth));
    ScopedTempDir inner;
    lay(made);
    std::vector<std::string> killed = environment;
    killed.push_back("KAVO_TEST_SIGNAL=" + std::to_string(nth) + "," + std::to_string(SIGKILL));
    const FaultRun run = run_fault_program(made.arguments, killed);
    EXPECT_EQ(run.run.signal, SIGKILL);
    std::vector<std::string> extra;
    for (const auto& entry : snapshot_folder(".")) {
      if (made.before.count(entry.first) == 0 && clean_files.count(entry.first) == 0) {
        extra.push_back(entry.first);
      }
    }
    ASSERT_LE(extra.size(), 1u);
    if (!extra.empty()) {
      left_one = true;
      const std::string& name = extra.front();
      const bool named = std::any_of(clean_files.begin(), clean_files.end(), [&](const auto& f) {
        return name == "." + f.first + ".kavo-partial";
      });
      EXPECT_TRUE(named) << name;
    }
    // The rerun: songs already rewritten in place are reported as D-series songs and left.
    const RunResult rerun = run_kavo_binary(made.arguments);
    EXPECT_GE(rerun.status, 0);
    EXPECT_TRUE(snapshot_folder(".") == clean_files) << rerun.out << [&] {
      std::string differing;
      const Files now = snapshot_folder(".");
      for (const auto& entry : now) {
        if (clean_files.count(entry.first) == 0 || clean_files.at(entry.first) != entry.second) {
          differing += entry.first + " ";
        }
      }
      return differing;
    }();
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_TRUE(left_one);
}

// A kill cannot be caught: at most one new file is left, named after its output, and the
// next run over the folder removes it as it writes that output, ending as a clean run ends.
TEST_F(OutputsTest, KilledRunLeavesAtMostOneNamedFileThatTheNextRunRemoves) {
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "new files named from the start" : "new files named once whole");
    killed_runs(named_environment(named));
    if (HasFailure()) return;
  }
}
#endif

}  // namespace
