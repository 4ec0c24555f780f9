#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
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

// The entries that a load fills, in the order of their value lines.
std::vector<std::uint8_t> loadable_entries(const ConversionTables& tables) {
  std::vector<std::uint8_t> entries(tables.reverb_map, tables.reverb_map + kReverbMapSize);
  entries.insert(entries.end(), tables.rhythm_map, tables.rhythm_map + kRhythmMapSize);
  for (const TimbreMapEntry& entry : tables.timbre_map) {
    entries.push_back(entry.number);
    entries.push_back(static_cast<std::uint8_t>(entry.key_shift));
  }
  entries.insert(entries.end(), tables.pcm_map, tables.pcm_map + kPcmMapLoaded);
  return entries;
}

class TableTextTest : public ConsoleTest {
 protected:
  std::string printed() {
    out.clear();
    print_tables();
    std::string text = out;
    out.clear();
    return text;
  }
  void load(const std::string& text) {
    write_file(kTableFile, text);
    EXPECT_EQ(load_tables(kTableFile), kOpDone);
  }
  ScopedTempDir temp;
};

// Every line of a table text as the loader judges it, whatever its length.
TEST(TableLineScanTest, JudgesTheTextLeftOnceCommentsAndTheLineEndAreGone) {
  const std::string sjis_comment = "/*" + to_sjis("残響モード表／ソ") + "*/ 3 ";
  const struct {
    std::string line;  // without its LF
    TableLineKind kind;
    int number;
  } cases[] = {
      // Comments, wherever they stand; the closing mark may share the opening asterisk.
      {"/*Rythm_set[3]->*/ 67 ", TABLE_LINE_NUMBER, 67},
      {"5 /* five */", TABLE_LINE_NUMBER, 5},
      {"/* x */ 5 /* y */", TABLE_LINE_NUMBER, 5},
      {"/*/ 5", TABLE_LINE_NUMBER, 5},
      {"/**/9", TABLE_LINE_NUMBER, 9},
      {"/*a*//*b*/7", TABLE_LINE_NUMBER, 7},
      {"1/*a*/2/*b*/3", TABLE_LINE_NUMBER, 123},  // a comment is deleted, not a blank
      {"5 /* never closed", TABLE_LINE_NUMBER, 5},
      {"/*a\r*/4", TABLE_LINE_NUMBER, 4},  // a CR inside a comment ends nothing
      {sjis_comment, TABLE_LINE_NUMBER, 3},
      // Lines that hold no value line: skipped.
      {"", TABLE_LINE_EMPTY, 0},
      {"   ", TABLE_LINE_EMPTY, 0},
      {"\t\t", TABLE_LINE_EMPTY, 0},
      {" \t /* note */ \t", TABLE_LINE_EMPTY, 0},
      {"/*a*//*b*/", TABLE_LINE_EMPTY, 0},
      {"/* never closed 5", TABLE_LINE_EMPTY, 0},
      {"\r5", TABLE_LINE_EMPTY, 0},
      // One number with blanks and tabs around it; a lone CR ends the text.
      {"\t 42 \t", TABLE_LINE_NUMBER, 42},
      {"+7", TABLE_LINE_NUMBER, 7},
      {"-56", TABLE_LINE_NUMBER, -56},
      {"-0", TABLE_LINE_NUMBER, 0},
      {"007", TABLE_LINE_NUMBER, 7},
      {"300", TABLE_LINE_NUMBER, 300},
      {"7\r", TABLE_LINE_NUMBER, 7},
      {"5\r6", TABLE_LINE_NUMBER, 5},
      {"5 \r x", TABLE_LINE_NUMBER, 5},
      // Digits beyond any range stop counting at the limit.
      {"1234567890123456789012345678901234567890", TABLE_LINE_NUMBER, kTableNumberLimit},
      {"-99999999999999999999", TABLE_LINE_NUMBER, -kTableNumberLimit},
      // Anything else is a value line without a value.
      {"1 2 7", TABLE_LINE_BAD, 0},
      {"3 4", TABLE_LINE_BAD, 0},
      {"4\t5", TABLE_LINE_BAD, 0},
      {"- 12", TABLE_LINE_BAD, 0},
      {"3/**/ 4", TABLE_LINE_BAD, 0},
      {"--5", TABLE_LINE_BAD, 0},
      {"+-5", TABLE_LINE_BAD, 0},
      {"-", TABLE_LINE_BAD, 0},
      {"12abc", TABLE_LINE_BAD, 0},
      {"abc", TABLE_LINE_BAD, 0},
      {"0x10", TABLE_LINE_BAD, 0},
      {"/ * x * / 5", TABLE_LINE_BAD, 0},  // no mark with a blank inside
      {"*/ 4", TABLE_LINE_BAD, 0},         // a closing mark alone is text
      {"//* x */3", TABLE_LINE_BAD, 0},    // "/3"
      {"5/", TABLE_LINE_BAD, 0},
      {std::string("\0"
                   "5",
                   2),
       TABLE_LINE_BAD, 0},  // a NUL is a byte like any other
      {std::string("5\0", 2), TABLE_LINE_BAD, 0},
      {std::string("/*\0*/5", 6), TABLE_LINE_NUMBER, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    int number = -1;
    EXPECT_EQ(scan_table_line(c.line.data(), c.line.size(), &number), c.kind);
    EXPECT_EQ(number, c.number);
  }
}

// One value line for the first entry of a block, then bare lines of 9: the byte stored, or
// a report that names the file and the line.
// The fixture of the units' tests: whatever a test leaves, the next starts as a run does,
// with its console taken.
TEST(ConsoleTestFixture, PutsBackWhatARunStartsWith) {
  struct Probe : ConsoleTest {
    using ConsoleTest::SetUp;
    using ConsoleTest::TearDown;
    void TestBody() override {}
    const std::string& captured() const { return out; }
  };
  const LocaleVariables english = {nullptr, nullptr, nullptr, "en_US.UTF-8", nullptr};
  auto spoil = [&english] {
    error_count = 3;
    colors_enabled = false;
    conversion_tables.pcm_map[0] = 99;
    choose_output("utf-8", english);
  };
  auto expect_as_a_run_starts = [] {
    EXPECT_EQ(error_count, 0);
    EXPECT_TRUE(colors_enabled);
    EXPECT_TRUE(same_tables(conversion_tables, builtin_conversion_tables));
    EXPECT_EQ(output_charset, CHARSET_SHIFT_JIS);
    EXPECT_EQ(output_language, LANGUAGE_JAPANESE);
  };
  Probe probe;
  spoil();
  probe.SetUp();
  expect_as_a_run_starts();
  host_console_write(HOST_STDOUT, "x", 1);
  EXPECT_EQ(probe.captured(), "x");
  spoil();
  probe.TearDown();
  expect_as_a_run_starts();
}

TEST_F(TableTextTest, EachEntryTakesTheNumbersOfItsRangeOnly) {
  constexpr int kReverb = 0;
  constexpr int kTimbreNumber = 4 + 128;
  constexpr int kKeyShift = kTimbreNumber + 1;
  constexpr int kPcm = kFirstPcmLine;
  const struct {
    int entry;  // in the order of the value lines
    const char* value;
    int stored;  // -1: reported
  } cases[] = {
      {kReverb, "0", 0},           {kReverb, "255", 255},        {kReverb, "256", -1},
      {kReverb, "-1", -1},         {kReverb, "300", -1},         {kPcm, "255", 255},
      {kPcm, "-12", -1},           {kTimbreNumber, "-128", 128}, {kTimbreNumber, "-129", -1},
      {kTimbreNumber, "200", 200}, {kTimbreNumber, "256", -1},   {kKeyShift, "-12", 244},
      {kKeyShift, "244", 244},     {kKeyShift, "255", 255},      {kKeyShift, "3 4", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.entry) + ": " + c.value);
    error_count = 0;
    out.clear();
    std::string text = "/* edited */\n\n" + value_lines(c.entry, "9") + c.value + "\n" +
                       value_lines(kTableValueLines - c.entry - 1, "9");
    write_file(kTableFile, text);
    ConversionTables loaded = builtin_conversion_tables;
    const OpResult read = read_tables(kTableFile, &loaded);
    std::vector<std::uint8_t> entries = loadable_entries(loaded);
    if (c.stored >= 0) {
      EXPECT_EQ(read, kOpDone);
      EXPECT_EQ(entries[c.entry], c.stored);
      EXPECT_EQ(out, "");
    } else {
      EXPECT_EQ(read, (OpResult{OP_BAD_TABLE_VALUE, OP_FILE_INPUT}));
      EXPECT_EQ(entries[c.entry], loadable_entries(builtin_conversion_tables)[c.entry]);
      // The two lines before the values count.
      EXPECT_EQ(out, message(DIAG_BAD_TABLE_VALUE,
                             std::string(kTableFile) + ":" + std::to_string(c.entry + 3)));
    }
    // The entries after it are loaded all the same.
    EXPECT_EQ(entries[kTableValueLines - 1], 9);
  }
}

// A line is one line however long, and a NUL byte at its start is a byte of the line: before,
// a long line was read in pieces of 255 bytes and a line beginning with a NUL was dropped,
// every later value moving one place.
TEST_F(TableTextTest, LongLinesAndNulBytesKeepEveryValueInItsPlace) {
  const std::string long_value = std::string(253, ' ') + "123" + std::string(44, ' ');
  const std::string long_comment = "/*" + std::string(600, 'x') + "*/ 45";
  write_file(kTableFile,
             long_value + "\n" + long_comment + "\n" + value_lines(kTableValueLines - 2, "9"));
  ConversionTables loaded = builtin_conversion_tables;
  EXPECT_EQ(read_tables(kTableFile, &loaded), kOpDone);
  EXPECT_EQ(loaded.reverb_map[0], 123);
  EXPECT_EQ(loaded.reverb_map[1], 45);
  EXPECT_EQ(loaded.reverb_map[2], 9);
  EXPECT_EQ(out, "");

  write_file(kTableFile, "1\n" +
                             std::string("\0"
                                         "2\n",
                                         3) +
                             value_lines(kTableValueLines - 2, "3"));
  EXPECT_EQ(read_tables(kTableFile, &loaded), (OpResult{OP_BAD_TABLE_VALUE, OP_FILE_INPUT}));
  EXPECT_EQ(out, message(DIAG_BAD_TABLE_VALUE, std::string(kTableFile) + ":2"));
  EXPECT_EQ(loaded.pcm_map[kPcmMapLoaded - 1], 3);
  EXPECT_EQ(error_count, 1);
}

// Lines are counted as an editor counts them: CR LF is one line end, every line counts
// (comments and empty ones too), and a byte-order mark starts the first line.
TEST_F(TableTextTest, ReportsNameEveryBadLineByItsNumber) {
  const std::string text =
      "\xEF\xBB\xBF"
      "1\r\n\r\n/* a */\r\nx\r\n" +
      value_lines(kTableValueLines - 3, "2") + "1 2 7\r\n" + "junk\n";
  write_file(kTableFile, text);
  ConversionTables loaded = builtin_conversion_tables;
  EXPECT_EQ(read_tables(kTableFile, &loaded), (OpResult{OP_BAD_TABLE_VALUE, OP_FILE_INPUT}));
  const int last = 4 + kTableValueLines - 3 + 1;
  EXPECT_EQ(
      out, message(DIAG_BAD_TABLE_VALUE, std::string(kTableFile) + ":4") +
               message(DIAG_BAD_TABLE_VALUE, std::string(kTableFile) + ":" + std::to_string(last)));
  EXPECT_EQ(loaded.reverb_map[0], 1);
  EXPECT_EQ(error_count, 2);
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

// A byte prints as a signed number in the timbre block and as 0 to 255 elsewhere; either
// form of a timbre block byte loads as that byte.
TEST_F(TableTextTest, LoadedBytesPrintSignedOnlyInTheTimbreBlock) {
  std::string text = "244\n" + value_lines(4 - 1 + 128, "0");
  text += "200\n-12\n-56\n44\n";
  text += value_lines(kTableValueLines - 4 - 128 - 4, "0");
  load(text);
  EXPECT_EQ(conversion_tables.reverb_map[0], 244);
  EXPECT_EQ(conversion_tables.timbre_map[0].number, 200);
  EXPECT_EQ(conversion_tables.timbre_map[0].key_shift, -12);
  EXPECT_EQ(conversion_tables.timbre_map[1].number, 200);
  EXPECT_EQ(conversion_tables.timbre_map[1].key_shift, 44);
  const std::string printed_text = printed();
  const std::vector<std::string> lines = split_lines(printed_text);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kPrintedLines));
  EXPECT_EQ(lines[0], "/*Reverb_mode[0]->*/ 244 ");
  EXPECT_EQ(lines[kFirstTimbreLine], "/*AcouPiano1[0]->*/ -56 ");
  EXPECT_EQ(lines[kFirstTimbreLine + 1], "/*Key_shift[0]->*/ -12 ");
  EXPECT_EQ(lines[kFirstTimbreLine + 2], "/*AcouPiano2[1]->*/ -56 ");
  EXPECT_EQ(lines[kFirstTimbreLine + 3], "/*Key_shift[1]->*/ 44 ");
  // And the printed form loads back as the same bytes.
  const ConversionTables before = conversion_tables;
  fill_loadable_entries(0x5a);
  load(printed_text);
  EXPECT_TRUE(same_tables(conversion_tables, before));
  EXPECT_EQ(error_count, 0);
}

// A file that ends before its last value line is reported once, however many values it
// lacks; the entries it has lines for are read, the others keep their values.
TEST_F(TableTextTest, ShortFileIsReportedOnce) {
  const struct {
    const char* what;
    std::string text;
    int values;  // value lines the file holds
  } cases[] = {
      {"ten values and comments", value_lines(10, "7") + "/* the end */\n\n", 10},
      {"ends at a Ctrl-Z", "7\n\x1a" + value_lines(kTableValueLines, "8"), 1},
      {"empty", "", 0},
      {"a byte-order mark only", "\xEF\xBB\xBF", 0},
      {"one value short", value_lines(kTableValueLines - 1, "7"), kTableValueLines - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fill_loadable_entries(0xee);
    error_count = 0;
    out.clear();
    write_file(kTableFile, c.text);
    EXPECT_EQ(read_tables(kTableFile, &conversion_tables),
              (OpResult{OP_SHORT_FILE, OP_FILE_INPUT}));
    EXPECT_EQ(error_count, 1);
    EXPECT_EQ(out, message(DIAG_SHORT_FILE, kTableFile));
    // Entry k of the load order holds 7 when the file had a line for it, else 0xee.
    const std::vector<std::uint8_t> loaded = loadable_entries(conversion_tables);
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

// A file that cannot be opened is reported, and the load says so: the tables keep their
// values, and the error counts beside those of the run before it.
TEST_F(TableTextTest, MissingFileIsReportedAndLeavesTheTables) {
  error_count = 2;
  EXPECT_EQ(load_tables("NOSUCH.CNF"), (OpResult{OP_NOT_FOUND, OP_FILE_INPUT}));
  EXPECT_EQ(out, message(DIAG_NOT_FOUND, "NOSUCH.CNF"));
  EXPECT_EQ(error_count, 3);
  EXPECT_EQ(loadable_entries(conversion_tables), loadable_entries(builtin_conversion_tables));
}

// A load that reported anything has read the whole file first, every problem reported, and
// leaves the tables as they were; a load without a report leaves the tables loaded.
TEST_F(TableTextTest, LoadThatReportedLeavesTheTables) {
  write_file(kTableFile, "1\n-1\n" + value_lines(kTableValueLines - 3, "2"));
  error_count = 1;
  EXPECT_EQ(load_tables(kTableFile), (OpResult{OP_BAD_TABLE_VALUE, OP_FILE_INPUT}));
  EXPECT_EQ(out, message(DIAG_BAD_TABLE_VALUE, std::string(kTableFile) + ":2") +
                     message(DIAG_SHORT_FILE, kTableFile));
  // The bad line's report and the short file's.
  EXPECT_EQ(error_count, 3);
  EXPECT_EQ(loadable_entries(conversion_tables), loadable_entries(builtin_conversion_tables));
}

}  // namespace
