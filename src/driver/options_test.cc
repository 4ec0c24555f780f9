#include "driver/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "driver/driver.h"
#include "host/host.h"
#include "test_support.h"

namespace {

// The record of a command line, with texts that can be compared.
struct Read {
  RunMode mode;
  std::string table_file;  // "" for none
  bool print;
  std::string later_table_file;
  std::vector<std::string> file_names;
};

Read read(std::vector<std::string> words) {
  words.insert(words.begin(), "kavo");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  Options options = parse_options(static_cast<int>(words.size()), argv.data());
  Read result{options.mode,
              options.table_file ? options.table_file : "",
              options.print,
              options.later_table_file ? options.later_table_file : "",
              {}};
  for (int i = 0; i < options.file_count; ++i) result.file_names.push_back(options.file_names[i]);
  return result;
}

TEST(OptionsTest, EachCommandLineReadsAsToday) {
  const struct {
    std::vector<std::string> words;
    Read expected;
  } cases[] = {
      {{}, {RUN_USAGE, "", false, "", {}}},
      {{"--help"}, {RUN_USAGE, "", false, "", {}}},
      {{"--help", "song"}, {RUN_USAGE, "", false, "", {}}},
      {{"--version"}, {RUN_VERSION, "", false, "", {}}},
      // Only the whole word is a convention of the platform.
      {{"--helpx"}, {RUN_CONVERT, "", false, "", {"--helpx"}}},
      {{"song"}, {RUN_CONVERT, "", false, "", {"song"}}},
      // Options are case-sensitive: -T is a file name.
      {{"-T"}, {RUN_CONVERT, "", false, "", {"-T"}}},
      {{"-t"}, {RUN_USAGE, "", false, "", {}}},
      {{"-t", "song"}, {RUN_LIST, "", false, "", {"song"}}},
      {{"-tx", "song"}, {RUN_LIST, "", false, "", {"song"}}},
      {{"-t", "-cT.TXT"}, {RUN_LIST, "", false, "", {"-cT.TXT"}}},
      {{"-p"}, {RUN_USAGE, "", true, "", {}}},
      {{"-p", "song"}, {RUN_CONVERT, "", true, "", {"song"}}},
      {{"-pfoo", "song"}, {RUN_CONVERT, "", true, "", {"song"}}},
      {{"-c"}, {RUN_USAGE, "", false, "", {}}},
      {{"-cT.TXT"}, {RUN_USAGE, "T.TXT", false, "", {}}},
      {{"-cT.TXT", "song"}, {RUN_CONVERT, "T.TXT", false, "", {"song"}}},
      // The bare option takes the next argument as its table file, as a shell passes it;
      // without a file name after that it loads, then shows the usage, as -cT.TXT does.
      {{"-c", "T.TXT"}, {RUN_USAGE, "T.TXT", false, "", {}}},
      {{"-c", "T.TXT", "song"}, {RUN_CONVERT, "T.TXT", false, "", {"song"}}},
      {{"-c", "T.TXT", "x", "y"}, {RUN_CONVERT, "T.TXT", false, "", {"x", "y"}}},
      {{"-c", "-t", "song"}, {RUN_CONVERT, "-t", false, "", {"song"}}},
      {{"-C", "T.TXT"}, {RUN_CONVERT, "", false, "", {"-C", "T.TXT"}}},
      {{"-pc"}, {RUN_USAGE, "", false, "", {}}},
      // Loaded but not printed when there is no file name.
      {{"-pcT.TXT"}, {RUN_USAGE, "T.TXT", false, "", {}}},
      {{"-pcT.TXT", "song"}, {RUN_CONVERT, "T.TXT", true, "", {"song"}}},
      {{"-pc", "T.TXT"}, {RUN_USAGE, "T.TXT", false, "", {}}},
      {{"-pc", "T.TXT", "song"}, {RUN_CONVERT, "T.TXT", true, "", {"song"}}},
      {{"-pc", "T.TXT", "-cU.TXT"}, {RUN_CONVERT, "T.TXT", true, "U.TXT", {"-cU.TXT"}}},
      // Behind -p or -pc a file name that begins with -c loads its table file after the
      // print, and stays the file name.
      {{"-p", "-cU.TXT"}, {RUN_CONVERT, "", true, "U.TXT", {"-cU.TXT"}}},
      {{"-pcT.TXT", "-cU.TXT"}, {RUN_CONVERT, "T.TXT", true, "U.TXT", {"-cU.TXT"}}},
      {{"-p", "-c"}, {RUN_USAGE, "", true, "", {}}},
      // Only the first argument takes its table file from the next one.
      {{"-p", "-c", "U.TXT"}, {RUN_USAGE, "", true, "", {}}},
      {{"-p", "-pcU.TXT"}, {RUN_CONVERT, "", true, "", {"-pcU.TXT"}}},
      // Behind -c no second option is read.
      {{"-cT.TXT", "-cU.TXT"}, {RUN_CONVERT, "T.TXT", false, "", {"-cU.TXT"}}},
      // Every argument after the option slot is a file name, in the order given; only the
      // first argument can be an option.
      {{"x", "y", "z"}, {RUN_CONVERT, "", false, "", {"x", "y", "z"}}},
      {{"-t", "x", "y"}, {RUN_LIST, "", false, "", {"x", "y"}}},
      {{"a.rcp", "-t"}, {RUN_CONVERT, "", false, "", {"a.rcp", "-t"}}},
      {{"-cT.TXT", "x", "-p"}, {RUN_CONVERT, "T.TXT", false, "", {"x", "-p"}}},
      {{"-p", "x", "-cU.TXT"}, {RUN_CONVERT, "", true, "", {"x", "-cU.TXT"}}},
      {{"-p", "-cU.TXT", "x"}, {RUN_CONVERT, "", true, "U.TXT", {"-cU.TXT", "x"}}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& word : c.words) shown += " " + word;
    Read got = read(c.words);
    EXPECT_EQ(got.mode, c.expected.mode) << shown;
    EXPECT_EQ(got.table_file, c.expected.table_file) << shown;
    EXPECT_EQ(got.print, c.expected.print) << shown;
    EXPECT_EQ(got.later_table_file, c.expected.later_table_file) << shown;
    EXPECT_EQ(got.file_names, c.expected.file_names) << shown;
  }
}

// The system's own help word (Windows: /?) asks for the usage as the only argument; with
// more, and where the system has none, it is a file name.
TEST(OptionsTest, HelpWordOfTheSystemCountsAlone) {
  const char* help = host_help_word();
#ifdef _WIN32
  ASSERT_STREQ(help, "/?");
#else
  ASSERT_EQ(help, nullptr);
#endif
  const std::string word = help != nullptr ? help : "/?";
  Read alone = read({word});
  EXPECT_EQ(alone.mode, help != nullptr ? RUN_USAGE : RUN_CONVERT);
  EXPECT_EQ(alone.file_names,
            help != nullptr ? std::vector<std::string>{} : std::vector<std::string>{word});
  Read with_song = read({word, "song"});
  EXPECT_EQ(with_song.mode, RUN_CONVERT);
  EXPECT_EQ(with_song.file_names, (std::vector<std::string>{word, "song"}));
  EXPECT_EQ(read({"-t", word}).file_names, std::vector<std::string>{word});
}

// A table file that cannot be opened, or whose load reported anything, ends the run before
// any song is looked for, with the error count (earlier errors included) as its status. The
// reports go to standard output; the child sends it to standard error, where the death test
// can see it.
TEST(TableOptionDeathTest, TableThatDidNotLoadEndsTheRunWithTheErrorCount) {
  ScopedTempDir temp;
  write_file("BAD.CNF", "1\n-1\n");
  const struct {
    const char* option;
    const char* told;  // a regular expression
    int status;
  } cases[] = {{"-cNOSUCH.CNF", "NOSUCH\\.CNF", 3},
               {"-pcNOSUCH.CNF", "NOSUCH\\.CNF", 3},
               // The bad line's report and the short file's.
               {"-cBAD.CNF", "\\[BAD\\.CNF:2\\]", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    // A song looked for would be one more error: NOSONG is not there.
    std::string words[] = {"kavo", c.option, "NOSONG"};
    char* argv[] = {&words[0][0], &words[1][0], &words[2][0], nullptr};
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          error_count = 2;
          run_kavo(3, argv);
        },
        ::testing::ExitedWithCode(c.status), c.told);
  }
}

}  // namespace
