// Paths on Windows: UTF-8 inside the program and UTF-16 at the system, long paths in the
// "\\?\" form, reserved device names, errno from the system's codes, the identity of a file.
#include <cerrno>
#include <cstring>

#include "host/host.h"
#include "host/host_system.h"
#include "host/host_windows.h"
#include "util/ascii.h"
#include "util/path.h"

namespace {

// Longest path that every call of the system takes in the ordinary form: MAX_PATH less the
// 8.3 name that a folder must leave room for.
constexpr std::size_t kPlainPathLimit = MAX_PATH - 12;
constexpr wchar_t kLongPrefix[] = L"\\\\?\\";
constexpr wchar_t kLongUncPrefix[] = L"\\\\?\\UNC\\";
constexpr std::size_t kLongPrefixLength = 4;  // "\\?\"
constexpr std::size_t kUncPrefixLength = 2;   // "\\" of "\\server\share"

// The device names that the system finds in every folder, whatever the extension.
const char* const kReservedNames[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM0", "COM1", "COM2",   "COM3",    "COM4",
    "COM5", "COM6", "COM7", "COM8", "COM9", "LPT0", "LPT1",   "LPT2",    "LPT3",
    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "CONIN$", "CONOUT$", "CLOCK$",
};

// Whether the length bytes at a are b, with ASCII case ignored.
bool equal_folded(const char* a, std::size_t length, const char* b) {
  if (std::strlen(b) != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (!ascii_equal_folded(static_cast<unsigned char>(a[i]), static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

// ---- Text ----

bool windows_widen(const char* text, std::wstring* wide) {
  wide->clear();
  const int length = static_cast<int>(std::strlen(text));
  if (length == 0) return true;
  const int needed = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, nullptr, 0);
  if (needed <= 0) {
    errno = EILSEQ;
    return false;
  }
  wide->resize(static_cast<std::size_t>(needed));
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, &(*wide)[0], needed);
  return true;
}

std::string windows_narrow(const wchar_t* wide, std::size_t length) {
  std::string text;
  if (length == 0) return text;
  const int size = static_cast<int>(length);
  const int needed = ::WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return text;
  text.resize(static_cast<std::size_t>(needed));
  ::WideCharToMultiByte(CP_UTF8, 0, wide, size, &text[0], needed, nullptr, nullptr);
  return text;
}

std::string windows_narrow(const std::wstring& wide) {
  return windows_narrow(wide.data(), wide.size());
}

// ---- Errors ----

int windows_errno(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
      return ENOENT;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return ENAMETOOLONG;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    default:
      return EIO;
  }
}

void windows_set_errno() {
  errno = windows_errno(::GetLastError());
}

bool windows_is_missing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY || error == ERROR_BAD_NETPATH ||
         error == ERROR_BAD_PATHNAME || error == ERROR_INVALID_DRIVE || error == ERROR_NOT_READY;
}

// ---- Paths ----

bool windows_full_path(const std::wstring& path, std::wstring* full) {
  DWORD size = MAX_PATH;
  while (true) {
    full->assign(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, &(*full)[0], nullptr);
    if (length == 0) {
      windows_set_errno();
      return false;
    }
    if (length < size) {
      full->resize(length);
      return true;
    }
    size = length;
  }
}

bool windows_system_path(const char* path, std::wstring* system_path) {
  if (!windows_widen(path, system_path)) return false;
  for (wchar_t& c : *system_path) {
    if (c == L'/') c = L'\\';
  }
  if (system_path->compare(0, kLongPrefixLength, kLongPrefix) == 0) return true;
  // A relative path is long when the current folder makes it so: its absolute form tells.
  std::wstring full;
  if (!windows_full_path(*system_path, &full)) return true;  // the call itself will fail
  if (full.size() < kPlainPathLimit) return true;
  if (full.compare(0, kUncPrefixLength, L"\\\\") == 0) {
    *system_path = kLongUncPrefix + full.substr(kUncPrefixLength);
  } else {
    *system_path = kLongPrefix + full;
  }
  return true;
}

bool windows_reserved_name(const char* path) {
  std::size_t start = std::strlen(path);
  while (start > 0 && !is_path_separator(path[start - 1])) --start;
  const char* name = path + start;
  // The device is named by the part before the first dot, less trailing blanks.
  std::size_t length = 0;
  while (name[length] != '\0' && name[length] != '.') ++length;
  while (length > 0 && name[length - 1] == ' ') --length;
  for (const char* reserved : kReservedNames) {
    if (equal_folded(name, length, reserved)) return true;
  }
  return false;
}

// ---- Identity ----

bool windows_file_id(HANDLE handle, WindowsFileId* id) {
  std::memset(id, 0, sizeof *id);
  FILE_ID_INFO wide_id;
  if (::GetFileInformationByHandleEx(handle, FileIdInfo, &wide_id, sizeof wide_id) != 0) {
    id->volume = wide_id.VolumeSerialNumber;
    static_assert(sizeof wide_id.FileId.Identifier == sizeof id->index, "a 128-bit id");
    std::memcpy(id->index, wide_id.FileId.Identifier, sizeof id->index);
    return true;
  }
  // Volumes and systems without 128-bit ids: the 32-bit serial and the 64-bit index.
  BY_HANDLE_FILE_INFORMATION information;
  if (::GetFileInformationByHandle(handle, &information) == 0) {
    windows_set_errno();
    return false;
  }
  id->volume = information.dwVolumeSerialNumber;
  const unsigned long long index =
      (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) |
      information.nFileIndexLow;
  std::memcpy(id->index, &index, sizeof index);
  return true;
}

// ---- Batches ----

// Windows keeps no folder listings and no folder handles: a batch holds nothing, and every
// file is opened by its path, the file system finding it whatever its case.
void host_begin_batch(const char* /*folder*/) {}

void host_end_batch() {}
