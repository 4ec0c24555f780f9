// Test helpers on Windows. Like their POSIX forms they use the system directly (the wide
// Win32 calls, paths in UTF-8), so that they set up and inspect what the program under test
// then meets through its host layer.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winioctl.h>

#include <cstdlib>
#include <cstring>

#include "host/host_testing.h"
#include "test_support.h"

namespace {

constexpr UINT kShiftJisCodePage = 932;

std::string current_folder() {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, buffer);
  return length > 0 ? narrow(std::wstring(buffer, length)) : std::string();
}

// Removes a folder with everything in it, read-only and hidden files too.
void remove_tree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        remove_tree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

void list_into(const std::string& base, const std::string& relative,
               std::map<std::string, Bytes>* files) {
  const std::string folder = relative.empty() ? base : base + "/" + relative;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(widen(folder + "/*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = narrow(entry.cFileName);
    if (name == "." || name == "..") continue;
    const std::string inner = relative.empty() ? name : relative + "/" + name;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      list_into(base, inner, files);
    } else {
      (*files)[inner] = read_file(base + "/" + inner);
    }
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

}  // namespace

std::wstring widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], needed);
  return wide;
}

std::string narrow(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &text[0], needed, nullptr, nullptr);
  return text;
}

ScopedTempDir::ScopedTempDir() {
  // A fresh folder is a fresh run: the outputs that the program made so far in this
  // process are forgotten.
  host_forget_outputs();
  previous = current_folder();
  // TMPDIR stays a POSIX path under wine; it is read on the current drive.
  const char* base = std::getenv("TMPDIR");
  std::wstring folder;
  if (base != nullptr && *base != '\0') {
    folder = widen(base);
  } else {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    folder.assign(temp, length);
  }
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L"\\";
  static unsigned counter = 0;
  std::wstring made;
  for (int attempt = 0;; ++attempt) {
    if (attempt > 1000) std::abort();
    made = folder + L"kavo-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(++counter);
    if (CreateDirectoryW(made.c_str(), nullptr)) break;
  }
  wchar_t full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameW(made.c_str(), MAX_PATH * 4, full, nullptr);
  path = narrow(std::wstring(full, length));
  if (!SetCurrentDirectoryW(full)) std::abort();
}

ScopedTempDir::~ScopedTempDir() {
  SetCurrentDirectoryW(widen(previous).c_str());
  remove_tree(widen(path));
}

namespace {

void write_file_at(const std::wstring& path, const Bytes& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (!bytes.empty())
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

void write_file(const std::string& path, const Bytes& bytes) {
  write_file_at(widen(path), bytes);
}

namespace {

Bytes read_file_at(const std::wstring& path) {
  Bytes bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  unsigned char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  CloseHandle(file);
  return bytes;
}

}  // namespace

Bytes read_file(const std::string& path) {
  return read_file_at(widen(path));
}

bool file_exists(const std::string& path) {
  return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::map<std::string, Bytes> snapshot_folder(const std::string& folder) {
  std::map<std::string, Bytes> files;
  list_into(folder, "", &files);
  return files;
}

bool make_folder(const std::string& path) {
  return CreateDirectoryW(widen(path).c_str(), nullptr) != 0;
}

bool make_hard_link(const std::string& target, const std::string& link) {
  return CreateHardLinkW(widen(link).c_str(), widen(target).c_str(), nullptr) != 0;
}

bool make_symbolic_link(const std::string& /*target*/, const std::string& /*link*/) {
  // Symbolic links need a privilege that a test run rarely has, and wine has none.
  return false;
}

bool remove_file(const std::string& path) {
  return DeleteFileW(widen(path).c_str()) != 0;
}

bool make_read_only(const std::string& path) {
  return SetFileAttributesW(widen(path).c_str(), FILE_ATTRIBUTE_READONLY) != 0;
}

bool user_writes_read_only_files() {
  // Tried on a file of its own: wine run by root writes through the attribute.
  static const bool writes = [] {
    const std::wstring probe = L"kavo-read-only-probe.tmp";
    HANDLE made = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_READONLY, nullptr);
    if (made == INVALID_HANDLE_VALUE) return false;
    CloseHandle(made);
    HANDLE again = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool opened = again != INVALID_HANDLE_VALUE;
    if (opened) CloseHandle(again);
    SetFileAttributesW(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(probe.c_str());
    return opened;
  }();
  return writes;
}

bool change_folder(const std::string& path) {
  return SetCurrentDirectoryW(widen(path).c_str()) != 0;
}

bool set_file_size(const std::string& path, long long size) {
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  // Sparse where the file system can, so that a huge file costs no disk.
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = size;
  const bool set = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  return CloseHandle(file) && set;
}

// Windows has no limit of a file's size for a process: the tests that need one are POSIX
// tests, and this one limits nothing.
ScopedFileSizeLimit::ScopedFileSizeLimit(unsigned long long /*limit*/)
    : previous_soft(0), previous_handler(nullptr) {}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {}

namespace {

// The "\\?\" form of relative below the current folder, which no MAX_PATH limits.
std::wstring long_form(const std::string& relative) {
  std::wstring path = widen(current_folder() + "\\" + relative);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return L"\\\\?\\" + path;
}

}  // namespace

bool make_deep_folders(const std::string& relative) {
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = relative.find('/', start);
    const std::string upto = relative.substr(0, slash);
    if (!CreateDirectoryW(long_form(upto).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

void write_deep_file(const std::string& relative, const Bytes& bytes) {
  write_file_at(long_form(relative), bytes);
}

Bytes read_deep_file(const std::string& relative) {
  return read_file_at(long_form(relative));
}

void age_folder(const std::string& /*folder*/) {
  // The Windows host layer keeps no listings of folders: its calls never depend on the times.
}

// The system's environment, which children get, and the C library's copy, which getenv
// reads, both changed.
bool set_variable(const std::string& name, const std::string& value) {
  return SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str()) != 0 &&
         _wputenv_s(widen(name).c_str(), widen(value).c_str()) == 0;
}

bool unset_variable(const std::string& name) {
  SetEnvironmentVariableW(widen(name).c_str(), nullptr);
  return _wputenv_s(widen(name).c_str(), L"") == 0;
}

bool drop_rights() {
  // No user to become: the tests that need one are POSIX tests.
  return true;
}

std::string to_sjis(const std::string& utf8) {
  const std::wstring wide = widen(utf8);
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  BOOL lost = FALSE;
  const int needed = WideCharToMultiByte(kShiftJisCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), size,
                                         nullptr, 0, nullptr, &lost);
  std::string output(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(kShiftJisCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, &output[0],
                      needed, nullptr, &lost);
  if (lost) return "<not CP932: " + utf8 + ">";
  return output;
}

std::string to_utf8(const std::string& shift_jis) {
  if (shift_jis.empty()) return std::string();
  const int size = static_cast<int>(shift_jis.size());
  const int needed = MultiByteToWideChar(kShiftJisCodePage, MB_ERR_INVALID_CHARS, shift_jis.data(),
                                         size, nullptr, 0);
  if (needed <= 0) return "<not CP932: " + shift_jis + ">";
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(kShiftJisCodePage, 0, shift_jis.data(), size, &wide[0], needed);
  return narrow(wide);
}
