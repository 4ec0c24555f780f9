// End to end: hostile surroundings of a run. Closed standard descriptors, names that hold a
// byte 0x5C, folders that differ only in case, outputs that are links or special files, two
// songs with one output, inputs that never end, long paths, limits of file size and memory.
// The real kavo binary runs in a temporary folder; stdout, stderr, status and every file left
// are compared byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "host/host_testing.h"
#include "tables/conversion_tables.h"
#include "tables/table_text.h"

namespace {

const char kTitle[] = "HOSTILE";

Bytes song_naming(const std::string& control, std::uint32_t seed = 1) {
  SongSpec recipe;
  recipe.title = kTitle;
  recipe.control_file_name = control;
  recipe.seed = seed;
  return make_sequence(recipe);
}

void write_all(const Files& files) {
  for (const auto& entry : files) write_file(entry.first, entry.second);
}

// In the child, before kavo starts: the descriptors given are closed.
std::function<void()> closing(const std::vector<int>& descriptors) {
  return [descriptors] {
    for (int fd : descriptors) close(fd);
  };
}

bool contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// A run that blocks is ended by SIGALRM (status -1) rather than hanging the suite; the alarm
// survives the exec.
constexpr unsigned kPatienceSeconds = 20;

RunResult run_patiently(const std::vector<std::string>& arguments,
                        const std::function<void()>& also = {}) {
  return run_program(kavo_binary(), arguments, {}, [also] {
    alarm(kPatienceSeconds);
    if (also) also();
  });
}

// The table text of the built-in tables, as the program prints it.
std::string builtin_table_text() {
  std::string out, err;
  ConversionTables saved = conversion_tables;
  conversion_tables = builtin_conversion_tables;
  host_console_capture(&out, &err);
  print_tables();
  host_console_capture(nullptr, nullptr);
  conversion_tables = saved;
  return out;
}

// "83 5C 83 93 83 4F": the Shift-JIS name ソング, whose first character ends in 0x5C.
const std::string kSongInKatakana = "\x83\\\x83\x93\x83O";

// ---- Closed standard descriptors ----

// Songs rewritten in place while standard input, output or error is closed: no file opened
// takes a standard descriptor, so no console text lands in a song or a control file.
TEST(ClosedDescriptorsTest, ConsoleTextNeverLandsInAFile) {
  constexpr int kSongs = 300;  // their console text is many times a console buffer
  const std::vector<std::vector<int>> closed_sets = {{0, 1}, {0, 1, 2}, {1, 2}, {1}, {2}};
  for (const std::vector<int>& closed : closed_sets) {
    ScopedTempDir dir;
    std::string trace;
    for (int fd : closed) trace += std::to_string(fd) + " ";
    SCOPED_TRACE("closed: " + trace);
    const Bytes image = make_control_image(1);
    Files given = {{"ALL.CM6", image}};
    Files expected = {{"ALL.CM6", image}, {"ALL.110", converted_image(image)}};
    std::string out = search_line("*.RCP", kSongs);
    std::string err = banner();
    for (int n = 0; n < kSongs; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "S%03d.RCP", n);
      const Bytes song = song_naming("ALL.CM6", static_cast<std::uint32_t>(n));
      given[name] = song;
      expected[name] = renamed(song, "ALL.110");
      out += file_block(name, "ALL.CM6", kTitle) + control_line("ALL") +
             message(DIAG_OVERWRITE, name) + track_line();
      err += warning_escapes();
    }
    write_all(given);

    RunResult run = run_program(kavo_binary(), {"*"}, {}, closing(closed));

    expect_run(run, contains(closed, 1) ? "" : out + finished(), contains(closed, 2) ? "" : err, 0);
    expect_files(expected);
  }
}

// ---- Names that hold a byte 0x5C ----

// A name found on disk is one component: opened, shown and created as it stands. x\y.rcp is
// not x/y.rcp (the user's own file there stays), and ソング.RCP with its ソング.CM6 converts.
TEST(OneComponentNamesTest, FoundNamesHoldingA5CByteAreNeverSplit) {
  ScopedTempDir dir;
  const Bytes odd = song_naming("SONG.CM6", 1);
  const Bytes katakana = song_naming(kSongInKatakana + ".CM6", 2);
  const Bytes image = make_control_image(1);
  const Bytes katakana_image = make_control_image(2);
  const Bytes users_own = song_naming("MINE.CM6", 3);
  mkdir("sub", 0755);
  mkdir("x", 0755);
  const Files given = {{"sub/x\\y.rcp", odd},
                       {"sub/SONG.CM6", image},
                       {"sub/" + kSongInKatakana + ".RCP", katakana},
                       {"sub/" + kSongInKatakana + ".CM6", katakana_image},
                       {"x/y.rcp", users_own}};
  write_all(given);

  RunResult run = run_kavo_binary({"sub/*"});

  expect_run(run,
             search_line("SUB/*.RCP", 2) + file_block("SUB/x\\y.rcp", "SONG.CM6", kTitle) +
                 control_line("SONG") + track_line() +
                 file_block("SUB/" + kSongInKatakana + ".RCP", kSongInKatakana + ".CM6", kTitle) +
                 control_line(kSongInKatakana) + track_line() + finished(),
             banner(), 0);
  Files expected = given;
  expected["x\\y.rcp"] = renamed(odd, "SONG.110");
  expected["SONG.110"] = converted_image(image);
  expected[kSongInKatakana + ".RCP"] = renamed(katakana, kSongInKatakana + ".110");
  expected[kSongInKatakana + ".110"] = converted_image(katakana_image);
  expect_files(expected);

  // In its own folder each is rewritten in place.
  ASSERT_EQ(chdir("sub"), 0);
  run = run_kavo_binary({"*"});
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  expect_run(run,
             search_line("*.RCP", 2) + file_block("x\\y.rcp", "SONG.CM6", kTitle) +
                 control_line("SONG") + message(DIAG_OVERWRITE, "x\\y.rcp") + track_line() +
                 file_block(kSongInKatakana + ".RCP", kSongInKatakana + ".CM6", kTitle) +
                 control_line(kSongInKatakana) + message(DIAG_OVERWRITE, kSongInKatakana + ".RCP") +
                 track_line() + finished(),
             banner() + warning_escapes() + warning_escapes(), 0);
  EXPECT_TRUE(read_file("sub/x\\y.rcp") == renamed(odd, "SONG.110"));
  EXPECT_TRUE(read_file("x/y.rcp") == users_own);
}

// ---- Folders and control files that differ only in case ----

// The folder as typed is the one read: inside music/, ../music/* is the current folder, not
// Music/ beside it. Of control files that differ only in case, the song's own spelling wins.
TEST(CaseVariantsTest, TheSpellingTypedOrWrittenWins) {
  ScopedTempDir dir;
  const Bytes mine = song_naming("song.cm6", 1);
  const Bytes other = song_naming("song.cm6", 2);
  const Bytes spelled = make_control_image(1);
  const Bytes upper = make_control_image(2);
  mkdir("music", 0755);
  mkdir("Music", 0755);
  const Files given = {{"music/SONG.RCP", mine},
                       {"music/song.cm6", spelled},
                       {"music/SONG.CM6", upper},
                       {"Music/SONG.RCP", other}};
  write_all(given);

  ASSERT_EQ(chdir("music"), 0);
  RunResult run = run_kavo_binary({"../music/*"});
  ASSERT_EQ(chdir(dir.path.c_str()), 0);

  expect_run(run,
             search_line("../MUSIC/*.RCP", 1) +
                 file_block("../MUSIC/SONG.RCP", "song.cm6", kTitle) + control_line("song") +
                 message(DIAG_OVERWRITE, "SONG.RCP") + track_line() + finished(),
             banner() + warning_escapes(), 0);
  Files expected = given;
  expected["music/SONG.RCP"] = renamed(mine, "song.110");
  expected["music/song.110"] = converted_image(spelled);
  expect_files(expected);
}

// ---- Outputs that are links or special files ----

// Every output that is not a regular file of its own (or the song itself) is refused with its
// name, nothing is written through it, and no open blocks.
TEST(OutputKindsTest, OnlyRegularFilesAreWritten) {
  ScopedTempDir dir;
  mkdir("songs", 0755);
  mkdir("out", 0755);
  mkdir("elsewhere", 0755);
  Files given;
  for (const char* name : {"A", "B", "C", "D", "E", "F", "H"}) {
    given[std::string("songs/") + name + ".RCP"] = song_naming(std::string(name) + ".CM6");
    given[std::string("songs/") + name + ".CM6"] = make_control_image(name[0]);
  }
  given["songs/G.RCP"] = song_naming("G.D20");
  given["keep.dat"] = Bytes(100, 0x11);
  given["keep2.dat"] = Bytes(200, 0x22);
  write_all(given);
  ASSERT_EQ(symlink("../songs/B.RCP", "out/A.RCP"), 0);      // another song of the batch
  ASSERT_EQ(symlink("../elsewhere/C.RCP", "out/C.RCP"), 0);  // dangling, into another folder
  ASSERT_EQ(mkfifo("out/D.RCP", 0644), 0);                   // a FIFO
  ASSERT_EQ(symlink("/dev/null", "out/E.RCP"), 0);           // a device
  ASSERT_EQ(link("keep.dat", "out/F.RCP"), 0);               // another file's second name
  ASSERT_EQ(symlink("../keep2.dat", "out/G.RCP"), 0);        // an unchanged copy's target
  ASSERT_EQ(mkfifo("out/H.110", 0644), 0);                   // a control file's target
  const Files links = snapshot_folder("out");

  ASSERT_EQ(chdir("out"), 0);
  RunResult run = run_patiently({"../songs/*"});
  ASSERT_EQ(chdir(dir.path.c_str()), 0);

  std::string out = search_line("../SONGS/*.RCP", 8);
  for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"}) {
    const std::string song = name;
    const bool copy = song == "G";
    out += file_block("../SONGS/" + song + ".RCP", song + (copy ? ".D20" : ".CM6"), kTitle);
    if (copy) {
      out += message(DIAG_NOT_MT32_SEQUENCE, "../SONGS/G.RCP") + message(DIAG_CANNOT_OPEN, "G.RCP");
      continue;
    }
    out += control_line(song);
    if (song == "H") out += message(DIAG_CANNOT_OPEN, "H.110");
    out += song == "B" || song == "H" ? track_line() : message(DIAG_CANNOT_OPEN, song + ".RCP");
  }
  std::string err = banner();
  for (int n = 0; n < 8; ++n) err += error_escapes();
  expect_run(run, out + finished(), err, 8);

  Files expected = given;
  for (const auto& entry : links) expected["out/" + entry.first] = entry.second;
  expected["out/F.RCP"] = given["keep.dat"];
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
    expected[std::string("out/") + name + ".110"] =
        converted_image(given[std::string("songs/") + name + ".CM6"]);
  }
  expected["out/B.RCP"] = renamed(given["songs/B.RCP"], "B.110");
  expected["out/H.RCP"] = renamed(given["songs/H.RCP"], "H.110");
  expect_files(expected);
}

// ---- Two songs of one batch with one output ----

// The second song whose output is the first one's (a name that differs only in case) is
// refused; a control file shared by both is written again.
TEST(OneOutputPerSongTest, AnOutputOfAnotherSongIsNotOverwritten) {
  ScopedTempDir dir;
  mkdir("a", 0755);
  const Bytes first = song_naming("SONG.CM6", 1);
  const Bytes second = song_naming("SONG.CM6", 2);
  const Bytes first_copy = song_naming("X.D20", 3);
  const Bytes second_copy = song_naming("X.D20", 4);
  const Bytes image = make_control_image(1);
  const Files given = {{"a/SONG.RCP", first},
                       {"a/song.rcp", second},
                       {"a/SONG.CM6", image},
                       {"a/X.RCP", first_copy},
                       {"a/x.rcp", second_copy}};
  write_all(given);

  RunResult run = run_kavo_binary({"a/*"});

  expect_run(run,
             search_line("A/*.RCP", 4) + file_block("A/SONG.RCP", "SONG.CM6", kTitle) +
                 control_line("SONG") + track_line() + file_block("A/X.RCP", "X.D20", kTitle) +
                 message(DIAG_NOT_MT32_SEQUENCE, "A/X.RCP") +
                 file_block("A/song.rcp", "SONG.CM6", kTitle) + control_line("SONG") +
                 message(DIAG_CANNOT_OPEN, "song.rcp") + file_block("A/x.rcp", "X.D20", kTitle) +
                 message(DIAG_NOT_MT32_SEQUENCE, "A/x.rcp") + message(DIAG_CANNOT_OPEN, "x.rcp") +
                 finished(),
             banner() + error_escapes() + error_escapes() + error_escapes() + error_escapes(), 4);
  Files expected = given;
  expected["SONG.RCP"] = renamed(first, "SONG.110");
  expected["SONG.110"] = converted_image(image);
  expected["X.RCP"] = first_copy;
  expect_files(expected);
}

// ---- Inputs that never end ----

// A control file that is a FIFO is not read; a table text may come from a pipe, never from a
// device. Nothing blocks.
TEST(InputKindsTest, ControlFilesAreRegularTableTextsMayBePipes) {
  ScopedTempDir dir;
  mkdir("sub", 0755);
  const Bytes song = song_naming("S.CM6");
  write_file("sub/S.RCP", song);
  ASSERT_EQ(mkfifo("sub/S.CM6", 0644), 0);

  RunResult run = run_patiently({"sub/s"});
  expect_run(run,
             search_line("SUB/S.RCP", 1) + file_block("SUB/S.RCP", "S.CM6", kTitle) +
                 control_line("S") + message(DIAG_NOT_FOUND, "SUB/S.CM6") + track_line() +
                 finished(),
             banner() + error_escapes(), 1);
  expect_files({{"sub/S.RCP", song}, {"S.RCP", renamed(song, "S.110")}});

  // A device as the table file is refused at once; a pipe serves.
  run = run_patiently({"-c/dev/zero", "nothing"});
  expect_run(run, message(DIAG_NOT_FOUND, "/dev/zero"), banner() + error_escapes(), 1);
  const std::string text = builtin_table_text();
  run = run_patiently({"-pc/dev/stdin", "nothing*"}, [text] {
    int ends[2];
    if (pipe(ends) != 0) _exit(126);
    // The text fits a pipe's buffer, so it is written whole before the reader starts.
    if (write(ends[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(126);
    close(ends[1]);
    dup2(ends[0], 0);
    close(ends[0]);
  });
  expect_run(run, text + search_line("NOTHING*.RCP", 0) + finished(), banner(), 0);
}

// A table text that is the pipe of the program's own standard output or error would wait
// for bytes that only the program itself could write: refused at once, as a missing file.
TEST(InputKindsTest, OwnOutputPipesAreNoTableTexts) {
  ScopedTempDir dir;
  for (const char* path : {"/dev/stdout", "/dev/stderr", "/proc/self/fd/1"}) {
    SCOPED_TRACE(path);
    expect_run(run_patiently({std::string("-pc") + path, "nothing"}), message(DIAG_NOT_FOUND, path),
               banner() + error_escapes(), 1);
  }
  expect_files({});
}

// ---- Long paths ----

// A path far beyond 259 bytes works as a song's folder and as the current folder.
TEST(LongPathsTest, PathsAsLongAsTheSystemTakesWork) {
  ScopedTempDir dir;
  std::string deep;
  for (char part = 'p'; deep.size() < 1000; ++part) deep += std::string(200, part) + "/";
  ASSERT_TRUE(make_deep_folders(deep.substr(0, deep.size() - 1)));
  std::string shown = deep;
  for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const Bytes song = song_naming("SONG.CM6");
  const Bytes copied = song_naming("COPY.D20");
  const Bytes image = make_control_image(1);
  write_file(deep + "SONG.RCP", song);
  write_file(deep + "SONG.CM6", image);
  write_file("COPY.RCP", copied);

  RunResult run = run_kavo_binary({deep + "*"});
  expect_run(run,
             search_line(shown + "*.RCP", 1) + file_block(shown + "SONG.RCP", "SONG.CM6", kTitle) +
                 control_line("SONG") + track_line() + finished(),
             banner(), 0);

  // From the deep folder: a copy from above, and the song rewritten in place.
  ASSERT_EQ(chdir(deep.c_str()), 0);
  RunResult copy = run_kavo_binary({"../../../../../copy"});
  RunResult in_place = run_kavo_binary({"song"});
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  expect_run(copy,
             search_line("../../../../../COPY.RCP", 1) +
                 file_block("../../../../../COPY.RCP", "COPY.D20", kTitle) +
                 message(DIAG_NOT_MT32_SEQUENCE, "../../../../../COPY.RCP") + finished(),
             banner() + error_escapes(), 1);
  expect_run(in_place,
             search_line("SONG.RCP", 1) + file_block("SONG.RCP", "SONG.CM6", kTitle) +
                 control_line("SONG") + message(DIAG_OVERWRITE, "SONG.RCP") + track_line() +
                 finished(),
             banner() + warning_escapes(), 0);
  expect_files({{deep + "SONG.RCP", renamed(song, "SONG.110")},
                {deep + "SONG.CM6", image},
                {deep + "SONG.110", converted_image(image)},
                {deep + "COPY.RCP", copied},
                {"COPY.RCP", copied},
                {"SONG.RCP", renamed(song, "SONG.110")},
                {"SONG.110", converted_image(image)}});
}

// ---- Limits of the system ----

// Past the limit of a file's size, the write fails and is reported as that file's failed
// write; the batch goes on.
TEST(LimitsTest, FileSizeLimitIsAFailedWrite) {
  ScopedTempDir dir;
  mkdir("sub", 0755);
  SongSpec large;
  large.title = kTitle;
  large.control_file_name = "BIG.CM6";
  large.track_body_bytes = 4000;  // about 72 KB
  const Bytes big = make_sequence(large);
  const Bytes small = song_naming("SMALL.D20");
  const Bytes image = make_control_image(1);
  const Files given = {{"sub/BIG.RCP", big}, {"sub/BIG.CM6", image}, {"sub/SMALL.RCP", small}};
  write_all(given);
  constexpr rlim_t kLimit = 16 * 1024;  // below a control file, above a small song

  RunResult run = run_program(kavo_binary(), {"sub/*"}, {}, [] {
    struct rlimit limit = {kLimit, kLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
  });

  expect_run(run,
             search_line("SUB/*.RCP", 2) + file_block("SUB/BIG.RCP", "BIG.CM6", kTitle) +
                 control_line("BIG") + message(DIAG_CANNOT_WRITE, "BIG.110") +
                 message(DIAG_CANNOT_WRITE, "BIG.110") + track_line() +
                 message(DIAG_CANNOT_WRITE, "BIG.RCP") +
                 file_block("SUB/SMALL.RCP", "SMALL.D20", kTitle) +
                 message(DIAG_NOT_MT32_SEQUENCE, "SUB/SMALL.RCP") + finished(),
             banner() + error_escapes() + error_escapes() + error_escapes() + error_escapes(), 4);
  // The outputs that met the limit are not left, not even in part.
  Files expected = given;
  expected["SMALL.RCP"] = small;
  expect_files(expected);
}

#if defined(__SANITIZE_ADDRESS__)
#define KAVO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVO_UNDER_ASAN 1
#endif
#endif

// Under any limit of memory the program ends by itself: a search that runs out of memory is
// reported with its pattern and what it found is still listed; nothing aborts.
TEST(LimitsTest, NoMemoryLeftEndsNoRunAbnormally) {
#ifdef KAVO_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limits allow";
#endif
  ScopedTempDir dir;
  mkdir("big", 0755);
  constexpr int kNames = 20000;
  const std::string stem(200, 'n');
  for (int n = 0; n < kNames; ++n) {
    const std::string name = "big/" + stem + std::to_string(n) + ".RCP";
    close(open(name.c_str(), O_CREAT | O_WRONLY, 0644));  // empty: each is a short file
  }
  const std::string pattern = "BIG/*.RCP";
  const std::string failed_search = message(DIAG_NOT_FOUND, pattern);
  int cut_short = 0;
  for (rlim_t megabytes = 4; megabytes <= 44; megabytes += 4) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    const rlim_t bytes = megabytes * 1024 * 1024;
    RunResult run = run_program(kavo_binary(), {"-t", "big/*"}, {}, [bytes] {
      struct rlimit limit = {bytes, bytes};
      setrlimit(RLIMIT_AS, &limit);
    });
    // Too little memory to start the program at all: the loader gives up.
    if (run.status == 127 && run.out.empty()) continue;
    ASSERT_GE(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
    // Every line reports the pattern or one of the files (all are short); the status counts
    // them.
    int errors = 0;
    bool searched = true;
    for (std::size_t at = 0; at < run.out.size();) {
      const std::size_t end = run.out.find('\n', at);
      const std::string line = run.out.substr(at, end - at + 1);
      at = end == std::string::npos ? run.out.size() : end + 1;
      ++errors;
      if (line == failed_search) {
        searched = false;
        continue;
      }
      EXPECT_EQ(line.compare(0, 5 + stem.size(), "[BIG/" + stem), 0) << line;
    }
    if (!searched) ++cut_short;
    EXPECT_EQ(run.status, std::min(errors, 255));
  }
  EXPECT_GT(cut_short, 0) << "no limit cut the search short";
}

// Under every limit of the address space at which kavo starts, from the lowest up to about
// 9 MB, in both charsets and both languages, a batch of three songs in the current folder
// ends by itself: either as a whole run, or with the message of a run cut short and a status
// that is not 0. Nothing aborts, and no song names a .110 that is not whole.
TEST(LimitsTest, NoMemoryLeftIsToldAtEveryLimit) {
#ifdef KAVO_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limits allow";
#endif
  ScopedTempDir dir;
  const std::vector<std::string> stems = {"A", "B", "C"};
  Files given;
  for (std::size_t n = 0; n < stems.size(); ++n) {
    given[stems[n] + ".RCP"] = song_naming(stems[n] + ".CM6", static_cast<std::uint32_t>(n + 1));
    given[stems[n] + ".CM6"] = make_control_image(static_cast<std::uint32_t>(n + 1));
  }
  const std::string cut_short_japanese = message(DIAG_CANNOT_WRITE, "stdout");
  const std::string cut_short_english =
      printed(diagnostic_text(DIAG_CANNOT_WRITE)->english, "stdout");
  struct Setting {
    std::vector<std::string> environment;
    std::string cut_short;  // the message of a run cut short, as the setting writes it
    std::string finished;
  };
  const Setting settings[] = {
      {{"KAVO_CHARSET=utf-8", "LANG=C"}, to_utf8(cut_short_japanese), to_utf8(finished())},
      {{"KAVO_CHARSET=sjis", "LANG=C"}, cut_short_japanese, finished()},
      {{"KAVO_CHARSET=utf-8", "LANG=en_US.UTF-8"}, cut_short_english, finished_text.english},
      {{"KAVO_CHARSET=sjis", "LANG=en_US.UTF-8"}, cut_short_english, finished_text.english},
  };
  constexpr rlim_t kStep = 32 * 1024;
  constexpr rlim_t kHighest = 9 * 1024 * 1024;
  auto run_under = [](rlim_t bytes, const std::vector<std::string>& environment) {
    return run_program(kavo_binary(), {"*"}, environment, [bytes] {
      struct rlimit limit = {bytes, bytes};
      setrlimit(RLIMIT_AS, &limit);
    });
  };
  for (const Setting& setting : settings) {
    SCOPED_TRACE(setting.environment[0] + " " + setting.environment[1]);
    int cut_short = 0;
    int whole = 0;
    bool started = false;
    for (rlim_t bytes = 2 * 1024 * 1024; bytes <= kHighest; bytes += kStep) {
      SCOPED_TRACE(std::to_string(bytes / 1024) + " KiB");
      write_all(given);
      RunResult run = run_under(bytes, setting.environment);
      // Too little memory to load the program: the loader gives up before kavo starts.
      if (!started && run.status == 127 && run.out.empty()) continue;
      started = true;
      ASSERT_GE(run.status, 0) << "not a normal exit\n" << run.err;
      ASSERT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
      ASSERT_EQ(run.err.compare(0, banner().size(), banner()), 0) << run.err;
      const std::string told = std::string("\x1b[31m") + setting.cut_short + "\x1b[m";
      const bool ended_whole = run.out.size() >= setting.finished.size() &&
                               run.out.compare(run.out.size() - setting.finished.size(),
                                               setting.finished.size(), setting.finished) == 0;
      if (ended_whole) {
        ++whole;
        EXPECT_EQ(run.err.find(told), std::string::npos) << run.err;
      } else {
        ++cut_short;
        ASSERT_GE(run.err.size(), told.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - told.size()), told);
        EXPECT_GT(run.status, 0);
      }
      // Each song is its old self, or rewritten to name a .110 that is whole.
      for (std::size_t n = 0; n < stems.size(); ++n) {
        const std::string& stem = stems[n];
        const Bytes song = read_file(stem + ".RCP");
        if (song == renamed(given[stem + ".RCP"], stem + ".110")) {
          EXPECT_TRUE(read_file(stem + ".110") == converted_image(given[stem + ".CM6"]))
              << stem << ".RCP names a .110 that is not whole";
        } else {
          EXPECT_TRUE(song == given[stem + ".RCP"]) << stem << ".RCP is neither old nor new";
        }
      }
      for (const auto& entry : snapshot_folder(".")) remove_file(entry.first);
    }
    EXPECT_GT(cut_short, 0) << "no limit cut the run short";
    EXPECT_GT(whole, 0) << "no limit let the run end whole";
  }
}

}  // namespace
