// Every text the program writes, against its readable form in the tables of src/base: the
// bytes must decode, through the system's iconv, to exactly the text a user reads. This is
// the one test that spells texts out; every other test takes them from the program.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/texts.h"
#include "test_support.h"

namespace {

// A text as the program holds it: Japanese in Shift-JIS, English, Japanese in UTF-8.
struct HeldText {
  std::string japanese;
  std::string english;
  std::string japanese_utf8;
};
// The texts as the program holds them, by the names of their tables.
const std::map<std::string, HeldText> program_messages = {
#define KAVO_TEXT(name, japanese, english, japanese_utf8) \
  {#name, {japanese, english, japanese_utf8}},
#include "base/messages.inc"
#undef KAVO_TEXT
};
const std::map<std::string, HeldText> program_console_texts = {
#define KAVO_TEXT(name, japanese, english, japanese_utf8) \
  {#name, {japanese, english, japanese_utf8}},
#include "base/console_texts.inc"
#undef KAVO_TEXT
};

struct TableText {
  std::string name;
  std::string text;  // UTF-8, escapes undone
  std::string english;
  bool has_english = false;
  int line = 0;
};

bool is_ascii(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The conversions of a printf format, in order ("%-*s", "%d"); "%%" is none.
std::vector<std::string> conversions(const std::string& format) {
  std::vector<std::string> found;
  for (std::size_t at = format.find('%'); at != std::string::npos; at = format.find('%', at)) {
    std::size_t end = format.find_first_not_of("-+ #0123456789*.hlLqjzt", at + 1);
    if (end == std::string::npos) {
      found.push_back(format.substr(at));
      break;
    }
    if (format[end] != '%' || end != at + 1) found.push_back(format.substr(at, end + 1 - at));
    at = end + 1;
  }
  return found;
}

// The quoted body of a table line with its escapes undone; false for a bad escape.
bool unescape(const std::string& body, std::string* text) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\') {
      *text += body[i];
      continue;
    }
    if (++i == body.size()) return false;
    if (body[i] == 'n') {
      *text += '\n';
    } else if (body[i] == '"' || body[i] == '\\') {
      *text += body[i];
    } else {
      return false;
    }
  }
  return true;
}

// The lines of a table for one platform only are read in this build's.
#ifdef _WIN32
const char kPlatform[] = "windows";
#else
const char kPlatform[] = "posix";
#endif

// Reads a table of src/base on its own, without the build's generator.
std::vector<TableText> read_table(const std::string& file_name) {
  std::ifstream in(std::string(KAVO_TEXT_TABLES_DIR) + "/" + file_name);
  EXPECT_TRUE(in.good()) << file_name;
  std::vector<TableText> texts;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::size_t open = line.find('"');
    std::size_t close = line.rfind('"');
    EXPECT_TRUE(open != std::string::npos && close > open) << file_name << ":" << number;
    if (open == std::string::npos || close <= open) continue;
    std::string name;
    if (start != open) name = line.substr(start, line.find_first_of(" \t", start) - start);
    // An indented line for one platform continues the text above in that build only.
    if (start > 0 && (name == "posix" || name == "windows")) {
      if (name != kPlatform) continue;
      name.clear();
    }
    if (!name.empty() && name != "en") texts.push_back(TableText{name, "", "", false, number});
    EXPECT_FALSE(texts.empty()) << file_name << ":" << number;
    if (texts.empty()) continue;
    if (name == "en") texts.back().has_english = true;
    std::string* into = texts.back().has_english ? &texts.back().english : &texts.back().text;
    EXPECT_TRUE(unescape(line.substr(open + 1, close - open - 1), into))
        << file_name << ":" << number;
  }
  for (TableText& text : texts) {
    std::size_t at = text.text.find("@KAVO_VERSION@");
    if (at != std::string::npos) text.text.replace(at, 14, KAVO_VERSION);
  }
  return texts;
}

// Each text of a table, decoded from the program's bytes, is the text of the table, and its
// English is the table's English, or the text itself when that is ASCII; the English takes
// the same arguments. The program holds no text that the table lacks.
void expect_table(const std::string& file_name, const std::map<std::string, HeldText>& held) {
  std::vector<TableText> texts = read_table(file_name);
  EXPECT_EQ(texts.size(), held.size()) << file_name;
  for (const TableText& text : texts) {
    SCOPED_TRACE(file_name + ":" + std::to_string(text.line) + " " + text.name);
    auto found = held.find(text.name);
    ASSERT_NE(found, held.end());
    const HeldText& program = found->second;
    EXPECT_EQ(to_utf8(program.japanese), text.text);
    EXPECT_EQ(program.japanese, to_sjis(text.text));
    // What a UTF-8 console gets is what the system's converter makes of the Shift-JIS bytes.
    EXPECT_EQ(program.japanese_utf8, to_utf8(program.japanese));
    EXPECT_EQ(program.english, text.has_english ? text.english : text.text);
    EXPECT_TRUE(is_ascii(program.english));
    EXPECT_EQ(conversions(program.english), conversions(text.text));
  }
}

TEST(TextsTest, EveryTextIsTheShiftJisFormOfItsTable) {
  expect_table("messages.def", program_messages);
  expect_table("console_texts.def", program_console_texts);
}

// The program reaches its texts through the names of the tables.
TEST(TextsTest, TheProgramUsesTheTexts) {
  // The numbers of the codes stay as they are, whatever the table's order.
  struct Code {
    int code;
    int number;
    const char* name;
  };
  const Code codes[] = {
      {DIAG_NOT_FOUND, 1, "DIAG_NOT_FOUND"},
      {DIAG_SHORT_FILE, 2, "DIAG_SHORT_FILE"},
      {DIAG_CANNOT_OPEN, 3, "DIAG_CANNOT_OPEN"},
      {DIAG_NOT_MT32_SEQUENCE, 4, "DIAG_NOT_MT32_SEQUENCE"},
      {DIAG_NOT_MT32_CONTROL, 5, "DIAG_NOT_MT32_CONTROL"},
      {DIAG_ALREADY_D_SERIES, 6, "DIAG_ALREADY_D_SERIES"},
      {DIAG_CANNOT_WRITE, 7, "DIAG_CANNOT_WRITE"},
      {DIAG_OVERWRITE, 8, "DIAG_OVERWRITE"},
      {DIAG_NOT_COPIED, 255, "DIAG_NOT_COPIED"},
      {DIAG_BAD_TABLE_VALUE, 9, "DIAG_BAD_TABLE_VALUE"},
  };
  EXPECT_EQ(std::size(codes), program_messages.size());
  for (const Code& code : codes) {
    EXPECT_EQ(code.code, code.number) << code.name;
    const OwnText* text = diagnostic_text(code.code);
    ASSERT_NE(text, nullptr) << code.name;
    EXPECT_EQ(text->japanese, program_messages.at(code.name).japanese) << code.name;
    EXPECT_EQ(text->english, program_messages.at(code.name).english) << code.name;
  }
  EXPECT_EQ(diagnostic_text(0), nullptr);
  EXPECT_EQ(diagnostic_text(10), nullptr);
  EXPECT_EQ(usage_text.japanese, program_console_texts.at("usage_text").japanese);
  EXPECT_EQ(usage_text.english, program_console_texts.at("usage_text").english);
  EXPECT_EQ(searching_format.english, program_console_texts.at("searching_format").english);
}

TEST(TextsTest, ConversionsAreFoundInFormats) {
  EXPECT_EQ(conversions("%-*s,%-*s,%8ld,%s\n"),
            (std::vector<std::string>{"%-*s", "%-*s", "%8ld", "%s"}));
  EXPECT_EQ(conversions("100%% [%d]%.*s"), (std::vector<std::string>{"%d", "%.*s"}));
  EXPECT_NE(conversions("[%s]%d"), conversions("%d[%s]"));
}

// A few bytes spelled out by hand, against a converter that got them wrong: second bytes that
// are ASCII "\" (表 95 5C), "@" (ァ 83 40) and "`" (～ 81 60, the full-width tilde).
TEST(TextsTest, HandSpelledBytes) {
  const std::string usage = usage_text.japanese;
  EXPECT_NE(usage.find("file\x95\x5c\x8e\xa6\x82\xcc\x82\xdd\x81\x42\n"), std::string::npos);
  EXPECT_NE(usage.find("          1\x81\x60: Error count\n"), std::string::npos);
  EXPECT_NE(usage.find(" \x81\xa8 .110"), std::string::npos);  // →
  EXPECT_EQ(std::string(diagnostic_text(DIAG_NOT_FOUND)->japanese),
            "[%s]\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc"
            "\x82\xb9\x82\xf1\x81\x49\n");
  EXPECT_EQ(std::string(finished_text.japanese),
            "\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42\n");
}

TEST(TextsTest, MessagesNameTheFileOnceAndEndTheLine) {
  for (const auto& message : program_messages) {
    for (const std::string& text : {message.second.japanese, message.second.english}) {
      EXPECT_EQ(text.compare(0, 4, "[%s]"), 0) << message.first;
      EXPECT_EQ(text.find('%', 4), std::string::npos) << message.first;
      EXPECT_EQ(text.back(), '\n') << message.first;
    }
  }
}

std::vector<std::string> lines_of(const char* text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TextsTest, UsageHasSixteenLinesAndItsRulesTheirWidths) {
  std::vector<std::string> lines = lines_of(usage_text.japanese);
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(usage_text.japanese[std::strlen(usage_text.japanese) - 1], '\n');
  EXPECT_EQ(lines[0].size(), 77u);
  EXPECT_EQ(lines[2], std::string(77, '-'));
  EXPECT_EQ(lines[12], std::string(78, '='));
  // The terms and contacts are plain ASCII, the same in every charset.
  for (int i = 13; i < 16; ++i) {
    for (char c : lines[i]) EXPECT_GT(c, 0) << "line " << i + 1;
  }
}

// The English usage keeps the frame of the Japanese one and names every option.
TEST(TextsTest, EnglishUsageFitsTheFrameAndNamesEveryOption) {
  std::vector<std::string> lines = lines_of(usage_text.english);
  std::vector<std::string> japanese = lines_of(usage_text.japanese);
  ASSERT_GE(lines.size(), 16u);
  EXPECT_EQ(lines.front(), japanese.front());
  EXPECT_EQ(lines.back().size(), japanese.back().size());
  for (const std::string& line : lines) EXPECT_LE(line.size(), 78u) << line;
  for (const char* option : {"-t", "-p", "-cCNF_FILE", "-pcCNF_FILE", "-c CNF_FILE", "-pc CNF_FILE",
                             "--help", "--version"}) {
    EXPECT_NE(std::string(usage_text.english).find(option), std::string::npos) << option;
  }
}

// The English texts say what the program does, spelled right; the Japanese ones stay as the
// original program wrote them.
TEST(TextsTest, EnglishTextsSayWhatTheProgramDoes) {
  EXPECT_STREQ(control_line_format.english, "MT-32 Control FILE [%s.CM6]\n");
  EXPECT_STREQ(control_line_format.japanese, "MT-32 Controle FILE [%s.CM6]\n");
  const std::string english = usage_text.english;
  EXPECT_NE(english.find("converted to\n          their D-110 counterparts.\n"), std::string::npos);
  EXPECT_EQ(english.find("MT-series"), std::string::npos);
  // MT-series相当に変換
  EXPECT_NE(
      std::string(usage_text.japanese).find("MT-series\x91\x8a\x93\x96\x82\xc9\x95\xcf\x8a\xb7"),
      std::string::npos);
}

TEST(TextsTest, BannerIsOneLineWithTheVersionAndTwentyEightBlanks) {
  std::string banner = banner_text.japanese;
  EXPECT_EQ(banner, banner_text.english);
  const std::string head = std::string("KAVO version ") + KAVO_VERSION + std::string(28, ' ');
  ASSERT_EQ(banner.compare(0, head.size(), head), 0);
  EXPECT_NE(banner[head.size()], ' ');
  EXPECT_EQ(banner.find('\n'), banner.size() - 1);
  EXPECT_NE(banner.find("2026"), std::string::npos);
}

}  // namespace
