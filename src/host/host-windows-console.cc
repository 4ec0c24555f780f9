// The console on Windows. Redirected, standard output and standard error take exactly the
// bytes that the program writes (LF line ends, nothing converted), as on POSIX. A console
// window takes characters: the bytes are converted from the output charset and written with
// WriteConsoleW, so that Japanese shows whatever the console's code page; the colour escapes
// reach it through virtual-terminal processing, turned on at the first write, or are left
// out where the console cannot interpret them.
#include <string>

#include "host/host.h"
#include "host/host_system.h"
#include "host/host_windows.h"

namespace {

constexpr UINT kShiftJisCodePage = 932;
constexpr DWORD kLargestWrite = 64 * 1024;
constexpr char kEscape = '\x1b';
constexpr char kControlSequenceStart = '[';
// The last byte of a control sequence lies in this range.
constexpr unsigned char kFinalByteFirst = 0x40;
constexpr unsigned char kFinalByteLast = 0x7E;

// What one of the two standard streams is connected to.
struct Target {
  HANDLE handle = nullptr;
  bool known = false;
  bool console = false;  // a console window rather than a file or a pipe
  bool escapes = false;  // the console interprets escape sequences
};

Target targets[2];       // standard output, standard error
bool utf8_text = false;  // the charset of the bytes written: UTF-8, else Shift-JIS

// Looks at what a standard stream is connected to, once; a console gets virtual-terminal
// processing turned on where it has it.
Target& target_of(HostConsole which) {
  Target& target = targets[which == HOST_STDOUT ? 0 : 1];
  if (target.known) return target;
  target.known = true;
  target.handle = ::GetStdHandle(which == HOST_STDOUT ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (target.handle == nullptr || target.handle == INVALID_HANDLE_VALUE ||
      ::GetFileType(target.handle) != FILE_TYPE_CHAR ||
      ::GetConsoleMode(target.handle, &mode) == 0) {
    return target;
  }
  target.console = true;
  target.escapes = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
                   ::SetConsoleMode(target.handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  return target;
}

// Writes all bytes to a file or pipe; false when a write fails (a reader that went away
// among the reasons).
bool write_bytes(HANDLE handle, const char* bytes, std::size_t length) {
  while (length > 0) {
    DWORD written = 0;
    const DWORD part = length < kLargestWrite ? static_cast<DWORD>(length) : kLargestWrite;
    if (::WriteFile(handle, bytes, part, &written, nullptr) == 0 || written == 0) return false;
    bytes += written;
    length -= written;
  }
  return true;
}

// The bytes without their escape sequences, for a console that would show them as text.
std::string without_escapes(const char* bytes, std::size_t length) {
  std::string kept;
  std::size_t i = 0;
  while (i < length) {
    if (bytes[i] == kEscape && i + 1 < length && bytes[i + 1] == kControlSequenceStart) {
      i += 2;
      while (i < length && !(static_cast<unsigned char>(bytes[i]) >= kFinalByteFirst &&
                             static_cast<unsigned char>(bytes[i]) <= kFinalByteLast)) {
        ++i;
      }
      ++i;  // the final byte
      continue;
    }
    kept.push_back(bytes[i++]);
  }
  return kept;
}

// Writes text to a console window as characters.
bool write_characters(const Target& target, const char* bytes, std::size_t length) {
  std::string filtered;
  if (!target.escapes) {
    filtered = without_escapes(bytes, length);
    bytes = filtered.data();
    length = filtered.size();
  }
  if (length == 0) return true;
  const UINT code_page = utf8_text ? CP_UTF8 : kShiftJisCodePage;
  const int size = static_cast<int>(length);
  const int needed = ::MultiByteToWideChar(code_page, 0, bytes, size, nullptr, 0);
  if (needed <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(code_page, 0, bytes, size, &wide[0], needed);
  const wchar_t* at = wide.data();
  std::size_t left = wide.size();
  while (left > 0) {
    DWORD written = 0;
    if (::WriteConsoleW(target.handle, at, static_cast<DWORD>(left), &written, nullptr) == 0 ||
        written == 0) {
      return false;
    }
    at += written;
    left -= written;
  }
  return true;
}

}  // namespace

bool host_system_console_write(HostConsole console, const char* bytes, std::size_t length) {
  const Target& target = target_of(console);
  if (target.handle == nullptr || target.handle == INVALID_HANDLE_VALUE) return false;
  return target.console ? write_characters(target, bytes, length)
                        : write_bytes(target.handle, bytes, length);
}

bool host_system_console_is_terminal(HostConsole console) {
  return target_of(console).console;
}

// A console writes each stream in characters of its own, and a redirection is seldom shared:
// standard error is written as it comes.
bool host_system_console_shared() {
  return false;
}

void host_console_charset(bool utf8) {
  // What is waiting was written in the charset before.
  host_console_flush();
  utf8_text = utf8;
}

bool windows_console_is_utf8() {
  const Target& target = target_of(HOST_STDOUT);
  return target.console && ::GetConsoleOutputCP() == CP_UTF8;
}
