// End to end: the locale chooses charset and language, texts from outside are shown without
// their control characters, and a table file may begin with a byte-order mark.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>

#include "e2e_support.h"
#include "sequence/sequence_listing.h"

namespace {

// How a run is to write: the language and the charset of its texts.
struct Output {
  TextLanguage language;
  bool utf8;
};

// An own text of the program as a run with output writes it.
std::string own(const OwnText& text, Output output) {
  if (output.language == LANGUAGE_ENGLISH) return text.english;
  return output.utf8 ? to_utf8(text.japanese) : text.japanese;
}

std::string own_message(int code, const std::string& name, Output output) {
  std::string message = own(*diagnostic_text(code), output);
  return message.replace(message.find("%s"), 2, name);
}

// The run of kavo d on the D-series song D.RCP of the current folder.
std::string d_series_run(Output output) {
  return printed(own(searching_format, output).c_str(), "D.RCP") +
         printed(own(found_count_format, output).c_str(), 1) +
         printed(own(file_block_format, output).c_str(), "D.RCP", "D.110", "T") +
         own_message(DIAG_ALREADY_D_SERIES, "D.RCP", output) +
         own_message(DIAG_NOT_COPIED, "D.RCP", output) + own(finished_text, output);
}

struct EnvironmentCase {
  std::vector<std::string> environment;
  Output output;
};

const Output kShiftJisJapanese = {LANGUAGE_JAPANESE, false};
const Output kUtf8Japanese = {LANGUAGE_JAPANESE, true};
const Output kEnglish = {LANGUAGE_ENGLISH, true};

const EnvironmentCase kEnvironments[] = {
    {{}, kShiftJisJapanese},
    {{"LANG=C"}, kShiftJisJapanese},
    {{"LANG=POSIX", "LANGUAGE=en"}, kShiftJisJapanese},
    {{"LC_ALL=C", "LANG=en_US.UTF-8", "LANGUAGE=en"}, kShiftJisJapanese},
    {{"LANG=ja_JP.SJIS"}, kShiftJisJapanese},
    {{"LANG=ja_JP.UTF-8"}, kUtf8Japanese},
    {{"LANG=C.UTF-8"}, kUtf8Japanese},
    {{"LANG=en_US.UTF-8"}, kEnglish},
    {{"LANG=de_DE.UTF-8", "LANGUAGE=de:en"}, kEnglish},
    {{"LANG=en_US.UTF-8", "LANGUAGE=ja"}, kUtf8Japanese},
    // KAVO_CHARSET, when set, beats the locale's codeset both ways.
    {{"LANG=ja_JP.UTF-8", "KAVO_CHARSET=sjis"}, kShiftJisJapanese},
    {{"LANG=C", "KAVO_CHARSET=utf-8"}, kUtf8Japanese},
    {{"LANG=ja_JP.UTF-8", "KAVO_CHARSET="}, kUtf8Japanese},
    // LC_MESSAGES chooses the language before LANG; LANG still chooses the charset.
    {{"LC_MESSAGES=en_US", "LANG=ja_JP.UTF-8"}, kEnglish},
    {{"LC_MESSAGES=ja_JP.UTF-8", "LANG=en_US.UTF-8"}, kUtf8Japanese},
    {{"LC_CTYPE=en_US.UTF-8", "LANG=C"}, kUtf8Japanese},
};

std::string joined(const std::vector<std::string>& environment) {
  std::string text;
  for (const std::string& entry : environment) text += entry + " ";
  return text.empty() ? "(no locale)" : text;
}

class LocaleTest : public ::testing::Test {
 protected:
  ScopedTempDir dir;
};

TEST_F(LocaleTest, TheEnvironmentChoosesCharsetAndLanguage) {
  const Bytes song = make_sequence(SongSpec{"T", "D.110"});
  write_file("D.RCP", song);
  for (const EnvironmentCase& c : kEnvironments) {
    SCOPED_TRACE(joined(c.environment));
    expect_run(run_kavo_binary({"d"}, c.environment), d_series_run(c.output),
               banner() + error_escapes() + warning_escapes(), 1);
    expect_run(run_kavo_binary({}, c.environment), own(usage_text, c.output), banner(), 0);
  }
  expect_files({{"D.RCP", song}});
}

// Without locale variables the bytes are the program's Shift-JIS texts, also when the process
// that runs the tests has a locale of its own.
TEST_F(LocaleTest, NoLocaleKeepsEveryByteAndNothingIsInherited) {
  write_file("D.RCP", make_sequence(SongSpec{"T", "D.110"}));
  const std::string expected = search_line("D.RCP", 1) + file_block("D.RCP", "D.110", "T") +
                               message(DIAG_ALREADY_D_SERIES, "D.RCP") +
                               message(DIAG_NOT_COPIED, "D.RCP") + finished();
  EXPECT_EQ(d_series_run(kShiftJisJapanese), expected);
  ASSERT_TRUE(set_variable("LANG", "en_US.UTF-8"));
  ASSERT_TRUE(set_variable("NO_COLOR", "1"));
  RunResult run = run_kavo_binary({"d"});
  unset_variable("LANG");
  unset_variable("NO_COLOR");
  expect_run(run, expected, banner() + error_escapes() + warning_escapes(), 1);
}

// The English progress lines as a user reads them.
TEST_F(LocaleTest, EnglishConversionSpellsItsLines) {
  make_folder("in");
  const Bytes song = make_sequence(SongSpec{"T", "SONG.CM6"});
  write_file("in/SONG.RCP", song);
  write_file("in/SONG.CM6", make_control_image(2));
  RunResult run = run_kavo_binary({"in/song"}, {"LANG=en_US.UTF-8"});
  expect_run(run,
             "Searching for files [IN/SONG.RCP]...1 file(s) found\n"
             "\nFILE [IN/SONG.RCP]\nCTRLF[SONG.CM6]\nTITLE[T]\n"
             "MT-32 Control FILE [SONG.CM6]\n" +
                 track_line() + "Finished\n",
             banner(), 0);
}

TEST_F(LocaleTest, EnglishListingAndTablesKeepTheirLayout) {
  const Bytes song = make_sequence(SongSpec{"T", "D.110"});
  write_file("D.RCP", song);
  const std::vector<std::string> english = {"LANG=en_US.UTF-8"};
  expect_run(run_kavo_binary({"-t", "d"}, english), run_kavo_binary({"-t", "d"}).out, banner(), 0);
  RunResult tables = run_kavo_binary({"-p"}, english);
  RunResult default_tables = run_kavo_binary({"-p"});
  EXPECT_EQ(tables.out, default_tables.out.substr(
                            0, default_tables.out.size() - std::strlen(usage_text.japanese)) +
                            usage_text.english);
}

// A song whose title, control-file name and file name hold escape sequences and control
// bytes: the console sees "?" for each, while the files keep their real names and bytes.
TEST_F(LocaleTest, ControlCharactersFromOutsideAreShownAsQuestionMarks) {
#ifdef _WIN32
  GTEST_SKIP() << "names on Windows cannot hold control characters";
#endif
  make_folder("IN");
  const std::string title =
      "A\x1b[2J\x07"
      "B\x7f";
  const std::string control = "C\x01.CM6";
  const Bytes song = make_sequence(SongSpec{title, control});
  const Bytes d_series = make_sequence(SongSpec{"T\x1b]0;owned\x07", "D.110"});
  const Bytes image = make_control_image(7);
  const std::string song_name = "E\x1b[2JX.RCP";
  const std::string d_name = "D\x1b[1mD.RCP";
  write_file("IN/" + song_name, song);
  write_file("IN/" + d_name, d_series);
  write_file("IN/" + control, image);

  RunResult run = run_kavo_binary({"in/*"});
  expect_run(run,
             search_line("IN/*.RCP", 2) + file_block("IN/D?[1mD.RCP", "D.110", "T?]0;owned?") +
                 message(DIAG_ALREADY_D_SERIES, "IN/D?[1mD.RCP") +
                 file_block("IN/E?[2JX.RCP", "C?.CM6", "A?[2J?B?") + control_line("C?") +
                 track_line() + finished(),
             banner() + error_escapes(), 1);
  expect_files({{"IN/" + song_name, song},
                {"IN/" + d_name, d_series},
                {"IN/" + control, image},
                {d_name, d_series},
                {song_name, renamed(song, "C\x01.110")},
                {"C\x01.110", converted_image(image)}});

  // The listing and a name in a message are shown the same way.
  RunResult listing = run_kavo_binary({"-t", "in/e*"});
  expect_run(listing,
             printed(listing_line_format.japanese, kListingPathWidth, "IN/E?[2JX.RCP",
                     kListingTitleWidth, "A?[2J?B?", static_cast<long>(song.size()), "C?.CM6"),
             banner(), 0);
  RunResult missing = run_kavo_binary({"-c\x1b[5mT.TXT", "x"});
  expect_run(missing, message(DIAG_NOT_FOUND, "\x1b[5mT.TXT").replace(1, 1, "?"),
             banner() + error_escapes(), 1);
}

// On a UTF-8 console the C1 controls (U+0080-U+009F) of a name are commands too.
TEST_F(LocaleTest, Utf8ConsoleAlsoMasksC1Controls) {
  const std::string name =
      "U\xc2\x9b"
      "2J\xe6\x9b\xb2.RCP";  // CSI, then 曲
  write_file(name, make_sequence(SongSpec{"T", "D.110"}));
  RunResult run = run_kavo_binary({"-t", "u*"}, {"LANG=en_US.UTF-8"});
  EXPECT_EQ(run.out.substr(0, std::strlen("U?2J\xe6\x9b\xb2.RCP ")), "U?2J\xe6\x9b\xb2.RCP ");
  // In Shift-JIS the same bytes are parts of double-byte characters and stay where names are
  // bytes; where they are characters (Windows) the name is shown in code page 932, which has
  // no form for the C1 control.
  RunResult plain = run_kavo_binary({"-t", "u*"});
#ifdef _WIN32
  const std::string shown = "U?2J" + to_sjis("曲") + ".RCP";
#else
  const std::string shown = name;
#endif
  EXPECT_EQ(plain.out.substr(0, shown.size()), shown);
}

TEST_F(LocaleTest, TableFileWithAByteOrderMarkLoadsItsFirstValue) {
  const std::string printed_tables = run_kavo_binary({"-p"}).out;
  std::string table = printed_tables.substr(0, printed_tables.size() - usage().size());
  const std::string first = "/*Reverb_mode[0]->*/ 1 \n";
  ASSERT_EQ(table.compare(0, first.size(), first), 0);
  table.replace(0, first.size(), "/*Reverb_mode[0]->*/ 3 \n");
  write_file("BOM.TXT", "\xEF\xBB\xBF" + table);
  expect_run(run_kavo_binary({"-pcBOM.TXT", "nothing*"}),
             table + search_line("NOTHING*.RCP", 0) + finished(), banner(), 0);
  // Only at the very start: on a later line the mark is text, and the line no value line.
  write_file("LATE.TXT", "\n\xEF\xBB\xBF" + table);
  expect_run(run_kavo_binary({"-pcLATE.TXT", "nothing"}),
             message(DIAG_BAD_TABLE_VALUE, "LATE.TXT:2"), banner() + error_escapes(), 1);
}

}  // namespace
