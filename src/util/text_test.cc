/*
 * Runs tables of inputs and expected texts through the helpers, each case on its own copy made
 * with copy_text, because remove_blanks and the two masking functions edit in place. Cutting is
 * checked on a four-byte buffer, by the returned value and by the text left in it.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TextHelpersTest, RemoveBlanksDeletesBlanksOnly) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"SONG    .CM6", "SONG.CM6"}, {"            ", ""}, {"", ""},
      {" a\tb c ", "a\tbc"},        {"1 2 7", "127"},
  };
  for (const auto& c : cases) {
    // A new case has to stay below 32 bytes, or copy_text cuts it before the helper sees it.
    char text[32];
    copy_text(text, sizeof text, c.in);
    remove_blanks(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
}

TEST(TextHelpersTest, CopyAndFormatRefuseToOverflow) {
  char small[4];
  EXPECT_TRUE(copy_text(small, sizeof small, "abc"));
  // "abcd" needs five bytes with its terminator, so three characters are kept and the fourth byte
  // ends the text.
  EXPECT_FALSE(copy_text(small, sizeof small, "abcd"));
  EXPECT_STREQ(small, "abc");
  // The length of the joined text decides: each piece would fit alone, but together they are four
  // characters and leave no room for the terminator.
  EXPECT_FALSE(format_text(small, sizeof small, "%s%s", "ab", "cd"));
  EXPECT_TRUE(format_text(small, sizeof small, "%d", 12));
  EXPECT_STREQ(small, "12");
}

TEST(TextHelpersTest, ControlBytesAreMasked) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"\x1b]0;owned\x07T", "?]0;owned?T"},
      {"\x01\x1f \x7f~", "?? ?~"},
      // Shift-JIS double-byte characters keep their bytes, also second bytes 5C and 7E.
      {"\x95\x5c\x83\x7e\x81\x60", "\x95\x5c\x83\x7e\x81\x60"},
      {"\x80\x9b[2J", "\x80\x9b[2J"},  // C1 bytes in Shift-JIS are no controls
  };
  for (const auto& c : cases) {
    char text[32];
    copy_text(text, sizeof text, c.in);
    mask_control_bytes(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
}

TEST(TextHelpersTest, C1ControlsOfUtf8AreMasked) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a\xc2\x9b"
       "2Jb",
       "a?2Jb"},                                                 // CSI
      {"\xc2\x80\xc2\x9f", "??"},                                // the first and the last
      {"\xc2\xa0\xc2\x7f\xc3\x80", "\xc2\xa0\xc2\x7f\xc3\x80"},  // no C1 controls
      {"\xe9\xa1\x8c\xc2", "\xe9\xa1\x8c\xc2"},                  // a lead byte at the end stays
  };
  for (const auto& c : cases) {
    char text[32];
    copy_text(text, sizeof text, c.in);
    mask_c1_controls(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
}

}  // namespace
