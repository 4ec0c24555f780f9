// End to end: the conventions of a modern system beside the default behaviour: UTF-8 output
// (KAVO_CHARSET), colours where they are seen (KAVO_COLOR, NO_COLOR), --help and --version.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <termios.h>
#endif

#include <cctype>
#include <functional>

#include "e2e_support.h"

namespace {

const char kUtf8[] = "KAVO_CHARSET=utf-8";

// The usage in UTF-8, decoded from its Shift-JIS bytes by the system's iconv.
std::string usage_utf8() {
  return to_utf8(usage());
}

class PlatformTest : public ::testing::Test {
 protected:
  ScopedTempDir dir;
};

TEST_F(PlatformTest, Utf8ModeWritesTheUsageInUtf8) {
  for (const char* value : {"KAVO_CHARSET=utf-8", "KAVO_CHARSET=UTF8", "KAVO_CHARSET=Utf-8"}) {
    expect_run(run_kavo_binary({}, {value}), usage_utf8(), banner(), 0);
  }
}

TEST_F(PlatformTest, DefaultAndShiftJisNamesKeepTheBytes) {
  for (const char* value :
       {"KAVO_CHARSET=", "KAVO_CHARSET=cp932", "KAVO_CHARSET=SHIFT_JIS", "KAVO_CHARSET=Sjis"}) {
    expect_run(run_kavo_binary({}, {value}), usage(), banner(), 0);
  }
}

TEST_F(PlatformTest, UnknownCharsetIsToldAndTheDefaultUsed) {
  // A value that merely begins with a known name is no known name.
  for (const std::string value : {"latin1", "utf8x", "sjis2", "cp9320"}) {
    expect_run(run_kavo_binary({}, {"KAVO_CHARSET=" + value}), usage(),
               banner() + printed(unknown_charset_format.japanese, value.c_str()), 0);
  }
}

TEST_F(PlatformTest, Utf8ModeConvertsMessagesAndSongTexts) {
  SongSpec recipe;
  recipe.title = to_sjis("テスト曲") + "\xff";  // the last byte is no code page 932 character
  recipe.control_file_name = "SONG.CM6";
  Bytes in_place = make_sequence(recipe);
  write_file("SONG.RCP", in_place);
  recipe.control_file_name = "D.110";
  Bytes d_series = make_sequence(recipe);
  write_file("D.RCP", d_series);
  const Bytes image = make_control_image(3);
  write_file("SONG.CM6", image);

  RunResult run = run_kavo_binary({"*"}, {kUtf8});

  const std::string title = "テスト曲\xEF\xBF\xBD";
  expect_run(run,
             to_utf8(search_line("*.RCP", 2)) + file_block("D.RCP", "D.110", title) +
                 to_utf8(message(DIAG_ALREADY_D_SERIES, "D.RCP")) +
                 to_utf8(message(DIAG_NOT_COPIED, "D.RCP")) +
                 file_block("SONG.RCP", "SONG.CM6", title) + control_line("SONG") +
                 to_utf8(message(DIAG_OVERWRITE, "SONG.RCP")) + track_line() + to_utf8(finished()),
             banner() + error_escapes() + warning_escapes() + warning_escapes(), 1);
  // The files are what they are in the default mode.
  expect_files({{"D.RCP", d_series},
                {"SONG.CM6", image},
                {"SONG.110", converted_image(image)},
                {"SONG.RCP", renamed(in_place, "SONG.110")}});
}

TEST_F(PlatformTest, Utf8ListingLinesUpInDisplayColumns) {
  make_folder("曲");
  SongSpec recipe;
  recipe.title = to_sjis("日本語の題名");  // 12 bytes, 12 columns
  recipe.control_file_name = "DEMO.CM6";
  Bytes song = make_sequence(recipe);
  write_file("曲/DEMO.RCP", song);
  long size = static_cast<long>(song.size());
  char size_field[16];
  std::snprintf(size_field, sizeof size_field, "%8ld", size);

  // 曲 takes three bytes and two columns: the path has 11 columns, the title 12.
  RunResult utf8 = run_kavo_binary({"-t", "曲/*"}, {kUtf8});
  expect_run(utf8,
             "曲/DEMO.RCP" + std::string(13, ' ') + ",日本語の題名" + std::string(18, ' ') + "," +
                 size_field + ",DEMO.CM6\n",
             banner(), 0);

  // By default widths count bytes: the path has 12 on POSIX (its UTF-8 bytes) and 11 on
  // Windows (in code page 932), the title 12.
  RunResult plain = run_kavo_binary({"-t", "曲/*"});
  const std::string path = shown_in_sjis("曲/DEMO.RCP");
  expect_run(plain,
             path + std::string(24 - path.size(), ' ') + "," + to_sjis("日本語の題名") +
                 std::string(18, ' ') + "," + size_field + ",DEMO.CM6\n",
             banner(), 0);
}

// Where standard error goes in a run of the colour table.
enum ErrorTarget { ERROR_TO_PIPE, ERROR_TO_FILE, ERROR_TO_TERMINAL };

#ifndef _WIN32
// A pseudo-terminal that passes bytes unchanged; the test keeps its side open, so that what
// the run wrote stays to be read after it ended.
struct Terminal {
  int master = -1;
  int slave = -1;
  ~Terminal() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  bool open_raw() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    const char* name = ptsname(master);
    slave = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
    termios mode;
    if (slave < 0 || tcgetattr(slave, &mode) != 0) return false;
    cfmakeraw(&mode);
    return tcsetattr(slave, TCSANOW, &mode) == 0;
  }
  std::string read_all() const {
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    return text;
  }
};
#endif

// Runs kavo with standard output in a pipe and standard error in a pipe, a file of the test's
// folder or a terminal; what standard error received, or "<skipped>" where the target cannot
// be made here.
RunResult run_with_error_to(ErrorTarget target, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment) {
  if (target == ERROR_TO_PIPE) return run_kavo_binary(arguments, environment);
#ifdef _WIN32
  RunResult skipped;
  skipped.err = "<skipped>";
  return skipped;
#else
  if (target == ERROR_TO_FILE) {
    RunResult run = run_kavo_binary(arguments, environment, [] {
      const int file = open("err.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (file < 0 || dup2(file, 2) != 2) _exit(126);
      close(file);
    });
    run.err = read_text("err.log");
    remove_file("err.log");
    return run;
  }
  Terminal terminal;
  RunResult run;
  if (!terminal.open_raw()) {
    run.err = "<skipped>";
    return run;
  }
  const int slave = terminal.slave;
  run = run_kavo_binary(arguments, environment, [slave] {
    if (dup2(slave, 2) != 2) _exit(126);
  });
  run.err = terminal.read_all();
  return run;
#endif
}

// Colour escapes reach standard error where it is seen, a terminal, and nowhere else;
// KAVO_COLOR=always or never decides alone, NO_COLOR takes them off a terminal. No other
// byte moves.
TEST_F(PlatformTest, ColoursOnlyWhereTheyAreSeen) {
  const Bytes song = make_sequence(SongSpec{"T", "D.110"});
  write_file("D.RCP", song);
  const std::string plain = banner();
  const std::string coloured = banner() + error_escapes() + warning_escapes();
  const std::string unknown = printed(unknown_color_format.japanese, "sometimes");
  const struct {
    std::vector<std::string> environment;
    std::string pipe, file, terminal;
  } cases[] = {
      // Unset (here empty, which counts the same) and auto: a terminal only.
      {{"KAVO_COLOR="}, plain, plain, coloured},
      {{"KAVO_COLOR=auto"}, plain, plain, coloured},
      {{"KAVO_COLOR=AUTO"}, plain, plain, coloured},
      {{"KAVO_COLOR=always"}, coloured, coloured, coloured},
      {{"KAVO_COLOR=Always"}, coloured, coloured, coloured},
      {{"KAVO_COLOR=never"}, plain, plain, plain},
      {{"KAVO_COLOR=NEVER"}, plain, plain, plain},
      // NO_COLOR, set and not empty, turns off what auto would give; always beats it.
      {{"KAVO_COLOR=", "NO_COLOR=1"}, plain, plain, plain},
      {{"KAVO_COLOR=auto", "NO_COLOR=1"}, plain, plain, plain},
      {{"KAVO_COLOR=", "NO_COLOR="}, plain, plain, coloured},
      {{"KAVO_COLOR=always", "NO_COLOR=1"}, coloured, coloured, coloured},
      {{"KAVO_COLOR=never", "NO_COLOR="}, plain, plain, plain},
      // Any other value is told once and taken as auto.
      {{"KAVO_COLOR=sometimes"},
       banner() + unknown,
       banner() + unknown,
       banner() + unknown + error_escapes() + warning_escapes()},
      {{"KAVO_COLOR=sometimes", "NO_COLOR=1"},
       banner() + unknown,
       banner() + unknown,
       banner() + unknown},
  };
  const RunResult reference = run_kavo_binary({"d"});
  EXPECT_EQ(reference.status, 1);
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& entry : c.environment) shown += " " + entry;
    for (ErrorTarget target : {ERROR_TO_PIPE, ERROR_TO_FILE, ERROR_TO_TERMINAL}) {
      SCOPED_TRACE(shown + (target == ERROR_TO_PIPE   ? " 2>|pipe"
                            : target == ERROR_TO_FILE ? " 2>file"
                                                      : " 2>terminal"));
      RunResult run = run_with_error_to(target, {"d"}, c.environment);
      if (run.err == "<skipped>") continue;
      const std::string& expected = target == ERROR_TO_PIPE   ? c.pipe
                                    : target == ERROR_TO_FILE ? c.file
                                                              : c.terminal;
      expect_run(run, reference.out, expected, 1);
    }
  }
  expect_files({{"D.RCP", song}});
}

// What a user sees first: a log of standard error holds no escape, also where the old habit
// (NO_COLOR unset, nothing set) is in place.
TEST_F(PlatformTest, ErrorLogOfABatchHoldsNoEscape) {
  write_file("D.RCP", make_sequence(SongSpec{"T", "D.110"}));
  write_file("E.RCP", make_sequence(SongSpec{"T", "E.D20"}));
  for (ErrorTarget target : {ERROR_TO_PIPE, ERROR_TO_FILE}) {
    RunResult run = run_with_error_to(target, {"*"}, {"KAVO_COLOR="});
    if (run.err == "<skipped>") continue;
    EXPECT_EQ(run.err, banner());
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.status, 2);
  }
}

TEST_F(PlatformTest, HelpAndVersion) {
  expect_run(run_kavo_binary({"--help"}), usage(), banner(), 0);
  expect_run(run_kavo_binary({"--help"}, {kUtf8}), usage_utf8(), banner(), 0);
  expect_run(run_kavo_binary({"--version"}), banner(), "", 0);
  expect_run(run_kavo_binary({"--version", "song"}), banner(), "", 0);
  // Anything else keeps its meaning: these are file names, here of no song.
  for (const std::string name : {"-help", "--HELP", "--helpx", "--versions"}) {
    std::string pattern = name + ".RCP";
    for (char& c : pattern) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    expect_run(run_kavo_binary({name}), search_finding_nothing(pattern) + finished(),
               banner() + error_escapes(), 1);
  }
}

// With both streams in one pipe, each diagnostic's text stands between its colour and the
// reset, in the order the bytes arrive.
TEST_F(PlatformTest, ColoursEncloseTheirTextsWhenTheStreamsAreMerged) {
  write_file("D.RCP", song_naming("D.110"));
  EXPECT_EQ(run_kavo_binary_merged({"d"}),
            banner() + search_line("D.RCP", 1) + file_block("D.RCP", "D.110", kSongTitle) + kRed +
                message(DIAG_ALREADY_D_SERIES, "D.RCP") + kNormal + kRed + kYellow +
                message(DIAG_NOT_COPIED, "D.RCP") + kNormal + finished());
}

// Standard output and standard error into one file, as `>log 2>&1` or `>>log 2>>log` make
// them: the file holds every text between its escapes, in the order of a merged pipe.
TEST_F(PlatformTest, ColoursEncloseTheirTextsInOneFileOfBothStreams) {
#ifdef _WIN32
  GTEST_SKIP() << "the descriptors of a child are set up with POSIX means";
#else
  write_file("D.RCP", song_naming("D.110"));
  const std::string expected = banner() + search_line("D.RCP", 1) +
                               file_block("D.RCP", "D.110", kSongTitle) + kRed +
                               message(DIAG_ALREADY_D_SERIES, "D.RCP") + kNormal + kRed + kYellow +
                               message(DIAG_NOT_COPIED, "D.RCP") + kNormal + finished();
  constexpr int kNoLog = 126;
  const struct {
    const char* how;
    std::function<void()> redirect;
  } cases[] = {
      {"one open file",
       [] {
         const int log = open("both.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
         if (log < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0) _exit(kNoLog);
       }},
      {"two openings that append",
       [] {
         const int out = open("both.log", O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
         const int err = open("both.log", O_WRONLY | O_APPEND);
         if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(kNoLog);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    RunResult run = run_kavo_binary({"d"}, {}, c.redirect);
    EXPECT_EQ(run.status, 1);
    const Bytes log = read_file("both.log");
    EXPECT_EQ(std::string(log.begin(), log.end()), expected);
  }
#endif
}

// A standard output that cannot be written makes a clean run fail, and says so on standard
// error.
TEST_F(PlatformTest, StandardOutputOnAFullDiskMakesTheStatusOne) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full cannot be written here";
  constexpr int kNoFullDisk = 126;
  auto onto_full_disk = [] {
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0 || dup2(full, 1) < 0) _exit(kNoFullDisk);
  };
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"nothing*"}, std::vector<std::string>{"--help"}}) {
    SCOPED_TRACE(arguments[0]);
    RunResult run = run_kavo_binary(arguments, {}, onto_full_disk);
    EXPECT_EQ(run.err, banner() + kRed + message(DIAG_CANNOT_WRITE, "stdout") + kNormal);
    EXPECT_EQ(run.status, 1);
  }
}

}  // namespace
