// What the locale of the environment asks of the output: the charset and the language of the
// texts. The values are those of the environment variables, read as they are (not through
// setlocale, so a locale that is not installed decides all the same); each platform's
// driver gathers them its own way.
#ifndef KAVO_BASE_LOCALE_CHOICE_H_
#define KAVO_BASE_LOCALE_CHOICE_H_

// The values of the locale variables, null when unset.
struct LocaleVariables {
  const char* lc_all;
  const char* lc_ctype;
  const char* lc_messages;
  const char* lang;
  const char* language;  // LANGUAGE: a list of languages separated by ":"
};

enum TextLanguage {
  LANGUAGE_JAPANESE,  // the program's own texts (the default)
  LANGUAGE_ENGLISH,
};

// Whether the locale of the charset (the first set, non-empty one of LC_ALL, LC_CTYPE, LANG)
// names the codeset UTF-8 (or utf8, in any case).
bool locale_wants_utf8(const LocaleVariables& locale);
// The language of the texts, as gettext chooses: the locale of the messages (the first set,
// non-empty one of LC_ALL, LC_MESSAGES, LANG); none, C or POSIX gives Japanese whatever
// LANGUAGE says; otherwise the first entry of LANGUAGE, or else that locale, decides:
// beginning with "ja" is Japanese, anything else English.
TextLanguage locale_language(const LocaleVariables& locale);

#endif  // KAVO_BASE_LOCALE_CHOICE_H_
