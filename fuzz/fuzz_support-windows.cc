// Fuzz helpers on Windows: the same as their POSIX forms, on the wide Win32 calls.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/diagnostics.h"
#include "fuzz_support.h"
#include "host/host.h"
#include "host/host_testing.h"
#include "tables/conversion_tables.h"

namespace {

std::wstring workspace_path;   // empty until the first FuzzWorkspace
std::wstring previous_folder;  // the current folder before the workspace was entered
constexpr DWORD kReadChunk = 64 * 1024;
constexpr std::size_t kFolderBuffer = 4 * MAX_PATH;

// Converts UTF-8 to UTF-16. The length -1 makes the count include the terminating zero, which the
// resize drops: "IN" needs 3 units and ends with 2. A failed conversion gives an empty string.
std::wstring widen(const char* text) {
  const int needed = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed > 0 ? needed : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], needed);
  wide.resize(wide.size() - 1);
  return wide;
}

// Deletes depth first, since RemoveDirectoryW takes only an empty folder. Failures are passed
// over, and the rest is still tried.
void remove_tree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      // Without this the recursion would enter the same folder again or climb to its parent. The
      // continue still runs the FindNextFileW of the loop condition.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      // A read-only file cannot be deleted, so its attributes are reset first. entry keeps those
      // found by the search, and the folder test below still works.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        remove_tree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &entry));
    // Closed before the folder is removed, because an open search handle can hold it.
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

void remove_workspace() {
  if (!workspace_path.empty()) remove_tree(workspace_path);
}

void make_workspace() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::wstring base;
  if (tmpdir != nullptr && *tmpdir != '\0') {
    base = widen(tmpdir) + L"\\";
  } else {
    wchar_t temp[MAX_PATH + 1];
    // GetTempPathW returns the length without the zero, and its path already ends in a backslash,
    // so none is added here as it is for TMPDIR.
    base.assign(temp, GetTempPathW(MAX_PATH + 1, temp));
  }
  // Process 1234 tries kavo-fuzz-1234-0, then kavo-fuzz-1234-1 and so on, which steps past a
  // folder left by an earlier process with the same id.
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    std::wstring path = base + L"kavo-fuzz-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(attempt);
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      workspace_path = path;
      std::atexit(remove_workspace);
      return;
    }
  }
  fuzz_fail("cannot make the scratch folder");
}

}  // namespace

// previous_fd stays -1 here: the way back is the path in previous_folder. That is one variable for
// the whole process, so an object must end before the next is made, or the first path is lost.
FuzzWorkspace::FuzzWorkspace() : fresh(workspace_path.empty()), previous_fd(-1) {
  if (fresh) make_workspace();
  wchar_t current[kFolderBuffer];
  const DWORD length = GetCurrentDirectoryW(kFolderBuffer, current);
  previous_folder.assign(current, length);
  if (length == 0 || !SetCurrentDirectoryW(workspace_path.c_str())) {
    fuzz_fail("cannot enter the scratch folder");
  }
}

FuzzWorkspace::~FuzzWorkspace() {
  // Leaving also matters for the removal at exit, as Windows does not remove a folder that is a
  // process's current one.
  if (!SetCurrentDirectoryW(previous_folder.c_str())) fuzz_fail("cannot leave the scratch folder");
}

void fuzz_write_file(const char* path, const unsigned char* data, std::size_t size) {
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) fuzz_fail("cannot create an input file");
  while (size > 0) {
    DWORD written = 0;
    // WriteFile counts in a DWORD, which may be narrower than size_t, so the data goes out in
    // parts: 150000 bytes as 65536, 65536 and 18928.
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, kReadChunk));
    if (!WriteFile(file, data, part, &written, nullptr) || written == 0) {
      fuzz_fail("cannot write an input file");
    }
    data += written;
    size -= written;
  }
  if (!CloseHandle(file)) fuzz_fail("cannot close an input file");
}

FuzzBytes fuzz_read_file(const char* path) {
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) fuzz_fail("cannot open a file to inspect");
  FuzzBytes bytes;
  unsigned char chunk[kReadChunk];
  while (true) {
    DWORD got = 0;
    if (!ReadFile(file, chunk, kReadChunk, &got, nullptr))
      fuzz_fail("cannot read a file to inspect");
    // A successful read of zero bytes is the end of the file.
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  CloseHandle(file);
  return bytes;
}

void fuzz_make_folder(const char* path) {
  // A folder that already exists is accepted, so the call can be repeated.
  if (!CreateDirectoryW(widen(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    fuzz_fail("cannot make a folder");
  }
}

void fuzz_remove_files_except(const char* folder, const std::vector<std::string>& keep) {
  const std::wstring prefix = widen(folder) + L"\\";
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((prefix + L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // Only folders are passed over.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    // Names are compared with keep as UTF-8, byte for byte, so case counts. The size includes the
    // terminating zero, cut off below.
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, entry.cFileName, -1, nullptr, 0, nullptr, nullptr);
    std::string name(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, entry.cFileName, -1, &name[0], needed, nullptr, nullptr);
    name.resize(name.size() - 1);
    if (std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
    // Deletes by the wide name as found, with no way back through UTF-8.
    DeleteFileW((prefix + entry.cFileName).c_str());
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}
