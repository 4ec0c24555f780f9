// The start of a run on Windows: the arguments from the wide command line, as UTF-8, and the
// locale that the user's settings stand for.
#include <cwchar>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_windows.h"

// After windows.h, on which it builds.
#include <shellapi.h>

namespace {

constexpr char kJapaneseLocale[] = "ja_JP";
constexpr char kEnglishLocale[] = "en_US";
constexpr char kJapaneseUtf8Locale[] = "ja_JP.UTF-8";
constexpr char kEnglishUtf8Locale[] = "en_US.UTF-8";

}  // namespace

void host_arguments(int* argc, char*** argv) {
  // The words of the command line stay for the whole run, as the C library's argv does.
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return;
  words.clear();
  for (int i = 0; i < count; ++i) words.push_back(windows_narrow(wide[i], std::wcslen(wide[i])));
  ::LocalFree(wide);
  pointers.clear();
  for (std::string& word : words) pointers.push_back(&word[0]);
  pointers.push_back(nullptr);
  *argc = count;
  *argv = pointers.data();
}

const char* host_default_locale() {
  const bool japanese = PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE;
  if (windows_console_is_utf8()) return japanese ? kJapaneseUtf8Locale : kEnglishUtf8Locale;
  return japanese ? kJapaneseLocale : kEnglishLocale;
}
