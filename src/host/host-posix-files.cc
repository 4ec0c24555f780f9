// The file primitives of host_system.h on POSIX systems: descriptors, each call behind the
// fault seam, and opens that find a file whatever the case of its name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/host_posix.h"
#include "host/host_system.h"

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

int checked_open(const std::string& path, int flags) {
  return checked_open(AT_FDCWD, path, flags);
}

// Opens an existing file of a held folder: the name as given, or when it is missing, the
// name of the listing that equals it ignoring case. -1 on failure with errno set.
int open_held(int held, const std::string& folder, const std::string& name, int flags) {
  const int fd = checked_open(held, name, flags);
  if (fd >= 0 || !posix_is_missing(errno)) return fd;
  const int missing = errno;
  std::string variant;
  const int error = posix_variant_in(folder, name, &variant);
  if (error == 0 && variant != name) return checked_open(held, variant, flags);
  errno = error == 0 ? missing : error;
  return -1;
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

}  // namespace

HostSystemFile host_system_open(const char* path, HostAccess access, HostFileFacts* facts) {
  const std::string given = posix_path(path);
  std::string folder;
  std::string name;
  const int held = posix_held_place(given, &folder, &name);
  int fd;
  if (held >= 0) {
    fd = open_held(held, folder, name, access_flags(access));
  } else {
    std::string resolved;
    const int error = posix_resolve_path(given, &resolved);
    if (error != 0) {
      errno = error;
      return kHostNoFile;
    }
    fd = checked_open(resolved, access_flags(access));
  }
  if (fd < 0) return kHostNoFile;
  // A folder is no file: DOS does not open one as a file, and reading it would fail.
  struct stat status;
  const bool examined = !host_fault_point() && ::fstat(fd, &status) == 0;
  if (examined && !S_ISDIR(status.st_mode)) {
    if (facts != nullptr) {
      facts->known = true;
      facts->length = static_cast<long long>(status.st_size);
      facts->device = static_cast<std::uint64_t>(status.st_dev);
      facts->inode = static_cast<std::uint64_t>(status.st_ino);
    }
    return fd;
  }
  const int failure = examined ? EISDIR : errno;
  ::close(fd);
  errno = failure;
  return kHostNoFile;
}

HostSystemFile host_system_create(const char* path, HostAccess access, HostCreate how) {
  const int flags =
      access_flags(access) | O_CREAT | (how == HOST_CREATE_EXCLUSIVE ? O_EXCL : O_TRUNC);
  const std::string given = posix_path(path);
  std::string held_folder;
  std::string name;
  const int held = posix_held_place(given, &held_folder, &name);
  if (held >= 0) {
    // The folder's listing, checked through its handle, tells at once whether the name or a
    // case variant of it is there: no call for the name as given first.
    PosixFolderKey key;
    int error = 0;
    const PosixFolderListing* listing = posix_folder_listing(held_folder, &key, &error);
    if (listing == nullptr) {
      errno = error;
      return kHostNoFile;
    }
    const std::string* variant = posix_find_variant(*listing, name);
    if (variant != nullptr) return checked_open(held, *variant, flags);
    const int fd = checked_open(held, name, flags);
    if (fd >= 0) {
      const int saved = errno;
      posix_note_created(held_folder, key, name);
      errno = saved;
    }
    return fd;
  }
  struct stat status;
  if (posix_stat(given, &status) == 0) return checked_open(given, flags);
  if (!posix_is_missing(errno)) return kHostNoFile;
  std::string folder;
  std::string last;
  posix_split_last(given, &folder, &last);
  std::string resolved_folder;
  int error = posix_resolve_path(folder, &resolved_folder);
  if (error != 0) {
    errno = error;
    return kHostNoFile;
  }
  PosixFolderKey key;
  const PosixFolderListing* listing = posix_folder_listing(resolved_folder, &key, &error);
  if (listing == nullptr) {
    errno = error;
    return kHostNoFile;
  }
  std::string target = resolved_folder;
  const std::string* variant = posix_find_variant(*listing, last);
  if (variant != nullptr) {
    posix_append_component(&target, *variant);
    return checked_open(target, flags);
  }
  posix_append_component(&target, last);
  const int fd = checked_open(target, flags);
  if (fd >= 0) {
    const int saved = errno;
    posix_note_created(resolved_folder, key, last);
    errno = saved;
  }
  return fd;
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
