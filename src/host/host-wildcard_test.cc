// Tests of dOS wildcard matching.
#include <gtest/gtest.h>

#include <string>

#include "host/host.h"
#include "test_support.h"

namespace {

TEST(HostWildcard, MatchesLikeDos) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // "*ab" against "aab" needs the retry: the first "a" matches, "b" then fails on the second "a",
  // so the star takes one byte and "ab" matches from there. "*.*" needs a literal dot, so "noext"
  // fails.
  const Case cases[] = {
      {"*.RCP", "song.rcp", true},
      {"*.RCP", "song.rcp.bak", false},
      {"*.RCP", ".RCP", true},
      {"S?NG.*", "SONG.CM6", true},
      {"S?NG.*", "SNG.CM6", false},
      {"?", "", false},
      {"??", "a", false},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"**", "x", true},
      {"*.*", "noext", false},
      {"A*B*C", "aXXbYYc", true},
      {"A*B*C", "aXXbYYcd", false},
      {"*ab", "aab", true},
      {"*a*b", "acab", true},
      {"\x82\xa0*", "\x82\xa0x", true},  // bytes above 0x7F compare as they are
      {"\xe4", "\xc4", false},           // and have no case
      {"[", "[", true},                  // no brackets or escapes in DOS patterns
      {"\\", "\\", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_wildcard_match(c.pattern, c.text), c.matches)
        << "pattern " << c.pattern << " text " << c.text;
  }
}

TEST(HostWildcard, ManyStarsStayFast) {
  const std::string text(100000, 'a');
  // After the ten "a"s match, only the last star is retried: it takes the remaining bytes one at a
  // time looking for "b", a single pass over the text. Retrying the earlier stars too would
  // multiply the work.
  EXPECT_FALSE(host_wildcard_match("*a*a*a*a*a*a*a*a*a*a*b", text.c_str()));
  EXPECT_TRUE(host_wildcard_match("*a*a*a*a*a*a*a*a*a*a*", text.c_str()));
}

}  // namespace
