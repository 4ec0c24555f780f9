// The charset and the language that the locale variables ask for.
#include "base/locale_choice.h"

#include <cstring>
#include <initializer_list>

#include "util/ascii.h"

namespace {

// The first of the values that is set and not empty, or null.
const char* first_set(const char* a, const char* b, const char* c) {
  for (const char* value : {a, b, c}) {
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

// Whether the bytes from begin to end are word, with ASCII case ignored.
bool span_is(const char* begin, const char* end, const char* word) {
  std::size_t length = static_cast<std::size_t>(end - begin);
  if (length != std::strlen(word)) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (!ascii_equal_folded(static_cast<unsigned char>(begin[i]),
                            static_cast<unsigned char>(word[i]))) {
      return false;
    }
  }
  return true;
}

// A locale name is language[_territory][.codeset][@modifier].
constexpr char kCodesetMark = '.';
constexpr char kModifierMark = '@';
constexpr char kLanguageSeparator = ':';

// Whether locale is C or POSIX, with or without a codeset or modifier.
bool is_portable_locale(const char* locale) {
  const char* end = locale + std::strcspn(locale, ".@");
  return (end - locale == 1 && locale[0] == 'C') ||
         (static_cast<std::size_t>(end - locale) == std::strlen("POSIX") &&
          std::strncmp(locale, "POSIX", end - locale) == 0);
}

bool begins_japanese(const char* name) {
  return name[0] == 'j' && name[1] == 'a';
}

}  // namespace

bool locale_wants_utf8(const LocaleVariables& locale) {
  const char* name = first_set(locale.lc_all, locale.lc_ctype, locale.lang);
  if (name == nullptr) return false;
  const char* codeset = std::strchr(name, kCodesetMark);
  if (codeset == nullptr) return false;
  ++codeset;
  const char* end = std::strchr(codeset, kModifierMark);
  if (end == nullptr) end = codeset + std::strlen(codeset);
  return span_is(codeset, end, "UTF-8") || span_is(codeset, end, "UTF8");
}

TextLanguage locale_language(const LocaleVariables& locale) {
  const char* name = first_set(locale.lc_all, locale.lc_messages, locale.lang);
  if (name == nullptr || is_portable_locale(name)) return LANGUAGE_JAPANESE;
  // The first entry of LANGUAGE that is not empty, when there is one.
  const char* entry = locale.language;
  if (entry != nullptr) {
    while (*entry == kLanguageSeparator) ++entry;
    if (*entry != '\0') name = entry;
  }
  return begins_japanese(name) ? LANGUAGE_JAPANESE : LANGUAGE_ENGLISH;
}
