// The file primitives of host_system.h on Windows: HANDLEs of disk files opened with read,
// write and delete sharing, each call behind the fault seam; outputs checked by their
// identity (volume and file index), their names and the record of the run's outputs.
//
// Only disk files are opened: a reserved device name (NUL, CON, AUX.CM6 ...) or anything
// that the system reports as other than a disk file fails as a file that cannot be opened,
// so that a song can never make the program read from or write to a device. The file
// system's own case-insensitivity finds a file whatever the case of its name.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "host/host_system.h"
#include "host/host_testing.h"
#include "host/host_windows.h"
#include "util/path.h"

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

// The path of name in folder, both in DOS terms; false (errno ENOENT) when name is more than
// one component, which no file name on Windows can be.
bool join(const char* folder, const char* name, std::string* path) {
  const char* const end = name + std::strlen(name);
  if (name == end || std::find_if(name, end, is_path_separator) != end) {
    errno = ENOENT;
    return false;
  }
  *path = folder;
  if (!path->empty() && !is_path_separator(path->back())) path->push_back('\\');
  *path += name;
  return true;
}

// What an examination of an open file tells.
struct Examined {
  DWORD type;        // FILE_TYPE_DISK, FILE_TYPE_PIPE, FILE_TYPE_CHAR ...
  DWORD attributes;  // of a disk file
  DWORD links;       // names of a disk file
  long long length;  // of a disk file
  HostFileIdentity identity;
};

// The identity as the portable layer compares it: the volume and the file's index, its
// 128-bit id folded where it has one (the halves XORed; on NTFS the upper half is zero).
HostFileIdentity identity_of(const WindowsFileId& id) {
  unsigned long long low = 0;
  unsigned long long high = 0;
  std::memcpy(&low, id.index, sizeof low);
  std::memcpy(&high, id.index + sizeof low, sizeof high);
  HostFileIdentity identity;
  identity.device = id.volume;
  identity.inode = low ^ high;
  return identity;
}

// Examines an open file, behind one pass of the fault seam; false with errno set.
bool examine(HANDLE handle, Examined* examined) {
  if (host_fault_point()) return false;
  *examined = Examined{};
  examined->type = ::GetFileType(handle);
  if (examined->type != FILE_TYPE_DISK) return true;
  BY_HANDLE_FILE_INFORMATION information;
  WindowsFileId id;
  if (::GetFileInformationByHandle(handle, &information) == 0) {
    windows_set_errno();
    return false;
  }
  if (!windows_file_id(handle, &id)) return false;
  examined->attributes = information.dwFileAttributes;
  examined->links = information.nNumberOfLinks;
  examined->length =
      (static_cast<long long>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  examined->identity = identity_of(id);
  return true;
}

}  // namespace

// A pipe has no identity to compare; no name of the system opens the process's own anonymous
// pipes.
bool host_system_console_identity(HostConsole console, HostFileIdentity* identity) {
  const HANDLE handle =
      ::GetStdHandle(console == HOST_STDOUT ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  WindowsFileId id;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      ::GetFileType(handle) != FILE_TYPE_DISK || !windows_file_id(handle, &id)) {
    return false;
  }
  *identity = identity_of(id);
  return true;
}

namespace {

// Opens path with a disposition of CreateFileW; INVALID_HANDLE_VALUE with errno set. A
// reserved device name is never opened (kHostNotRegular); a folder fails with EISDIR.
// *existed tells whether the file was there before.
HANDLE open_path(const std::string& path, DWORD rights, DWORD disposition, DWORD flags,
                 bool* existed) {
  if (host_fault_point()) return INVALID_HANDLE_VALUE;
  if (windows_reserved_name(path.c_str())) {
    errno = kHostNotRegular;
    return INVALID_HANDLE_VALUE;
  }
  std::wstring system_path;
  if (!windows_system_path(path.c_str(), &system_path)) return INVALID_HANDLE_VALUE;
  HANDLE handle = ::CreateFileW(system_path.c_str(), rights, kShareAll, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL | flags, nullptr);
  const DWORD error = ::GetLastError();
  if (handle == INVALID_HANDLE_VALUE) {
    errno = error == ERROR_ACCESS_DENIED && is_folder(system_path) ? EISDIR : windows_errno(error);
    return INVALID_HANDLE_VALUE;
  }
  *existed = disposition == OPEN_EXISTING || error == ERROR_ALREADY_EXISTS;
  return handle;
}

bool empty_file(HANDLE handle) {
  if (host_fault_point()) return false;
  if (::SetEndOfFile(handle) != 0) return true;
  windows_set_errno();
  return false;
}

}  // namespace

HostSystemFile host_system_open(const char* folder, const char* name, HostAccess access,
                                HostInputKind kind, HostFileIdentity* identity, long long* length) {
  try {
    std::string path;
    if (!join(folder, name, &path)) return kHostNoFile;
    bool existed = false;
    HANDLE handle = open_path(path, access_rights(access), OPEN_EXISTING, 0, &existed);
    if (handle == INVALID_HANDLE_VALUE) return kHostNoFile;
    Examined examined;
    int failure = 0;
    if (!examine(handle, &examined)) {
      failure = errno;
    } else if (examined.type == FILE_TYPE_PIPE && kind == HOST_INPUT_REGULAR_OR_PIPE) {
      *identity = HostFileIdentity{};
      if (length != nullptr) *length = -1;
      return file_of(handle);
    } else if (examined.type != FILE_TYPE_DISK) {
      // A device where a file is wanted might never end, or wait for input.
      failure = kHostNotRegular;
    } else if (host_is_console_file(examined.identity)) {
      failure = kHostIsConsole;
    }
    if (failure != 0) {
      close_keeping_errno(handle);
      errno = failure;
      return kHostNoFile;
    }
    *identity = examined.identity;
    if (length != nullptr) *length = examined.length;
    return file_of(handle);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return kHostNoFile;
  }
}

// A staged output: the new file beside the target, and what putting it in place needs.
struct HostStagedOutput {
  std::wstring temporary;  // the new file, as the system is given it
  std::wstring target;     // the name that it is moved to, spelt as it stands on disk
  DWORD attributes = 0;    // of the file replaced that the new one takes over
  bool record = false;     // recorded as an output of the run for input once in place
  HostFileIdentity identity;
  HostFileIdentity input;
  int slot = -1;  // in the console handler's list
};

namespace {

// The new files of staged outputs, for the handler of a console's Ctrl-C, Ctrl-Break or
// close, which runs on a thread of its own: fixed buffers, filled before marked used.
constexpr int kStagedSlots = 4;
constexpr std::size_t kStagedPathSize = 4096;
struct StagedSlot {
  volatile LONG used;
  wchar_t path[kStagedPathSize];
};
StagedSlot staged_slots[kStagedSlots];

int take_slot(const std::wstring& path) {
  if (path.size() >= kStagedPathSize) return -1;
  for (int i = 0; i < kStagedSlots; ++i) {
    if (staged_slots[i].used != 0) continue;
    std::copy(path.begin(), path.end(), staged_slots[i].path);
    staged_slots[i].path[path.size()] = L'\0';
    ::InterlockedExchange(&staged_slots[i].used, 1);
    return i;
  }
  return -1;  // more outputs at once than slots: such a file escapes the handler only
}

void free_slot(int slot) {
  if (slot >= 0) ::InterlockedExchange(&staged_slots[slot].used, 0);
}

// Removes the new files, then lets the default handling end the process. A file still open
// is removed when the process ends and its handle closes (it is opened with delete sharing).
BOOL WINAPI remove_staged_on_console_event(DWORD /*event*/) {
  for (StagedSlot& slot : staged_slots) {
    if (slot.used != 0) ::DeleteFileW(slot.path);
  }
  return FALSE;
}

// The suffix of a new file's name, which says what the file is; the name begins with ".".
constexpr char kStagedSuffix[] = ".kavo-partial";
// The most bytes of the target's name kept in the new file's name, so that it stays within
// the 255 characters of a name.
constexpr std::size_t kStagedNameKept = 200;
// The attributes that a replaced file hands on to the new one. Read-only is not among them: a
// read-only file is refused before (it cannot be opened for writing).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The path of the new file beside path (in DOS terms): "." + name + suffix, the name cut
// between two characters where it is long.
std::string staged_path(const std::string& path) {
  std::size_t last = path.find_last_of("\\/:");
  last = last == std::string::npos ? 0 : last + 1;
  std::string name = path.substr(last);
  if (name.size() > kStagedNameKept) {
    std::size_t cut = kStagedNameKept;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return path.substr(0, last) + "." + name + kStagedSuffix;
}

// The system path of the file that handle has open, its last component spelt as on disk, in
// place of the last component of given; given itself when the system cannot tell.
std::wstring spelt_on_disk(HANDLE handle, const std::wstring& given) {
  std::wstring final_path(kStagedPathSize, L'\0');
  const DWORD length = ::GetFinalPathNameByHandleW(handle, &final_path[0], kStagedPathSize,
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= kStagedPathSize) return given;
  final_path.resize(length);
  const std::size_t name = final_path.find_last_of(L"\\/");
  const std::size_t given_name = given.find_last_of(L"\\/");
  if (name == std::wstring::npos) return given;
  const std::wstring folder =
      given_name == std::wstring::npos ? std::wstring() : given.substr(0, given_name + 1);
  return folder + final_path.substr(name + 1);
}

// Makes the new file of a staged output: never over anything that stands at its name; a file
// left there by a run that was killed is removed first.
HANDLE create_staged(const std::wstring& path, HostAccess access) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (host_fault_point()) return INVALID_HANDLE_VALUE;
    HANDLE handle = ::CreateFileW(path.c_str(), access_rights(access), kShareAll, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    const DWORD error = ::GetLastError();
    if (attempt > 0 || (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)) {
      errno = windows_errno(error);
      return INVALID_HANDLE_VALUE;
    }
    if (host_fault_point()) return INVALID_HANDLE_VALUE;
    if (::DeleteFileW(path.c_str()) == 0) {
      windows_set_errno();
      return INVALID_HANDLE_VALUE;
    }
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

void HostStagedOutputDeleter::operator()(HostStagedOutput* staged) const {
  if (staged == nullptr) return;
  if (!staged->temporary.empty()) ::DeleteFileW(staged->temporary.c_str());
  free_slot(staged->slot);
  delete staged;
}

// Every new file is named from the start here.
void host_name_new_files(bool /*named*/) {}

void windows_catch_console_events() {
  ::SetConsoleCtrlHandler(remove_staged_on_console_event, TRUE);
}

void host_system_remove_staged() {
  for (StagedSlot& slot : staged_slots) {
    if (slot.used == 0) continue;
    ::DeleteFileW(slot.path);
    ::InterlockedExchange(&slot.used, 0);
  }
}

HostSystemFile host_system_create(const char* folder, const char* name, HostAccess access,
                                  HostCreate how, const HostOutputRules& rules, bool* is_input,
                                  HostStagedPtr* staged) {
  *is_input = false;
  if (staged != nullptr) staged->reset();
  try {
    std::string path;
    if (!join(folder, name, &path)) return kHostNoFile;
    // An existing output is opened as it stands and emptied only after the checks: a file
    // that is refused keeps its content, and CREATE_ALWAYS would refuse a hidden file and
    // replace the file's attributes. A reparse point (a symbolic link, a junction) is opened
    // itself, never followed. A staged output only examines what stands at its name, through
    // an open for writing, so that a file that may not be written is not replaced either.
    DWORD disposition = how == HOST_CREATE_EXCLUSIVE ? CREATE_NEW : OPEN_ALWAYS;
    if (staged != nullptr) disposition = OPEN_EXISTING;
    bool existed = false;
    HANDLE handle =
        open_path(path, access_rights(access), disposition, FILE_FLAG_OPEN_REPARSE_POINT, &existed);
    bool existing = true;
    if (handle == INVALID_HANDLE_VALUE) {
      if (staged == nullptr || errno != ENOENT) return kHostNoFile;
      existing = false;
    }
    Examined examined;
    int failure = 0;
    bool input = false;
    bool through_link = false;
    const bool once_rule = host_output_recorded_by(rules);
    if (!existing) {
      // Nothing stands at the name: the new file is all there is to check.
    } else if (!examine(handle, &examined)) {
      failure = errno;
    } else if ((examined.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      // Followed only to the input itself, where that is allowed.
      failure = ELOOP;
      if (rules.input != nullptr && rules.input_allowed) {
        ::CloseHandle(handle);
        handle = open_path(path, access_rights(access), OPEN_EXISTING, 0, &existed);
        if (handle == INVALID_HANDLE_VALUE) {
          errno = ELOOP;
          return kHostNoFile;
        }
        through_link = true;
        failure = examine(handle, &examined) ? 0 : errno;
      }
    }
    if (existing && failure == 0) {
      HostFoundOutput found;
      found.regular = examined.type == FILE_TYPE_DISK;
      if (found.regular) found.identity = examined.identity;
      found.through_link = through_link;
      found.names = examined.links;
      found.length = examined.length;
      const HostOutputVerdict verdict = host_judge_output(found, rules, how, staged != nullptr);
      input = verdict.input;
      if (verdict.refusal != 0) {
        failure = verdict.refusal;
      } else if (verdict.replaced) {
        // The file stays as it is until the new one replaces it.
      } else if (verdict.empty && !empty_file(handle)) {
        failure = errno;
      } else if (verdict.record && !host_record_output(found.identity, *rules.input)) {
        failure = errno;
      }
    }
    if (failure != 0) {
      close_keeping_errno(handle);
      errno = failure;
      return kHostNoFile;
    }
    if (staged != nullptr && !input) {
      HostStagedPtr made(new HostStagedOutput);
      std::wstring target;
      std::wstring temporary;
      if (!windows_system_path(path.c_str(), &target) ||
          !windows_system_path(staged_path(path).c_str(), &temporary)) {
        if (existing) close_keeping_errno(handle);
        return kHostNoFile;
      }
      if (existing) {
        // The examined file is only replaced: it keeps its spelling, and hands on the
        // attributes that say how it is shown.
        made->target = spelt_on_disk(handle, target);
        made->attributes = examined.attributes & kKeptAttributes;
        ::CloseHandle(handle);
      } else {
        made->target = target;
      }
      // Marked before it is made, so that no moment leaves it unknown to the handler.
      made->slot = take_slot(temporary);
      handle = create_staged(temporary, access);
      if (handle == INVALID_HANDLE_VALUE) {
        const int saved = errno;
        free_slot(made->slot);
        made->slot = -1;
        errno = saved;
        return kHostNoFile;  // nothing of this run stands at the new file's name
      }
      made->temporary = temporary;
      Examined created;
      if (!examine(handle, &created)) {
        close_keeping_errno(handle);
        return kHostNoFile;  // made is released, which removes the new file
      }
      made->identity = created.identity;
      made->record = once_rule;
      if (once_rule) made->input = *rules.input;
      *staged = std::move(made);
      return file_of(handle);
    }
    *is_input = input;
    return file_of(handle);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return kHostNoFile;
  }
}

int host_system_place(HostSystemFile file, HostStagedPtr& staged) {
  HostStagedOutput& out = *staged;
  int error = host_system_close(file);
  if (error == 0 && out.attributes != 0) {
    if (host_fault_point()) {
      error = errno;
    } else if (::SetFileAttributesW(out.temporary.c_str(), out.attributes) == 0) {
      windows_set_errno();
      error = errno;
    }
  }
  if (error == 0 && out.record && !host_record_output(out.identity, out.input)) error = errno;
  if (error == 0) {
    if (host_fault_point()) {
      error = errno;
    } else if (::MoveFileExW(out.temporary.c_str(), out.target.c_str(),
                             MOVEFILE_REPLACE_EXISTING) == 0) {
      windows_set_errno();
      error = errno;
    }
  }
  if (error != 0) {
    staged.reset();  // removes the new file
    return error;
  }
  free_slot(out.slot);
  out.slot = -1;
  out.temporary.clear();
  staged.reset();
  return 0;
}

void host_system_abandon(HostSystemFile file, HostStagedPtr& staged) {
  ::CloseHandle(handle_of(file));
  staged.reset();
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

// Windows has no copy between two open files inside the system: read and write always do
// it, and no call of the system is made for it.
long long host_system_copy(HostSystemFile /*from*/, HostSystemFile /*to*/, long long /*length*/) {
  errno = ENOSYS;
  return -1;
}
