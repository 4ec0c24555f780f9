// The file primitives of host_system.h on POSIX systems: descriptors, each call behind the
// fault seam, and opens that find a file whatever the case of its name. Every check that an
// open makes is made on what it opened (fstat), so that no change between a look at a name
// and its open can slip past it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "host/host_posix.h"
#include "host/host_system.h"

static_assert(kHostPathSize >= PATH_MAX, "every path that the system takes fits a path buffer");

namespace {

int descriptor(HostSystemFile file) {
  return static_cast<int>(file);
}

// Opens name relative to the folder handle at (AT_FDCWD: a path from the current folder).
int checked_open(int at, const std::string& name, int flags) {
  constexpr mode_t kCreateMode = 0666;  // read and write for all, less the umask
  if (host_fault_point()) return -1;
  int fd;
  do {
    fd = ::openat(at, name.c_str(), flags | O_CLOEXEC, kCreateMode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int access_flags(HostAccess access) {
  switch (access) {
    case HOST_ACCESS_READ:
      return O_RDONLY;
    case HOST_ACCESS_WRITE:
      return O_WRONLY;
    case HOST_ACCESS_READ_WRITE:
      break;
  }
  return O_RDWR;
}

// Where a file name of a folder lies: its path, and for a name that the folder does not hold
// in any case, the resolved folder and its key, so that a file made there can be noted in the
// folder's listing.
struct Location {
  int at = AT_FDCWD;  // the handle of a held folder, path then the name in it
  std::string path;
  std::string folder;
  PosixFolderKey key{};
  bool listed = false;  // folder and key hold: the folder's listing was read
  bool exists = true;   // the folder holds the name in some case of its letters
};

// Whether name is one component that names a file of a folder: not empty, ".", "..", and
// holding no "/". Any other byte, a "\" among them, is part of the name.
bool is_one_component(const char* name) {
  return name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
         std::strcmp(name, "..") != 0;
}

// Finds name in folder: the folder's "\" turned into "/" and each of its components found
// whatever its case, the spelling given first; then the name as it stands, else its case
// variant in the folder's listing, else the name as given (a file still to be made). 0 or an
// errno.
int locate(const char* folder, const char* name, Location* where) {
  if (!is_one_component(name)) return ENOENT;
  const std::string given_folder = posix_path(folder);
  const int held = posix_held_folder(given_folder);
  if (held >= 0) {
    // A folder held for the batch: its listing, checked by one call on its handle, tells at
    // once whether the name or a case variant of it is there.
    int error = 0;
    const PosixFolderListing* listing = posix_folder_listing(given_folder, &where->key, &error);
    if (listing == nullptr) return error;
    const std::string* variant = posix_find_variant(*listing, name);
    where->at = held;
    where->folder = given_folder;
    where->listed = true;
    where->exists = variant != nullptr;
    where->path = variant != nullptr ? *variant : std::string(name);
    return 0;
  }
  std::string given = given_folder;
  posix_append_component(&given, name);
  struct stat status;
  if (posix_stat(given, &status) == 0) {
    where->path = given;
    return 0;
  }
  if (!posix_is_missing(errno)) return errno;
  int error = posix_resolve_path(given_folder, &where->folder);
  if (error != 0) return error;
  const PosixFolderListing* listing = posix_folder_listing(where->folder, &where->key, &error);
  if (listing == nullptr) return error;
  where->listed = true;
  const std::string* variant = posix_find_variant(*listing, name);
  where->exists = variant != nullptr;
  where->path = where->folder;
  posix_append_component(&where->path, variant != nullptr ? *variant : std::string(name));
  return 0;
}

HostFileIdentity identity_of(const struct stat& status) {
  HostFileIdentity identity;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.inode = static_cast<std::uint64_t>(status.st_ino);
  return identity;
}

// The console streams whose files no input may be.
constexpr int kConsoleDescriptors[] = {STDOUT_FILENO, STDERR_FILENO};
constexpr std::size_t kConsoleCount = std::size(kConsoleDescriptors);

// Whether identity is that of the file that standard output or standard error leads to:
// read, it would give the program's own output back (a pipe that never ends while the
// program waits on it, a log being written). Taken once, at the first open of the run, and
// not behind the fault seam, so that every open makes the calls it made before.
bool is_console_file(const HostFileIdentity& identity) {
  struct ConsoleFiles {
    HostFileIdentity identity[kConsoleCount];
    bool known[kConsoleCount] = {};
  };
  static const ConsoleFiles console = [] {
    ConsoleFiles taken;
    for (std::size_t i = 0; i < kConsoleCount; ++i) {
      struct stat status;
      if (::fstat(kConsoleDescriptors[i], &status) != 0) continue;
      taken.identity[i] = identity_of(status);
      taken.known[i] = true;
    }
    return taken;
  }();
  for (std::size_t i = 0; i < kConsoleCount; ++i) {
    if (console.known[i] && console.identity[i] == identity) return true;
  }
  return false;
}

// Clears O_NONBLOCK, which the open set so that it could not block (on a FIFO), and which
// reads and writes are not to have. No other status flag is set by these opens. On a regular
// file the flag changes nothing, so it is left there and the call spared.
bool clear_nonblocking(int fd, const struct stat& status) {
  if (S_ISREG(status.st_mode)) return true;
  if (host_fault_point()) return false;
  return ::fcntl(fd, F_SETFL, 0) == 0;
}

bool checked_truncate(int fd) {
  if (host_fault_point()) return false;
  int result;
  do {
    result = ::ftruncate(fd, 0);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// Opens what the symbolic link at path leads to, only when that is the regular file input:
// nothing else is opened through a link, so no device is ever opened by it. -1 with errno
// ELOOP when the link leads elsewhere or nowhere.
int open_link_to(int at, const std::string& path, HostAccess access,
                 const HostFileIdentity& input) {
  struct stat target;
  if (posix_stat_at(at, path, &target) != 0) {
    if (posix_is_missing(errno)) errno = ELOOP;
    return -1;
  }
  if (!S_ISREG(target.st_mode) || !(identity_of(target) == input)) {
    errno = ELOOP;
    return -1;
  }
  return checked_open(at, path, access_flags(access) | O_NONBLOCK);
}

}  // namespace

HostSystemFile host_system_open(const char* folder, const char* name, HostAccess access,
                                HostInputKind kind, HostFileIdentity* identity, long long* length) {
  try {
    const int flags = access_flags(access) | O_NONBLOCK;
    // In a held folder the name as it stands is tried first: it costs one call when it is
    // there, which is the common case; the listing is looked at only when it is not.
    const int held = is_one_component(name) ? posix_held_folder(posix_path(folder)) : -1;
    int fd = held >= 0 ? checked_open(held, name, flags) : -1;
    if (fd < 0 && (held < 0 || posix_is_missing(errno))) {
      Location where;
      const int error = locate(folder, name, &where);
      if (error != 0) {
        errno = error;
        return kHostNoFile;
      }
      if (held >= 0 && (!where.exists || where.path == name)) {
        errno = ENOENT;
        return kHostNoFile;
      }
      fd = checked_open(where.at, where.path, flags);
    }
    if (fd < 0) return kHostNoFile;
    struct stat status;
    int failure = 0;
    if (host_fault_point() || ::fstat(fd, &status) != 0) {
      failure = errno;
    } else if (is_console_file(identity_of(status))) {
      failure = kHostIsConsole;
    } else if (S_ISDIR(status.st_mode)) {
      // A folder is no file: DOS does not open one as a file, and reading it would fail.
      failure = EISDIR;
    } else if (!S_ISREG(status.st_mode) &&
               !(kind == HOST_INPUT_REGULAR_OR_PIPE && S_ISFIFO(status.st_mode))) {
      // A device or a FIFO where a file is wanted might never end, or block the reads.
      failure = kHostNotRegular;
    } else if (!clear_nonblocking(fd, status)) {
      failure = errno;
    }
    if (failure != 0) {
      ::close(fd);
      errno = failure;
      return kHostNoFile;
    }
    *identity = identity_of(status);
    if (length != nullptr) *length = static_cast<long long>(status.st_size);
    return fd;
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return kHostNoFile;
  }
}

HostSystemFile host_system_create(const char* folder, const char* name, HostAccess access,
                                  HostCreate how, const HostOutputRules& rules, bool* is_input) {
  *is_input = false;
  try {
    Location where;
    const int error = locate(folder, name, &where);
    if (error != 0) {
      errno = error;
      return kHostNoFile;
    }
    // No O_TRUNC: a file is emptied only after the checks, so that a file that is refused
    // keeps its content.
    const int flags = access_flags(access) | O_CREAT | O_NOFOLLOW | O_NONBLOCK |
                      (how == HOST_CREATE_EXCLUSIVE ? O_EXCL : 0);
    int fd = checked_open(where.at, where.path, flags);
    bool through_link = false;
    if (fd < 0) {
      if (errno != ELOOP || rules.input == nullptr || !rules.input_allowed) return kHostNoFile;
      fd = open_link_to(where.at, where.path, access, *rules.input);
      if (fd < 0) return kHostNoFile;
      through_link = true;
    }
    struct stat status;
    int failure = 0;
    bool input = false;
    if (host_fault_point() || ::fstat(fd, &status) != 0) {
      // A file that cannot be examined might be the input, or another file's second name.
      failure = errno;
    } else {
      const HostFileIdentity found = identity_of(status);
      input = rules.input != nullptr && found == *rules.input;
      // An input left as it is is not written, and so no output of the run.
      const bool once = rules.once && rules.input != nullptr && (!input || rules.input_written);
      if (input && !rules.input_allowed) {
        failure = kHostIsInput;
      } else if (through_link && !input) {
        failure = ELOOP;  // the link changed between its examination and the open
      } else if (!input && !S_ISREG(status.st_mode)) {
        failure = kHostNotRegular;
      } else if (!input && status.st_nlink > 1) {
        // Emptied, the file would lose the content of its other name, perhaps a song of
        // the batch that is still to be read.
        failure = kHostOtherLinks;
      } else if (once && host_output_recorded(found, *rules.input)) {
        failure = kHostWrittenBefore;
      } else if (!input && how == HOST_CREATE_TRUNCATE && status.st_size > 0 &&
                 !checked_truncate(fd)) {
        failure = errno;
      } else if (!clear_nonblocking(fd, status)) {
        failure = errno;
      } else if (once && !host_record_output(found, *rules.input)) {
        failure = errno;
      }
    }
    if (failure != 0) {
      ::close(fd);
      errno = failure;
      return kHostNoFile;
    }
    if (!where.exists && where.listed) {
      const int saved = errno;
      posix_note_created(where.folder, where.key, name);
      errno = saved;
    }
    *is_input = input;
    return fd;
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return kHostNoFile;
  }
}

long host_system_read(HostSystemFile file, void* buffer, std::size_t length) {
  while (true) {
    if (host_fault_point()) return -1;
    const ssize_t count = ::read(descriptor(file), buffer, length);
    if (count >= 0 || errno != EINTR) return count;
  }
}

long host_system_write(HostSystemFile file, const void* buffer, std::size_t length) {
  while (true) {
    if (host_fault_point()) return -1;
    const ssize_t count = ::write(descriptor(file), buffer, length);
    if (count >= 0 || errno != EINTR) return count;
  }
}

long long host_system_seek(HostSystemFile file, long long offset, HostSeekFrom from) {
  if (host_fault_point()) return -1;
  const int whence = from == HOST_SEEK_START ? SEEK_SET : SEEK_CUR;
  return ::lseek(descriptor(file), static_cast<off_t>(offset), whence);
}

long long host_system_length(HostSystemFile file) {
  struct stat status;
  if (host_fault_point()) return -1;
  if (::fstat(descriptor(file), &status) != 0) return -1;
  return static_cast<long long>(status.st_size);
}

long long host_system_copy(HostSystemFile from, HostSystemFile to, long long length) {
  // A refusal that holds for every file of the run: no such call, or files the system never
  // copies between (other file systems, a kind it cannot copy). Other refusals (a file of
  // another kind, such as a device) concern that file only.
  static int refused_for_the_run = 0;
  if (refused_for_the_run != 0) {
    errno = refused_for_the_run;
    return -1;
  }
  while (true) {
    if (host_fault_point()) return -1;
    const ssize_t count = ::copy_file_range(descriptor(from), nullptr, descriptor(to), nullptr,
                                            static_cast<std::size_t>(length), 0);
    if (count >= 0) return count;
    if (errno == EINTR) continue;
    if (errno == ENOSYS || errno == EXDEV || errno == EOPNOTSUPP) refused_for_the_run = errno;
    return -1;
  }
}

// The descriptor is released even when the close fails, as it is on Linux.
int host_system_close(HostSystemFile file) {
  const bool injected = host_fault_point();
  const int injected_errno = errno;
  const int result = ::close(descriptor(file));
  if (injected) return injected_errno;
  return result == 0 ? 0 : errno;
}

void host_system_discard(HostSystemFile file) {
  ::close(descriptor(file));
}
