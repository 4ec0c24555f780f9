#include <gtest/gtest.h>

#include <string>

#include "host/host.h"
#include "test_support.h"

namespace {

TEST(HostText, Cp932ToUtf8ReplacesWhatIsNoCharacter) {
  const struct {
    std::string cp932;
    std::string utf8;
  } cases[] = {
      {"", ""},
      {"ABC", "ABC"},
      {to_sjis("題名～！"), "題名～！"},
      {"\xff"
       "A",
       "\xEF\xBF\xBD"
       "A"},                                     // no character starts with 0xFF
      {"A\x82", "A\xEF\xBF\xBD"},                // a double-byte character cut off
      {"\xb1\xb2", "\xEF\xBD\xB1\xEF\xBD\xB2"},  // half-width katakana
  };
  for (const auto& c : cases) {
    std::string utf8;
    EXPECT_TRUE(host_cp932_to_utf8(c.cp932.data(), c.cp932.size(), &utf8));
    EXPECT_EQ(utf8, c.utf8) << c.cp932;
  }
}

TEST(HostText, DisplayWidthCountsFullWidthCharactersTwice) {
  EXPECT_EQ(host_display_width(""), 0);
  EXPECT_EQ(host_display_width("DEMO.RCP"), 8);
  EXPECT_EQ(host_display_width("日本語"), 6);
  EXPECT_EQ(host_display_width("ｱｲ"), 2);
  EXPECT_EQ(host_display_width("A\xff"
                               "B"),
            3);  // a byte that is not UTF-8 takes one
}

}  // namespace
