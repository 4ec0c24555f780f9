#include "base/locale_choice.h"

#include <gtest/gtest.h>

namespace {

struct LocaleCase {
  LocaleVariables locale;
  bool utf8;
  TextLanguage language;
};

// Fields: LC_ALL, LC_CTYPE, LC_MESSAGES, LANG, LANGUAGE.
const LocaleCase kCases[] = {
    {{nullptr, nullptr, nullptr, nullptr, nullptr}, false, LANGUAGE_JAPANESE},
    {{"", "", "", "", ""}, false, LANGUAGE_JAPANESE},
    // C and POSIX, with or without a codeset, ignore LANGUAGE.
    {{nullptr, nullptr, nullptr, "C", "en"}, false, LANGUAGE_JAPANESE},
    {{nullptr, nullptr, nullptr, "POSIX", "en"}, false, LANGUAGE_JAPANESE},
    {{nullptr, nullptr, nullptr, "C.UTF-8", "en_US"}, true, LANGUAGE_JAPANESE},
    {{nullptr, nullptr, nullptr, "C.utf8", nullptr}, true, LANGUAGE_JAPANESE},
    {{"C", nullptr, nullptr, "en_US.UTF-8", "en"}, false, LANGUAGE_JAPANESE},
    // A locale without LANGUAGE decides by itself.
    {{nullptr, nullptr, nullptr, "ja_JP.UTF-8", nullptr}, true, LANGUAGE_JAPANESE},
    {{nullptr, nullptr, nullptr, "ja_JP.SJIS", nullptr}, false, LANGUAGE_JAPANESE},
    {{nullptr, nullptr, nullptr, "ja_JP", nullptr}, false, LANGUAGE_JAPANESE},
    {{nullptr, nullptr, nullptr, "en_US.UTF-8", nullptr}, true, LANGUAGE_ENGLISH},
    {{nullptr, nullptr, nullptr, "de_DE.Utf8@euro", ""}, true, LANGUAGE_ENGLISH},
    {{nullptr, nullptr, nullptr, "de_DE.ISO-8859-1", nullptr}, false, LANGUAGE_ENGLISH},
    {{nullptr, nullptr, nullptr, "en_US.UTF-16", nullptr}, false, LANGUAGE_ENGLISH},
    {{nullptr, nullptr, nullptr, "UTF-8", nullptr}, false, LANGUAGE_ENGLISH},  // no codeset part
    // The first entry of LANGUAGE (empty entries skipped) beats the locale.
    {{nullptr, nullptr, nullptr, "de_DE.UTF-8", "de:en"}, true, LANGUAGE_ENGLISH},
    {{nullptr, nullptr, nullptr, "en_US.UTF-8", "ja:en"}, true, LANGUAGE_JAPANESE},
    {{nullptr, nullptr, nullptr, "ja_JP.UTF-8", "en_GB:ja"}, true, LANGUAGE_ENGLISH},
    {{nullptr, nullptr, nullptr, "en_US.UTF-8", "::ja"}, true, LANGUAGE_JAPANESE},
    // The order of the variables: LC_ALL, then LC_CTYPE or LC_MESSAGES, then LANG.
    {{"ja_JP.UTF-8", "C", "en_US", "en_US", nullptr}, true, LANGUAGE_JAPANESE},
    {{"", "en_US.UTF-8", nullptr, "ja_JP.SJIS", nullptr}, true, LANGUAGE_JAPANESE},
    {{nullptr, "C", nullptr, "ja_JP.UTF-8", nullptr}, false, LANGUAGE_JAPANESE},
    {{nullptr, nullptr, "en_US", "ja_JP.UTF-8", nullptr}, true, LANGUAGE_ENGLISH},
    {{nullptr, nullptr, "C", "en_US.UTF-8", "en"}, true, LANGUAGE_JAPANESE},
    {{nullptr, nullptr, "", "en_US", nullptr}, false, LANGUAGE_ENGLISH},
    // Only a name that begins with "ja" is Japanese; case counts, as in locale names.
    {{nullptr, nullptr, nullptr, "JA_JP", nullptr}, false, LANGUAGE_ENGLISH},
    {{nullptr, nullptr, nullptr, "Cy_GB", nullptr}, false, LANGUAGE_ENGLISH},
};

TEST(LocaleChoiceTest, CharsetAndLanguageFollowTheVariables) {
  for (const LocaleCase& c : kCases) {
    const LocaleVariables& v = c.locale;
    auto shown = [](const char* value) { return value == nullptr ? "(unset)" : value; };
    SCOPED_TRACE(std::string("LC_ALL=") + shown(v.lc_all) + " LC_CTYPE=" + shown(v.lc_ctype) +
                 " LC_MESSAGES=" + shown(v.lc_messages) + " LANG=" + shown(v.lang) +
                 " LANGUAGE=" + shown(v.language));
    EXPECT_EQ(locale_wants_utf8(v), c.utf8);
    EXPECT_EQ(locale_language(v), c.language);
  }
}

}  // namespace
