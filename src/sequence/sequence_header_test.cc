#include "sequence/sequence_header.h"
#include "sequence/file_copy.h"
#include "sequence/sequence_conversion.h"
#include "sequence/sequence_listing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A header of filler bytes (never zero, never a blank) with field set to text at offset.
SequenceHeader header_with(std::size_t offset, const std::string& text) {
  SequenceHeader header;
  std::memset(header.bytes, 'x', sizeof header.bytes);
  std::memcpy(header.bytes + offset, text.data(), text.size());
  return header;
}

struct TextCase {
  const char* label;
  std::string field;  // the bytes stored at the field's offset
  std::string expected;
};

TEST(SequenceHeaderTest, TitleEndsAtZeroOrFillsItsField) {
  const std::string full(kTitleSize, 'T');
  const TextCase cases[] = {
      {"zero ended", std::string("DEMO SONG\0", 10), "DEMO SONG"},
      {"blanks kept", std::string(" A  B \0", 7), " A  B "},
      // The filler at byte 96 must not be taken into a full title.
      {"full field", full, full},
      {"empty", std::string("\0", 1), ""},
  };
  for (const TextCase& c : cases) {
    SequenceHeader header = header_with(kTitleOffset, c.field);
    char title[kTitleTextSize];
    header_title(header, title);
    EXPECT_EQ(c.expected, title) << c.label;
  }
}

TEST(SequenceHeaderTest, ControlFileNameLosesItsBlanks) {
  const TextCase cases[] = {
      {"blanks inside", "SONG    .CM6", "SONG.CM6"},
      {"blank padded", "MT32.CM6    ", "MT32.CM6"},
      {"zero ended", std::string("A.CM6\0ZZZZZZ", 12), "A.CM6"},
      // A full field ends at the field's end, not at the filler byte 466.
      {"full field", "ABCDEFGH.CM6", "ABCDEFGH.CM6"},
      {"first byte zero", std::string("\0BCDEFGH.CM6", 12), ""},
      {"only blanks", std::string(kControlFileNameSize, ' '), ""},
      {"tab kept", "A\tB.CM6     ", "A\tB.CM6"},
  };
  for (const TextCase& c : cases) {
    SequenceHeader header = header_with(kControlFileNameOffset, c.field);
    char name[kControlNameTextSize];
    header_control_file_name(header, name);
    EXPECT_EQ(c.expected, name) << c.label;
  }
}

TEST(SequenceHeaderTest, MarkerComparison) {
  struct MarkerCase {
    std::string stored;  // bytes from offset 96 on; the filler follows
    const char* marker;
    bool matches;
  };
  const MarkerCase cases[] = {
      {std::string("MT32.110\0", 9), "MT32.110", true},
      {std::string("mt32.110\0", 9), "MT32.110", true},
      {std::string("Mt32.11O\0", 9), "MT32.110", false},
      // Bytes 105 and 106 play no part once both texts have ended.
      {std::string("MT32.110\0QQ", 11), "MT32.110", true},
      {"MT32.110 ", "MT32.110", false},
      {"MT32.110X", "MT32.110", false},
      {std::string("MT32.11\0", 8), "MT32.110", false},
      {std::string("\0", 1), "MT32.110", false},
      // Eleven agreeing characters match whatever follows them.
      {"ABCDEFGHIJK", "abcdefghijkLMN", true},
      {"ABCDEFGHIJK", "ABCDEFGHIJ", false},
  };
  for (const MarkerCase& c : cases) {
    SequenceHeader header = header_with(kMarkerOffset, c.stored);
    EXPECT_EQ(c.matches, header_has_marker(header, c.marker))
        << "stored \"" << c.stored << "\" marker " << c.marker;
  }
}

TEST(SequenceHeaderTest, NewControlFileNameKeepsTheBytesBehindItsZero) {
  SequenceHeader header = header_with(kControlFileNameOffset, "MUSIC.CM6   ");
  SequenceHeader before = header;
  header_set_control_file_name(&header, "MUSIC.110");
  EXPECT_EQ(0, std::memcmp(header.bytes + kControlFileNameOffset, "MUSIC.110\0  ", 12));
  // Outside the name and its zero byte nothing moves.
  EXPECT_EQ(0, std::memcmp(header.bytes, before.bytes, kControlFileNameOffset));
  std::size_t behind = kControlFileNameOffset + kControlFileNameSize;
  EXPECT_EQ(
      0, std::memcmp(header.bytes + behind, before.bytes + behind, kSequenceHeaderSize - behind));
}

TEST(SequenceHeaderTest, TwelveCharacterNamePutsItsZeroOnByte466) {
  SequenceHeader header = header_with(kControlFileNameOffset, "SONG.CM6    ");
  SequenceHeader before = header;
  header_set_control_file_name(&header, "ABCDEFGH.110");
  EXPECT_EQ(0, std::memcmp(header.bytes + kControlFileNameOffset, "ABCDEFGH.110", 12));
  EXPECT_EQ(0, header.bytes[466]);
  EXPECT_EQ(before.bytes[467], header.bytes[467]);
  char name[kControlNameTextSize];
  header_control_file_name(header, name);
  EXPECT_STREQ("ABCDEFGH.110", name);
}

}  // namespace
