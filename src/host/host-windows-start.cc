// The start of a run on Windows: standard handles made sure of, the arguments from the wide
// command line as UTF-8, and the locale that the user's settings stand for.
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

// The standard handles with the access that each is used with.
struct StandardHandle {
  DWORD which;
  DWORD access;
};
constexpr StandardHandle kStandardHandles[] = {
    {STD_INPUT_HANDLE, GENERIC_READ},
    {STD_OUTPUT_HANDLE, GENERIC_WRITE},
    {STD_ERROR_HANDLE, GENERIC_WRITE},
};
constexpr UINT kCannotStart = 1;

}  // namespace

// Not behind the fault seam: it runs before anything else. A process started without one of
// its standard handles gets the null device there, so that no write of the console goes
// astray; Windows has no signal for an oversized file.
void host_start() {
  for (const StandardHandle& standard : kStandardHandles) {
    const HANDLE handle = ::GetStdHandle(standard.which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    const HANDLE null_device =
        ::CreateFileW(L"NUL", standard.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (null_device == INVALID_HANDLE_VALUE || ::SetStdHandle(standard.which, null_device) == 0) {
      ::ExitProcess(kCannotStart);
    }
  }
  windows_catch_console_events();
}

// The stack's room is reserved when the program is loaded; no limit takes it away.
bool host_reserve_stack() {
  return true;
}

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

// The help request of the system's own commands.
const char* host_help_word() {
  return "/?";
}
