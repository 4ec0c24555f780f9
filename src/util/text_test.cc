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
    char text[32];
    copy_text(text, sizeof text, c.in);
    remove_blanks(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
}

TEST(TextHelpersTest, CopyAndFormatRefuseToOverflow) {
  char small[4];
  EXPECT_TRUE(copy_text(small, sizeof small, "abc"));
  EXPECT_FALSE(copy_text(small, sizeof small, "abcd"));
  EXPECT_STREQ(small, "abc");
  EXPECT_FALSE(format_text(small, sizeof small, "%s%s", "ab", "cd"));
  EXPECT_TRUE(format_text(small, sizeof small, "%d", 12));
  EXPECT_STREQ(small, "12");
}

}  // namespace
