#include "base/output_charset.h"

#include <gtest/gtest.h>

#include <string>

#include "base/texts.h"
#include "host/host.h"
#include "host/host_testing.h"
#include "test_support.h"

namespace {

const LocaleVariables kNoLocale = {nullptr, nullptr, nullptr, nullptr, nullptr};
const LocaleVariables kEnglishUtf8 = {nullptr, nullptr, nullptr, "en_US.UTF-8", nullptr};

class OutputCharsetTest : public ConsoleTest {};

TEST_F(OutputCharsetTest, KavoCharsetBeatsTheLocaleBothWays) {
  choose_output(nullptr, kEnglishUtf8);
  EXPECT_EQ(output_charset, CHARSET_UTF8);
  EXPECT_EQ(output_language, LANGUAGE_ENGLISH);
  choose_output("", kEnglishUtf8);
  EXPECT_EQ(output_charset, CHARSET_UTF8);
  choose_output("sjis", kEnglishUtf8);
  EXPECT_EQ(output_charset, CHARSET_SHIFT_JIS);
  EXPECT_EQ(output_language, LANGUAGE_ENGLISH);
  choose_output("utf-8", kNoLocale);
  EXPECT_EQ(output_charset, CHARSET_UTF8);
  EXPECT_EQ(output_language, LANGUAGE_JAPANESE);
  EXPECT_EQ(err, "");
  // An unknown value keeps Shift-JIS, whatever the locale says, and is told without its
  // control characters.
  choose_output("latin\x1b[2J", kEnglishUtf8);
  EXPECT_EQ(output_charset, CHARSET_SHIFT_JIS);
  EXPECT_EQ(err, printed(unknown_charset_format.english, "latin?[2J"));
}

TEST_F(OutputCharsetTest, OwnTextsFollowTheLanguage) {
  choose_output(nullptr, kNoLocale);
  EXPECT_STREQ(own_text(finished_text), finished_text.japanese);
  choose_output("utf-8", kNoLocale);
  EXPECT_EQ(own_text(finished_text), to_utf8(finished_text.japanese));
  choose_output(nullptr, kEnglishUtf8);
  EXPECT_STREQ(own_text(finished_text), finished_text.english);
}

TEST_F(OutputCharsetTest, OutsideTextsAreShownWithoutControls) {
  const std::string title = to_sjis("題名") + "\x1b]0;x\x07\x7f\x80";
  char shown[kSongTextSize];
  choose_output(nullptr, kNoLocale);
  song_text(title.c_str(), shown);
  EXPECT_EQ(std::string(shown), to_sjis("題名") + "?]0;x??\x80");
#ifdef _WIN32
  // Names are UTF-8 here, shown in code page 932: a byte that is no UTF-8 as "?".
  EXPECT_EQ(shown_name("A\x1b[2J\x9b.RCP"), "A?[2J?.RCP");
#else
  EXPECT_EQ(shown_name("A\x1b[2J\x9b.RCP"), "A?[2J\x9b.RCP");
#endif
  // In UTF-8 the C1 controls count too, also those that the conversion makes.
  choose_output("utf-8", kNoLocale);
  song_text(title.c_str(), shown);
  std::string converted = to_utf8(to_sjis("題名"));
  EXPECT_EQ(std::string(shown).substr(0, converted.size()), converted);
  EXPECT_EQ(std::string(shown).find_first_of("\x1b\x07\x7f"), std::string::npos);
  EXPECT_EQ(std::string(shown).find("\xc2\x80"), std::string::npos);
  EXPECT_EQ(shown_name("A\x1b[2J\xc2\x9b"
                       "1m\xe6\x9b\xb2.RCP"),
            "A?[2J?1m\xe6\x9b\xb2.RCP");
}

// A name is shown in the output's charset: on a Shift-JIS console in code page 932 where
// names are characters (Windows), as its bytes where names are bytes (POSIX); on a UTF-8
// console as it is.
TEST_F(OutputCharsetTest, NamesAreShownInTheOutputCharset) {
  const struct {
    std::string name;
    std::string windows_sjis;  // what Windows shows on a Shift-JIS console
  } cases[] = {
      {"SUB/SONG.RCP", "SUB/SONG.RCP"},
      {"曲/歌.CM6", to_sjis("曲/歌.CM6")},
      {"表\\ソ", to_sjis("表\\ソ")},  // second bytes 0x5C
      // No form in code page 932, and no best fit either: one "?" a character.
      {"a¥é🎵.rcp", "a???.rcp"},
      {"\xef\xbf\xbd", "?"},  // U+FFFD, which a song's invalid byte becomes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    choose_output(nullptr, kNoLocale);
#ifdef _WIN32
    EXPECT_EQ(shown_name(c.name.c_str()), c.windows_sjis);
#else
    EXPECT_EQ(shown_name(c.name.c_str()), c.name);
#endif
    choose_output("utf-8", kNoLocale);
    EXPECT_EQ(shown_name(c.name.c_str()), c.name);
  }
}

// Where the system has no converter for code page 932, a UTF-8 console gets a song's bytes
// as they are, still without a control character: none of C0, DEL, or what UTF-8 reads as
// C1 (C2 9B, the one-byte CSI). The program's own texts need no converter.
TEST_F(OutputCharsetTest, WithoutAConverterSongTextsAreStillMasked) {
  choose_output("utf-8", kNoLocale);
  host_pretend_no_cp932_converter(true);
  std::string unchanged;
  const bool converted = host_cp932_to_utf8("\x83\x41", 2, &unchanged);
  char shown[kSongTextSize];
  song_text(
      "T\x1b]0;x\x07\x7f\xc2\x9b"
      "1m\x83\x41\x1f",
      shown);
  const std::string finished = own_text(finished_text);
  host_pretend_no_cp932_converter(false);
  ASSERT_FALSE(converted);
  EXPECT_EQ(unchanged, "\x83\x41");
  EXPECT_EQ(std::string(shown), "T?]0;x???1m\x83\x41?");
  EXPECT_EQ(finished, to_utf8(finished_text.japanese));
  EXPECT_EQ(shown_name("A\x1b[2J\xc2\x9b.RCP"), "A?[2J?.RCP");
}

}  // namespace
