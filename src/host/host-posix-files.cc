// The file primitives of host_system.h on POSIX systems: descriptors, each call behind the
// fault seam, and opens that find a file whatever the case of its name. Every check that an
// open makes is made on what it opened (fstat), so that no change between a look at a name
// and its open can slip past it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "host/host_posix.h"
#include "host/host_system.h"
#include "host/host_testing.h"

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
  const PosixFolderListing* listing = nullptr;  // when listed, as it was read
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
    where->listing = listing;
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
  where->listing = listing;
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

}  // namespace

bool host_system_console_identity(HostConsole console, HostFileIdentity* identity) {
  struct stat status;
  if (::fstat(console == HOST_STDOUT ? STDOUT_FILENO : STDERR_FILENO, &status) != 0) return false;
  *identity = identity_of(status);
  return true;
}

namespace {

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
    } else if (host_is_console_file(identity_of(status))) {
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

// A staged output: the new file beside the target, and what putting it in place needs.
struct HostStagedOutput {
  int at = AT_FDCWD;      // the folder handle that both names are relative to
  std::string temporary;  // the new file
  std::string target;     // the name that it is renamed to, as it stands on disk
  bool replaces = false;  // an existing file is replaced, whose permissions and owner it gets
  mode_t permissions = 0;
  mode_t created = 0;  // the permissions that the new file got
  uid_t owner = 0;
  gid_t group = 0;
  bool owned = true;    // the new file has the owner and group of the replaced one
  bool record = false;  // recorded as an output of the run for input once in place
  HostFileIdentity identity;
  HostFileIdentity input;
  bool listed = false;  // the folder's listing is kept, with folder and key
  std::string folder;
  PosixFolderKey key{};
  std::string name;      // the name to note in it, when it is new; "" when it was there
  int slot = -1;         // in the signal handler's list
  bool unnamed = false;  // made without a name (O_TMPFILE), named only once it is whole
  bool named = false;    // a file of this output stands at temporary
};

namespace {

// The new files of staged outputs, for the handler of the signals that end a run: fixed
// buffers, which a handler may read. A slot is filled before it is marked used, and marked
// free before it is reused.
constexpr int kStagedSlots = 4;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct StagedSlot {
  volatile std::sig_atomic_t used;
  int at;
  char path[kHostPathSize];
};
StagedSlot staged_slots[kStagedSlots];

int take_slot(int at, const std::string& path) {
  if (path.size() >= kHostPathSize) return -1;
  for (int i = 0; i < kStagedSlots; ++i) {
    if (staged_slots[i].used) continue;
    staged_slots[i].at = at;
    std::memcpy(staged_slots[i].path, path.c_str(), path.size() + 1);
    staged_slots[i].used = 1;
    return i;
  }
  return -1;  // more outputs at once than slots: such a file escapes the handler only
}

void free_slot(int slot) {
  if (slot >= 0) staged_slots[slot].used = 0;
}

extern "C" void remove_staged_and_stop(int signal_number) {
  for (StagedSlot& slot : staged_slots) {
    if (slot.used) ::unlinkat(slot.at, slot.path, 0);
  }
  // The handler was set with SA_RESETHAND: the signal, raised again, now ends the process as
  // it would have, once this handler returns.
  ::raise(signal_number);
}

// The suffix of a new file's name, which says what the file is; the name begins with ".".
constexpr char kStagedSuffix[] = ".kavo-partial";
constexpr std::size_t kLongestName = NAME_MAX;
// The permission bits that a replaced file hands on; never set-user-ID, set-group-ID or
// sticky, which a file planted in the folder would otherwise pass to a file of the runner's.
constexpr mode_t kPermissionBits = S_IRWXU | S_IRWXG | S_IRWXO;

// The name of the new file beside path (folder and name): "." + name + suffix, the name cut
// where the whole would be longer than a name may be.
std::string staged_name(const std::string& path) {
  std::string folder;
  std::string last;
  posix_split_last(path, &folder, &last);
  const std::size_t room = kLongestName - (sizeof kStagedSuffix - 1) - 1;
  if (last.size() > room) last.resize(room);
  std::string staged = folder;
  if (!staged.empty() && staged.back() != '/') staged.push_back('/');
  staged += "." + last + kStagedSuffix;
  return staged;
}

// Whether the listing holds the last component of path as it is spelt.
bool holds_exactly(const PosixFolderListing& listing, const std::string& path) {
  std::string folder;
  std::string last;
  posix_split_last(path, &folder, &last);
  const std::string* found = posix_find_variant(listing, last);
  return found != nullptr && *found == last;
}

// Makes the new file of a staged output: exclusively, so that nothing that stands at its name
// is written through; a file left there by a run that was killed is removed first.
int create_staged(int at, const std::string& path, HostAccess access) {
  const int flags = access_flags(access) | O_CREAT | O_EXCL | O_NOFOLLOW;
  int fd = checked_open(at, path, flags);
  if (fd >= 0 || errno != EEXIST) return fd;
  if (host_fault_point()) return -1;
  if (::unlinkat(at, path.c_str(), 0) != 0) return -1;
  return checked_open(at, path, flags);
}

// Where the system can, the new file is made without a name (O_TMPFILE) and given one, by a
// link through /proc/self/fd, only once it is whole: a run that is killed leaves nothing, and
// a new output costs what a plain creation costs. Whether it can is found once in a run.
#ifdef O_TMPFILE
constexpr char kOwnFiles[] = "/proc/self/fd";
enum UnnamedFiles { UNNAMED_UNKNOWN, UNNAMED_USABLE, UNNAMED_UNUSABLE };
UnnamedFiles unnamed_files = UNNAMED_UNKNOWN;
#endif

}  // namespace

void host_name_new_files(bool named) {
#ifdef O_TMPFILE
  unnamed_files = named ? UNNAMED_UNUSABLE : UNNAMED_UNKNOWN;
#else
  static_cast<void>(named);
#endif
}

namespace {

#ifdef O_TMPFILE

// The look is made once in a process, without the fault seam: it only chooses between two
// ways of making a file, each behind the seam, and a pass of the seam here would change the
// count of calls of the first output of a process alone.
bool unnamed_files_usable() {
  if (unnamed_files == UNNAMED_UNKNOWN) {
    const bool usable = ::access(kOwnFiles, X_OK) == 0;
    unnamed_files = usable ? UNNAMED_USABLE : UNNAMED_UNUSABLE;
  }
  return unnamed_files == UNNAMED_USABLE;
}

// An unnamed file in the folder of path; -1 with errno set, or -1 with errno 0 where the file
// system makes none (a name is used then).
int create_unnamed(int at, const std::string& path, HostAccess access) {
  std::string folder;
  std::string last;
  posix_split_last(path, &folder, &last);
  const int fd = checked_open(at, folder.empty() ? std::string(".") : folder,
                              access_flags(access) | O_TMPFILE);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) errno = 0;
  return fd;
}

// Gives the unnamed file fd the name path; 0 or an errno.
int name_unnamed(int fd, int at, const std::string& path) {
  char own[sizeof kOwnFiles + 16];
  std::snprintf(own, sizeof own, "%s/%d", kOwnFiles, fd);
  if (host_fault_point()) return errno;
  return ::linkat(AT_FDCWD, own, at, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}
#endif

}  // namespace

void HostStagedOutputDeleter::operator()(HostStagedOutput* staged) const {
  if (staged == nullptr) return;
  if (staged->named) ::unlinkat(staged->at, staged->temporary.c_str(), 0);
  free_slot(staged->slot);
  delete staged;
}

void posix_catch_ending_signals() {
  for (const int signal_number : kEndingSignals) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    // A signal that the run was started to ignore (nohup) stays ignored.
    if (::sigaction(signal_number, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) {
      continue;
    }
    std::memset(&action, 0, sizeof action);
    action.sa_handler = remove_staged_and_stop;
    action.sa_flags = SA_RESETHAND;
    sigfillset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}

void host_system_remove_staged() {
  for (StagedSlot& slot : staged_slots) {
    if (!slot.used) continue;
    ::unlinkat(slot.at, slot.path, 0);
    slot.used = 0;
  }
}

HostSystemFile host_system_create(const char* folder, const char* name, HostAccess access,
                                  HostCreate how, const HostOutputRules& rules, bool* is_input,
                                  HostStagedPtr* staged) {
  *is_input = false;
  if (staged != nullptr) staged->reset();
  try {
    Location where;
    const int error = locate(folder, name, &where);
    if (error != 0) {
      errno = error;
      return kHostNoFile;
    }
    // No O_TRUNC: a file is emptied only after the checks, so that a file that is refused
    // keeps its content. A staged output only examines what stands at its name, through an
    // open for writing, so that a file that may not be written is not replaced either.
    int flags = access_flags(access) | O_NOFOLLOW | O_NONBLOCK;
    if (staged == nullptr) flags |= O_CREAT | (how == HOST_CREATE_EXCLUSIVE ? O_EXCL : 0);
    int fd = staged != nullptr && !where.exists ? -1 : checked_open(where.at, where.path, flags);
    bool through_link = false;
    bool existing = true;
    if (fd < 0 && staged != nullptr && (!where.exists || posix_is_missing(errno))) {
      existing = false;
    } else if (fd < 0) {
      if (errno != ELOOP || rules.input == nullptr || !rules.input_allowed) return kHostNoFile;
      fd = open_link_to(where.at, where.path, access, *rules.input);
      if (fd < 0) return kHostNoFile;
      through_link = true;
    }
    struct stat status;
    int failure = 0;
    bool input = false;
    const bool once_rule = host_output_recorded_by(rules);
    if (!existing) {
      // Nothing stands at the name: the new file is all there is to check.
    } else if (host_fault_point() || ::fstat(fd, &status) != 0) {
      // A file that cannot be examined might be the input, or another file's second name.
      failure = errno;
    } else {
      HostFoundOutput found;
      found.identity = identity_of(status);
      found.regular = S_ISREG(status.st_mode);
      found.through_link = through_link;
      found.names = static_cast<unsigned long>(status.st_nlink);
      found.length = static_cast<long long>(status.st_size);
      const HostOutputVerdict verdict = host_judge_output(found, rules, how, staged != nullptr);
      input = verdict.input;
      if (verdict.refusal != 0) {
        failure = verdict.refusal;
      } else if (verdict.replaced) {
        // The file stays as it is until the new one replaces it.
      } else if (verdict.empty && !checked_truncate(fd)) {
        failure = errno;
      } else if (!clear_nonblocking(fd, status)) {
        failure = errno;
      } else if (verdict.record && !host_record_output(found.identity, *rules.input)) {
        failure = errno;
      }
    }
    if (failure != 0) {
      ::close(fd);
      errno = failure;
      return kHostNoFile;
    }
    if (staged != nullptr && !input) {
      // The examined file is only replaced: a failing close of it loses nothing.
      if (existing) ::close(fd);
      HostStagedPtr made(new HostStagedOutput);
      made->at = where.at;
      made->target = where.path;
      made->temporary = staged_name(where.path);
      made->replaces = existing;
      if (existing) {
        made->permissions = status.st_mode & kPermissionBits;
        made->owner = status.st_uid;
        made->group = status.st_gid;
      }
      made->listed = where.listed;
      if (made->listed) {
        made->folder = where.folder;
        made->key = where.key;
        if (!where.exists) made->name = name;
      }
      // A new file left by a run that was killed, which the folder's listing shows, is
      // removed first; one that no listing shows is left to the exclusive creation below, or
      // stays, hidden from the search, where the new file has no name.
      if (where.listed && holds_exactly(*where.listing, made->temporary)) {
        if (host_fault_point() ||
            (::unlinkat(made->at, made->temporary.c_str(), 0) != 0 && !posix_is_missing(errno))) {
          return kHostNoFile;
        }
      }
      fd = -1;
#ifdef O_TMPFILE
      if (unnamed_files_usable()) {
        fd = create_unnamed(made->at, made->temporary, access);
        if (fd < 0 && errno != 0) return kHostNoFile;
        made->unnamed = fd >= 0;
      }
#endif
      if (fd < 0) {
        // Marked before it is made, so that no moment leaves it unknown to the handler.
        made->slot = take_slot(made->at, made->temporary);
        fd = create_staged(made->at, made->temporary, access);
        if (fd < 0) {
          const int saved = errno;
          free_slot(made->slot);
          made->slot = -1;
          errno = saved;
          return kHostNoFile;  // nothing of this run stands at the new file's name
        }
        made->named = true;
      }
      // The new file is examined only for what needs it: its identity for the run's record,
      // its permissions and owner against those of a file that it replaces. A new control
      // file needs neither.
      if (once_rule || existing) {
        struct stat created;
        if (host_fault_point() || ::fstat(fd, &created) != 0) {
          const int saved = errno;
          ::close(fd);
          errno = saved;
          return kHostNoFile;  // made is released, which removes the new file
        }
        made->created = created.st_mode & kPermissionBits;
        made->owned = !existing || (created.st_uid == made->owner && created.st_gid == made->group);
        made->identity = identity_of(created);
      }
      made->record = once_rule;
      if (once_rule) made->input = *rules.input;
      *staged = std::move(made);
      return fd;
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

int host_system_place(HostSystemFile file, HostStagedPtr& staged) {
  HostStagedOutput& out = *staged;
  int error = 0;
  // The owner first (which may clear permission bits), where this process may give it: a
  // file that root replaces stays its owner's. Where it may not, the new file is the
  // runner's, as a file made anew is, and that is no failure.
  if (!out.owned && !host_fault_point()) {
    const int saved = errno;
    if (::fchown(descriptor(file), out.owner, out.group) == 0)
      out.created = static_cast<mode_t>(-1);
    errno = saved;
  }
  if (out.replaces && out.permissions != out.created) {
    if (host_fault_point() || ::fchmod(descriptor(file), out.permissions) != 0) error = errno;
  }
  // An unnamed file gets its name while it is open: the target's own where there is none
  // (nothing is replaced), else its new file's name, from which the rename replaces.
  bool at_target = false;
#ifdef O_TMPFILE
  if (error == 0 && out.unnamed) {
    const std::string& name = out.replaces ? out.temporary : out.target;
    if (out.replaces) out.slot = take_slot(out.at, out.temporary);
    error = name_unnamed(descriptor(file), out.at, name);
    if (error == EEXIST && out.replaces && !host_fault_point()) {
      // A file left there by a run that was killed.
      error = ::unlinkat(out.at, name.c_str(), 0) == 0
                  ? name_unnamed(descriptor(file), out.at, name)
                  : errno;
    }
    out.named = error == 0 && out.replaces;
    at_target = error == 0 && !out.replaces;
  }
#endif
  const int close_error = host_system_close(file);
  if (error == 0) error = close_error;
  if (error == 0 && out.record && !host_record_output(out.identity, out.input)) error = errno;
  if (error == 0 && !at_target) {
    if (host_fault_point() ||
        ::renameat(out.at, out.temporary.c_str(), out.at, out.target.c_str()) != 0) {
      error = errno;
    }
  }
  if (error != 0) {
    // A new output already named after its target is taken away again: nothing stood there.
    if (at_target) ::unlinkat(out.at, out.target.c_str(), 0);
    staged.reset();  // removes the new file
    return error;
  }
  free_slot(out.slot);
  out.slot = -1;
  out.named = false;
  // The folder changed: its listing takes the new time, and the name when it is new.
  if (out.listed) posix_note_created(out.folder, out.key, out.name);
  staged.reset();
  return 0;
}

void host_system_abandon(HostSystemFile file, HostStagedPtr& staged) {
  ::close(descriptor(file));
  staged.reset();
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
