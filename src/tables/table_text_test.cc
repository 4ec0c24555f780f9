#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "driver/driver.h"
#include "host/host.h"
#include "host/host_testing.h"
#include "tables/conversion_tables.h"
#include "tables/table_text.h"
#include "test_support.h"
#include "util/path.h"
#include "util/text.h"

namespace {

constexpr char kTableFile[] = "TABLE.CNF";
constexpr int kPrintedLines = 644;
constexpr int kFirstTimbreLine = 4 + 128;  // after the reverb and rhythm blocks
constexpr int kFirstPcmLine = 4 + 128 + 256;

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// count bare value lines, each holding value.
std::string value_lines(int count, const std::string& value) {
  std::string text;
  for (int line = 0; line < count; ++line) text += value + "\n";
  return text;
}

// Every loadable entry set to byte, so that a test sees which entries a load replaced.
void fill_loadable_entries(std::uint8_t byte) {
  std::memset(conversion_tables.reverb_map, byte, sizeof conversion_tables.reverb_map);
  std::memset(conversion_tables.rhythm_map, byte, sizeof conversion_tables.rhythm_map);
  for (TimbreMapEntry& entry : conversion_tables.timbre_map) {
    entry.number = byte;
    entry.key_shift = static_cast<std::int8_t>(byte);
  }
  std::memset(conversion_tables.pcm_map, byte, kPcmMapLoaded);
}

class TableTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conversion_tables = builtin_conversion_tables;
    error_count = 0;
    host_console_capture(&out, &err);
  }
  void TearDown() override {
    host_console_capture(nullptr, nullptr);
    conversion_tables = builtin_conversion_tables;
    error_count = 0;
  }
  std::string printed() {
    out.clear();
    EXPECT_EQ(print_tables(), 0);
    std::string text = out;
    out.clear();
    return text;
  }
  void load(const std::string& text) {
    write_file(kTableFile, text);
    EXPECT_EQ(load_tables(kTableFile), 0);
  }
  ScopedTempDir temp;
  std::string out;
  std::string err;
};

TEST(StripCommentsTest, DeletesEveryClosedCommentInPlace) {
  const struct {
    const char* line;
    const char* stripped;
  } cases[] = {
      {"/*Rythm_set[3]->*/ 67 \n", " 67 \n"},
      {"5 /* five */\n", "5 \n"},
      {"/* x */ 5 /* y */", " 5 "},
      {"/*a*//*b*/", ""},  // the scan resumes where a deleted comment began
      {"/*a*//*b*/7", "7"},
      {"/*/ 5", " 5"},  // the closing mark may reuse the opening asterisk
      {"/**/9", "9"},
      {"/ * x * / 5", "/ * x * / 5"},  // no mark with a blank inside
      {"*/ 4 /*", "*/ 4 "},            // a closing mark alone is text
      {"4 /* open\r\n", "4 "},         // an unclosed comment takes the rest of the line
      {"//* x */3", "/3"},
      {"1/*a*/2/*b*/3\n", "123\n"},
      {"", ""},
  };
  for (const auto& c : cases) {
    char line[kTableLineSize];
    std::strcpy(line, c.line);
    strip_comments(line);
    EXPECT_STREQ(line, c.stripped) << c.line;
  }
}

TEST(CutAtLineEndTest, EndsTheTextAtItsFirstCrOrLf) {
  const struct {
    const char* text;
    const char* cut;
  } cases[] = {
      {"12\n", "12"}, {"12\r\n", "12"}, {"5\r6\n", "5"}, {"\n7", ""}, {"12", "12"}, {"", ""},
  };
  for (const auto& c : cases) {
    char text[kTableLineSize];
    std::strcpy(text, c.text);
    cut_at_line_end(text);
    EXPECT_STREQ(text, c.cut) << c.text;
  }
}

// One physical line followed by value lines of 99: read_table_line gives the cleaned line
// (or, when the line cleans to nothing, the next one), and a load stores its value in the
// first entry.
TEST_F(TableTextTest, LinesAreCleanedAndConvertedAsTheLoaderSeesThem) {
  const std::string sjis_comment = "/*" + to_sjis("残響モード表／ソ") + "*/ 3 ";
  const struct {
    std::string line;
    std::string cleaned;  // "99" when the line is skipped
    int value;            // the byte stored in reverb_map[0]
  } cases[] = {
      {"/*Rythm_set[3]->*/ 67 ", "67", 67},
      {"5 /* five */", "5", 5},
      {"/* x */ 5 /* y */", "5", 5},
      {"/*a*//*b*/", "99", 99},
      {"  /* note */  ", "99", 99},
      {"", "99", 99},
      {"   ", "99", 99},
      {"/*/ 5", "5", 5},
      {"/ * x * / 5", "/*x*/5", 0},
      {"1 2 7", "127", 127},
      {"\t\t", "\t\t", 0},  // tabs survive the cleaning: a value line without a number
      {"\t 42", "\t42", 42},
      {"4\t5", "4\t5", 4},
      {"+7", "+7", 7},
      {"- 12", "-12", 244},
      {"-56", "-56", 200},
      {"300", "300", 44},
      {"256", "256", 0},
      {"--5", "--5", 0},
      {"+-5", "+-5", 0},
      {"-", "-", 0},
      {"12abc", "12abc", 12},
      {"abc", "abc", 0},
      // 10^8 is a multiple of 256: only the last eight digits decide the byte.
      {"1234567890123456789012345678901234567890", "1234567890123456789012345678901234567890",
       34567890 % 256},
      {"-1234567890123456789012345678901234567890", "-1234567890123456789012345678901234567890",
       256 - 34567890 % 256},
      {"99999999999999999999", "99999999999999999999", 255},
      {"5 /* never closed", "5", 5},
      {"/* never closed 5", "99", 99},
      {"7\r", "7", 7},   // a CR LF line end: text mode gives "7\n"
      {"5\r6", "5", 5},  // a lone CR ends the line's text
      {sjis_comment, "3", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string text = c.line + "\n" + value_lines(kTableValueLines, "99");
    write_file(kTableFile, text);
    {
      HostStreamPtr file = host_stream_open(kTableFile, "rt");
      ASSERT_TRUE(file);
      char line[kTableLineSize];
      EXPECT_EQ(read_table_line(kTableFile, file.get(), line), 0);
      EXPECT_EQ(std::string(line), c.cleaned);
      host_stream_close(file);
    }
    conversion_tables = builtin_conversion_tables;
    EXPECT_EQ(load_tables(kTableFile), 0);
    EXPECT_EQ(conversion_tables.reverb_map[0], c.value);
    EXPECT_EQ(conversion_tables.pcm_map[kPcmMapLoaded - 1], 99);
  }
  EXPECT_EQ(error_count, 0);
  EXPECT_EQ(out, "");
}

// 253 blanks and "12" fill the first 255 bytes; "3" begins the second piece. Read whole,
// the line would give 123.
TEST_F(TableTextTest, LongLineIsTakenAsPiecesOf255Bytes) {
  const std::string long_line = std::string(253, ' ') + "12" + "3" + std::string(44, ' ');
  ASSERT_EQ(long_line.size(), 300u);
  write_file(kTableFile, long_line + "\n" + value_lines(kTableValueLines, "9"));
  {
    HostStreamPtr file = host_stream_open(kTableFile, "rt");
    ASSERT_TRUE(file);
    char line[kTableLineSize];
    ASSERT_EQ(read_table_line(kTableFile, file.get(), line), 0);
    EXPECT_STREQ(line, "12");
    ASSERT_EQ(read_table_line(kTableFile, file.get(), line), 0);
    EXPECT_STREQ(line, "3");
    host_stream_close(file);
  }
  EXPECT_EQ(load_tables(kTableFile), 0);
  EXPECT_EQ(conversion_tables.reverb_map[0], 12);
  EXPECT_EQ(conversion_tables.reverb_map[1], 3);
  EXPECT_EQ(conversion_tables.reverb_map[2], 9);
  EXPECT_EQ(error_count, 0);
}

TEST_F(TableTextTest, PrintsTheBuiltInTablesLineByLine) {
  const std::string text = printed();
  const std::vector<std::string> lines = split_lines(text);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kPrintedLines));
  ASSERT_EQ(text.back(), '\n');
  EXPECT_EQ(lines[0], "/*Reverb_mode[0]->*/ 1 ");
  EXPECT_EQ(lines[1], "/*Reverb_mode[1]->*/ 3 ");
  EXPECT_EQ(lines[3], "/*Reverb_mode[3]->*/ 7 ");
  EXPECT_EQ(lines[4], "/*Rythm_set[0]->*/ 64 ");
  EXPECT_EQ(lines[4 + 64], "/*Rythm_set[64]->*/ 78 ");
  EXPECT_EQ(lines[kFirstTimbreLine - 1], "/*Rythm_set[127]->*/ 127 ");
  EXPECT_EQ(lines[kFirstTimbreLine], "/*AcouPiano1[0]->*/ 0 ");
  EXPECT_EQ(lines[kFirstTimbreLine + 1], "/*Key_shift[0]->*/ 0 ");
  EXPECT_EQ(lines[kFirstTimbreLine + 2 * 4 + 1], "/*Key_shift[4]->*/ 12 ");
  EXPECT_EQ(lines[kFirstTimbreLine + 2 * 7], "/*Honkytonk [7]->*/ 3 ");
  EXPECT_EQ(lines[kFirstTimbreLine + 2 * 57], "/*Harp 1    [57]->*/ 30 ");
  EXPECT_EQ(lines[kFirstTimbreLine + 2 * 57 + 1], "/*Key_shift[57]->*/ -12 ");
  EXPECT_EQ(lines[kFirstPcmLine - 2], "/*JungleTune[127]->*/ 127 ");
  EXPECT_EQ(lines[kFirstPcmLine - 1], "/*Key_shift[127]->*/ -12 ");
  EXPECT_EQ(lines[kFirstPcmLine], "/*Pcm_no[0]->*/ 0 ");
  EXPECT_EQ(lines[kFirstPcmLine + 54], "/*Pcm_no[54]->*/ 128 ");
  EXPECT_EQ(lines[kFirstPcmLine + 128], "/*Pcm_no[128]->*/ 128 ");
  EXPECT_EQ(lines[kPrintedLines - 1], "/*Pcm_no[255]->*/ 255 ");
  // Every line carries a label and ends with a blank; the lines are numbered in order.
  for (int index = 0; index < kPrintedLines; ++index) {
    const std::string& line = lines[index];
    EXPECT_EQ(line.compare(0, 2, "/*"), 0) << index;
    EXPECT_EQ(line.back(), ' ') << index;
    const char* label = index < 4                  ? "Reverb_mode["
                        : index < kFirstTimbreLine ? "Rythm_set["
                        : index < kFirstPcmLine    ? nullptr
                                                   : "Pcm_no[";
    if (label != nullptr) {
      EXPECT_EQ(line.compare(2, std::strlen(label), label), 0) << line;
    }
  }
  EXPECT_EQ(err, "");
  EXPECT_EQ(error_count, 0);
}

TEST_F(TableTextTest, PrintedTextLoadsBackAndPrintsTheSame) {
  const std::string text = printed();
  std::string dos_text;  // the same text as a DOS editor saves it
  for (char byte : text) dos_text += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
  dos_text += '\x1a';
  for (const std::string& variant : {text, dos_text}) {
    fill_loadable_entries(0x5a);
    load(variant);
    EXPECT_TRUE(same_tables(conversion_tables, builtin_conversion_tables));
    EXPECT_EQ(printed(), text);
  }
  EXPECT_EQ(error_count, 0);
}

// Bare values in the order of the entries: each value line gives the next entry.
TEST_F(TableTextTest, BareValueLinesFillTheEntriesInOrder) {
  std::string text;
  for (int line = 0; line < kTableValueLines; ++line) text += std::to_string(line % 251) + "\n";
  // What follows the 516th value line, such as the upper half of a printed PCM block, is
  // never read.
  text += value_lines(static_cast<int>(kPcmMapSize - kPcmMapLoaded), "0");
  fill_loadable_entries(0xee);
  load(text);
  int value = 0;
  auto next = [&value] { return static_cast<std::uint8_t>(value++ % 251); };
  for (std::uint8_t entry : conversion_tables.reverb_map) EXPECT_EQ(entry, next());
  for (std::uint8_t entry : conversion_tables.rhythm_map) EXPECT_EQ(entry, next());
  for (const TimbreMapEntry& entry : conversion_tables.timbre_map) {
    EXPECT_EQ(entry.number, next());
    EXPECT_EQ(static_cast<std::uint8_t>(entry.key_shift), next());
  }
  for (std::size_t index = 0; index < kPcmMapSize; ++index) {
    EXPECT_EQ(conversion_tables.pcm_map[index],
              index < kPcmMapLoaded ? next() : builtin_conversion_tables.pcm_map[index])
        << index;
  }
  EXPECT_EQ(error_count, 0);
  EXPECT_EQ(out, "");
}

// A byte prints as a signed number in the timbre block and as 0 to 255 elsewhere.
TEST_F(TableTextTest, LoadedBytesPrintSignedOnlyInTheTimbreBlock) {
  std::string text = "-12\n" + value_lines(4 - 1 + 128, "0");
  text += "200\n-12\n-56\n300\n";
  text += value_lines(kTableValueLines - 4 - 128 - 4, "0");
  load(text);
  EXPECT_EQ(conversion_tables.reverb_map[0], 244);
  EXPECT_EQ(conversion_tables.timbre_map[0].number, 200);
  EXPECT_EQ(conversion_tables.timbre_map[0].key_shift, -12);
  EXPECT_EQ(conversion_tables.timbre_map[1].number, 200);
  EXPECT_EQ(conversion_tables.timbre_map[1].key_shift, 44);
  const std::vector<std::string> lines = split_lines(printed());
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kPrintedLines));
  EXPECT_EQ(lines[0], "/*Reverb_mode[0]->*/ 244 ");
  EXPECT_EQ(lines[kFirstTimbreLine], "/*AcouPiano1[0]->*/ -56 ");
  EXPECT_EQ(lines[kFirstTimbreLine + 1], "/*Key_shift[0]->*/ -12 ");
  EXPECT_EQ(lines[kFirstTimbreLine + 2], "/*AcouPiano2[1]->*/ -56 ");
  EXPECT_EQ(lines[kFirstTimbreLine + 3], "/*Key_shift[1]->*/ 44 ");
  EXPECT_EQ(error_count, 0);
}

// Every entry without a value line is reported once and keeps the value it had.
TEST_F(TableTextTest, ShortFileReportsEachMissingValueAndKeepsIt) {
  const struct {
    const char* what;
    std::string text;
    int values;  // value lines the file holds
  } cases[] = {
      {"ten values and comments", value_lines(10, "7") + "/* the end */\n\n", 10},
      {"ends at a Ctrl-Z", "7\n\x1a" + value_lines(kTableValueLines, "8"), 1},
      {"empty", "", 0},
      {"one value short", value_lines(kTableValueLines - 1, "7"), kTableValueLines - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    conversion_tables = builtin_conversion_tables;
    fill_loadable_entries(0xee);
    error_count = 0;
    out.clear();
    load(c.text);
    const int missing = kTableValueLines - c.values;
    EXPECT_EQ(error_count, missing);
    std::string expected;
    for (int report = 0; report < missing; ++report)
      expected += message(DIAG_SHORT_FILE, kTableFile);
    EXPECT_EQ(out, expected);
    // Entry k of the load order holds 7 when the file had a line for it, else 0xee.
    std::vector<std::uint8_t> loaded;
    for (std::uint8_t entry : conversion_tables.reverb_map) loaded.push_back(entry);
    for (std::uint8_t entry : conversion_tables.rhythm_map) loaded.push_back(entry);
    for (const TimbreMapEntry& entry : conversion_tables.timbre_map) {
      loaded.push_back(entry.number);
      loaded.push_back(static_cast<std::uint8_t>(entry.key_shift));
    }
    for (std::size_t index = 0; index < kPcmMapLoaded; ++index) {
      loaded.push_back(conversion_tables.pcm_map[index]);
    }
    ASSERT_EQ(loaded.size(), static_cast<std::size_t>(kTableValueLines));
    for (int index = 0; index < kTableValueLines; ++index) {
      EXPECT_EQ(loaded[index], index < c.values ? 7 : 0xee) << index;
    }
    EXPECT_EQ(
        std::memcmp(conversion_tables.pcm_map + kPcmMapLoaded,
                    builtin_conversion_tables.pcm_map + kPcmMapLoaded, kPcmMapSize - kPcmMapLoaded),
        0);
  }
}

using TableTextDeathTest = TableTextTest;

// The message goes to standard output; the child sends it to standard error, where the
// death test can see it, after the red colour escape.
TEST_F(TableTextDeathTest, MissingFileIsReportedAndEndsTheRunWithTheErrorCount) {
  // The message as a regular expression: its special characters taken literally.
  std::string pattern;
  for (char c : message(DIAG_NOT_FOUND, "NOSUCH.CNF")) {
    if (c == '\n') continue;
    if (std::strchr("[].\\()*+?{}|^$", c) != nullptr) pattern += '\\';
    pattern += c;
  }
  EXPECT_EXIT(
      {
        host_console_capture(nullptr, nullptr);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        error_count = 2;
        load_tables("NOSUCH.CNF");
        host_console_printf(HOST_STDOUT, "returned\n");
      },
      ::testing::ExitedWithCode(3), pattern);
}

}  // namespace
