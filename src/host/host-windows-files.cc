// The file primitives of host_system.h on Windows: HANDLEs of disk files opened with read,
// write and delete sharing, each call behind the fault seam.
//
// Only disk files are opened: a reserved device name (NUL, CON, AUX.CM6 ...) or anything
// that the system reports as other than a disk file fails as a file that cannot be opened,
// so that a song can never make the program read from or write to a device. The file
// system's own case-insensitivity finds a file whatever the case of its name.
#include <algorithm>
#include <cerrno>
#include <string>

#include "host/host_system.h"
#include "host/host_windows.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The largest count that one ReadFile or WriteFile is given.
constexpr std::size_t kLargestTransfer = 1u << 30;

HANDLE handle_of(HostSystemFile file) {
  return reinterpret_cast<HANDLE>(file);
}

HostSystemFile file_of(HANDLE handle) {
  return reinterpret_cast<HostSystemFile>(handle);
}

DWORD access_rights(HostAccess access) {
  switch (access) {
    case HOST_ACCESS_READ:
      return GENERIC_READ;
    case HOST_ACCESS_WRITE:
      return GENERIC_WRITE;
    case HOST_ACCESS_READ_WRITE:
      break;
  }
  return GENERIC_READ | GENERIC_WRITE;
}

// errno for a name that is no disk file: it cannot be read as a file, nor made one.
int refusal_errno(bool creating) {
  return creating ? EACCES : ENOENT;
}

// Whether the path names an existing folder: its open fails with "access denied".
bool is_folder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Closes a handle, keeping errno.
void close_keeping_errno(HANDLE handle) {
  const int saved = errno;
  ::CloseHandle(handle);
  errno = saved;
}

// Opens a disk file; kHostNoFile with errno set on failure.
HostSystemFile open_disk_file(const char* path, DWORD rights, DWORD disposition) {
  const bool creating = disposition != OPEN_EXISTING;
  if (host_fault_point()) return kHostNoFile;
  if (windows_reserved_name(path)) {
    errno = refusal_errno(creating);
    return kHostNoFile;
  }
  std::wstring system_path;
  if (!windows_system_path(path, &system_path)) return kHostNoFile;
  HANDLE handle = ::CreateFileW(system_path.c_str(), rights, kShareAll, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    errno = error == ERROR_ACCESS_DENIED && is_folder(system_path) ? EISDIR : windows_errno(error);
    return kHostNoFile;
  }
  if (host_fault_point()) {
    close_keeping_errno(handle);
    return kHostNoFile;
  }
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    errno = refusal_errno(creating);
    return kHostNoFile;
  }
  return file_of(handle);
}

}  // namespace

HostSystemFile host_system_open(const char* path, HostAccess access) {
  return open_disk_file(path, access_rights(access), OPEN_EXISTING);
}

HostSystemFile host_system_create(const char* path, HostAccess access, HostCreate how) {
  if (how == HOST_CREATE_EXCLUSIVE) return open_disk_file(path, access_rights(access), CREATE_NEW);
  // An existing output is opened as it stands and then emptied: CREATE_ALWAYS would refuse a
  // hidden file and would replace the file's attributes.
  const HostSystemFile file = open_disk_file(path, access_rights(access), OPEN_ALWAYS);
  if (file == kHostNoFile) return kHostNoFile;
  bool emptied = !host_fault_point();
  if (emptied && ::SetEndOfFile(handle_of(file)) == 0) {
    windows_set_errno();
    emptied = false;
  }
  if (emptied) return file;
  close_keeping_errno(handle_of(file));
  return kHostNoFile;
}

long host_system_read(HostSystemFile file, void* buffer, std::size_t length) {
  if (host_fault_point()) return -1;
  DWORD got = 0;
  if (::ReadFile(handle_of(file), buffer, static_cast<DWORD>(std::min(length, kLargestTransfer)),
                 &got, nullptr) == 0) {
    windows_set_errno();
    return -1;
  }
  return static_cast<long>(got);
}

long host_system_write(HostSystemFile file, const void* buffer, std::size_t length) {
  if (host_fault_point()) return -1;
  DWORD stored = 0;
  if (::WriteFile(handle_of(file), buffer, static_cast<DWORD>(std::min(length, kLargestTransfer)),
                  &stored, nullptr) == 0) {
    windows_set_errno();
    return -1;
  }
  return static_cast<long>(stored);
}

long long host_system_seek(HostSystemFile file, long long offset, HostSeekFrom from) {
  if (host_fault_point()) return -1;
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER position;
  const DWORD method = from == HOST_SEEK_START ? FILE_BEGIN : FILE_CURRENT;
  if (::SetFilePointerEx(handle_of(file), distance, &position, method) == 0) {
    windows_set_errno();
    return -1;
  }
  return position.QuadPart;
}

long long host_system_length(HostSystemFile file) {
  if (host_fault_point()) return -1;
  LARGE_INTEGER size;
  if (::GetFileSizeEx(handle_of(file), &size) == 0) {
    windows_set_errno();
    return -1;
  }
  return size.QuadPart;
}

// The handle is released even when the close fails, so an injected failure leaks nothing.
int host_system_close(HostSystemFile file) {
  const bool injected = host_fault_point();
  const int injected_errno = errno;
  const bool closed = ::CloseHandle(handle_of(file)) != 0;
  if (injected) return injected_errno;
  if (closed) return 0;
  windows_set_errno();
  return errno;
}

void host_system_discard(HostSystemFile file) {
  ::CloseHandle(handle_of(file));
}
