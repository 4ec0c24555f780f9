// The host layer on POSIX systems.
//
// The program names files as DOS does: any case, "\" as a separator. Every path handed in
// has its "\" turned into "/" and each of its components resolved without regard to ASCII
// case: the name as given when it exists, else the first name of its folder in byte order
// that equals it ignoring case. Folder listings needed for this are cached per folder and
// checked against the folder's identity and times before each use.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/host.h"
#include "host/host_system.h"
#include "host/host_testing.h"

namespace {

// ---- Names and case ----

unsigned char fold_byte(unsigned char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

// Compares two names as DOS does, ignoring ASCII case: <0, 0 or >0.
int compare_folded(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char x = fold_byte(static_cast<unsigned char>(a[i]));
    const unsigned char y = fold_byte(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The path with every "\" turned into "/".
std::string system_path(const char* path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

// Appends a component to a path under construction ("" is the current folder).
void append_component(std::string* path, const std::string& component) {
  if (!path->empty() && path->back() != '/') path->push_back('/');
  *path += component;
}

// Splits a path at its last "/": the folder ("" for the current one, "/" for the root) and
// the last component.
void split_last(const std::string& path, std::string* folder, std::string* last) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder->clear();
    *last = path;
    return;
  }
  *folder = slash == 0 ? std::string("/") : path.substr(0, slash);
  *last = path.substr(slash + 1);
}

// ---- System calls through the fault seam ----

int checked_stat(const std::string& path, struct stat* status) {
  if (host_fault_point()) return -1;
  return ::stat(path.c_str(), status);
}

int checked_open(const std::string& path, int flags) {
  constexpr mode_t kCreateMode = 0666;  // read and write for all, less the umask
  if (host_fault_point()) return -1;
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, kCreateMode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Closes fd; 0 or the errno. The descriptor is released even when the close fails, as it
// is on Linux, so an injected failure does not leak it.
int checked_close(int fd) {
  const bool injected = host_fault_point();
  const int injected_errno = errno;
  const int result = ::close(fd);
  if (injected) return injected_errno;
  return result == 0 ? 0 : errno;
}

long checked_read(int fd, void* buffer, std::size_t length) {
  while (true) {
    if (host_fault_point()) return -1;
    const ssize_t count = ::read(fd, buffer, length);
    if (count >= 0 || errno != EINTR) return count;
  }
}

long checked_write(int fd, const void* buffer, std::size_t length) {
  while (true) {
    if (host_fault_point()) return -1;
    const ssize_t count = ::write(fd, buffer, length);
    if (count >= 0 || errno != EINTR) return count;
  }
}

off_t checked_lseek(int fd, off_t offset, int whence) {
  if (host_fault_point()) return -1;
  return ::lseek(fd, offset, whence);
}

// ---- Folder listings ----

// Time window within which a folder changed just before it was read: a change in the same
// clock tick would leave its modification time as it was, so such a listing is read again
// on its next use (file times advance in ticks of the coarse clock, a few ms).
constexpr long long kRacyWindowNs = 20 * 1000 * 1000;
constexpr long long kNsPerSecond = 1000 * 1000 * 1000;

long long nanoseconds(const struct timespec& time) {
  return static_cast<long long>(time.tv_sec) * kNsPerSecond + time.tv_nsec;
}

// Names in blocks rather than in one array: a list that grows never needs a second copy of
// itself beside it, which for a folder of tens of thousands of names would double the
// memory of the batch that fills it.
using NameList = std::deque<std::string>;

// The names of one folder, sorted by their case-folded form and then by bytes, so that the
// case variants of a name stand together, the byte-wise first of them in front. Names that
// this process creates go to a small second list first, so that a batch that makes many
// files does not shift the long list on every creation; the two are merged now and then.
struct FolderListing {
  struct timespec mtime;  // the folder's times when the listing was last known to be right;
  struct timespec ctime;  // the second tells a new folder that reuses an inode and a time
  bool racy;              // read too soon after a change to be trusted by its time alone
  NameList names;
  NameList added;
};

// Size of the list of created names at which it is merged into the main list.
constexpr std::size_t kAddedMergeSize = 1024;

struct FolderKey {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderKey& other) const {
    return device == other.device && inode == other.inode;
  }
};

struct FolderKeyHash {
  std::size_t operator()(const FolderKey& key) const {
    return std::hash<unsigned long long>()(static_cast<unsigned long long>(key.inode) * 31u +
                                           static_cast<unsigned long long>(key.device));
  }
};

std::unordered_map<FolderKey, FolderListing, FolderKeyHash>& folder_cache() {
  static std::unordered_map<FolderKey, FolderListing, FolderKeyHash> cache;
  return cache;
}

bool listing_order(const std::string& a, const std::string& b) {
  const int folded = compare_folded(a, b);
  return folded != 0 ? folded < 0 : a < b;
}

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Reads the names of a folder; 0 or the errno of the failing call.
int read_folder(const std::string& folder, NameList* names) {
  if (host_fault_point()) return errno;
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return errno;
  std::unique_ptr<DIR, int (*)(DIR*)> closer(directory, ::closedir);
  names->clear();
  while (true) {
    if (host_fault_point()) return errno;
    errno = 0;
    const struct dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      if (errno != 0) return errno;
      break;
    }
    names->emplace_back(entry->d_name);
  }
  std::sort(names->begin(), names->end(), listing_order);
  names->shrink_to_fit();
  return 0;
}

// The listing of a folder ("" is the current one), read again when the folder changed;
// null with *error set when it cannot be had. *key receives the folder's identity.
FolderListing* folder_listing(const std::string& folder, FolderKey* key, int* error) {
  const std::string path = folder.empty() ? std::string(".") : folder;
  struct stat status;
  if (checked_stat(path, &status) != 0) {
    *error = errno;
    return nullptr;
  }
  if (!S_ISDIR(status.st_mode)) {
    *error = ENOTDIR;
    return nullptr;
  }
  *key = FolderKey{status.st_dev, status.st_ino};
  auto& cache = folder_cache();
  auto found = cache.find(*key);
  if (found != cache.end() && !found->second.racy &&
      same_time(found->second.mtime, status.st_mtim) &&
      same_time(found->second.ctime, status.st_ctim)) {
    return &found->second;
  }
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  FolderListing listing;
  listing.mtime = status.st_mtim;
  listing.ctime = status.st_ctim;
  // A time far ahead of the clock (a skewed file server) says nothing about the read.
  const long long age = nanoseconds(now) - nanoseconds(status.st_mtim);
  listing.racy = age < kRacyWindowNs && age > -kRacyWindowNs;
  const int read_error = read_folder(path, &listing.names);
  if (read_error != 0) {
    if (found != cache.end()) cache.erase(found);
    *error = read_error;
    return nullptr;
  }
  FolderListing& stored = cache[*key];
  stored = std::move(listing);
  return &stored;
}

// The first name of a sorted list that equals name ignoring case, or name itself when it
// is there; null when there is none.
const std::string* find_in(const NameList& names, const std::string& name) {
  auto first = std::lower_bound(names.begin(), names.end(), name,
                                [](const std::string& entry, const std::string& key) {
                                  return compare_folded(entry, key) < 0;
                                });
  const std::string* variant = nullptr;
  for (auto it = first; it != names.end() && compare_folded(*it, name) == 0; ++it) {
    if (*it == name) return &*it;
    if (variant == nullptr) variant = &*it;
  }
  return variant;
}

// The name of the listing that equals name ignoring case: name itself when present, else
// the byte-wise first variant; null when there is none.
const std::string* find_variant(const FolderListing& listing, const std::string& name) {
  const std::string* listed = find_in(listing.names, name);
  const std::string* added = find_in(listing.added, name);
  if (listed == nullptr || added == nullptr) return listed != nullptr ? listed : added;
  if (*listed == name) return listed;
  if (*added == name) return added;
  return *listed < *added ? listed : added;
}

// Records a name that this process has just created in a folder, so that the listing
// stays valid without a new read: the folder's new time is taken as the listing's.
void note_created(const std::string& folder, const FolderKey& key, const std::string& name) {
  auto& cache = folder_cache();
  auto found = cache.find(key);
  if (found == cache.end()) return;
  FolderListing& listing = found->second;
  struct stat status;
  if (checked_stat(folder.empty() ? std::string(".") : folder, &status) != 0 ||
      !(FolderKey{status.st_dev, status.st_ino} == key)) {
    cache.erase(found);
    return;
  }
  auto place = std::lower_bound(listing.added.begin(), listing.added.end(), name, listing_order);
  if (place == listing.added.end() || *place != name) listing.added.insert(place, name);
  if (listing.added.size() >= kAddedMergeSize) {
    // Merged in place, with a buffer of the short list's size only.
    const std::size_t listed = listing.names.size();
    std::move(listing.added.begin(), listing.added.end(), std::back_inserter(listing.names));
    std::inplace_merge(listing.names.begin(),
                       listing.names.begin() + static_cast<std::ptrdiff_t>(listed),
                       listing.names.end(), listing_order);
    listing.added.clear();
  }
  listing.mtime = status.st_mtim;
  listing.ctime = status.st_ctim;
  // The listing was checked (and read again when racy) just before the creation, so it is
  // as sound as the new time says. Left racy, it would be read again at every use while
  // this process goes on creating files in the folder, each read as racy as the last: a
  // read of the whole folder per file written.
  listing.racy = false;
}

bool is_missing(int error) {
  return error == ENOENT || error == ENOTDIR;
}

// Resolves every component of path (with "/" separators) without regard to case; 0 or an
// errno. Parts that do not exist are kept as given. Each level costs one stat when it
// exists as given; only a folder in which a name is missing is listed. When status is
// given, *found tells whether the path exists exactly as given, its status then in
// *status.
int resolve_path(const std::string& path, std::string* resolved, struct stat* status = nullptr,
                 bool* found = nullptr) {
  struct stat own;
  if (found != nullptr) *found = false;
  if (path.empty()) {
    resolved->clear();
    return 0;
  }
  if (checked_stat(path, status != nullptr ? status : &own) == 0) {
    *resolved = path;
    if (found != nullptr) *found = true;
    return 0;
  }
  if (!is_missing(errno)) return errno;
  std::string folder;
  std::string last;
  split_last(path, &folder, &last);
  std::string result;
  const int error = resolve_path(folder, &result);
  if (error != 0) return error;
  if (last.empty() || last == "." || last == "..") {
    append_component(&result, last);
    *resolved = result;
    return 0;
  }
  FolderKey key;
  int listing_error = 0;
  const FolderListing* listing = folder_listing(result, &key, &listing_error);
  if (listing == nullptr && !is_missing(listing_error)) return listing_error;
  const std::string* variant = listing != nullptr ? find_variant(*listing, last) : nullptr;
  append_component(&result, variant != nullptr ? *variant : last);
  *resolved = result;
  return 0;
}

enum PathState { PATH_EXISTS, PATH_MISSING, PATH_UNKNOWN };

// Resolves path and tells whether it exists (with its status), does not exist, or cannot be
// examined (errno set).
PathState stat_resolved(const char* path, struct stat* status) {
  const std::string given = system_path(path);
  std::string resolved;
  bool found = false;
  const int error = resolve_path(given, &resolved, status, &found);
  if (error != 0) {
    errno = error;
    return is_missing(error) ? PATH_MISSING : PATH_UNKNOWN;
  }
  if (found) return PATH_EXISTS;
  if (resolved == given) return PATH_MISSING;
  if (checked_stat(resolved, status) == 0) return PATH_EXISTS;
  return is_missing(errno) ? PATH_MISSING : PATH_UNKNOWN;
}

// Opens an existing file, found whatever its case; -1 with errno set on failure (EISDIR for
// a folder).
int open_existing(const char* path, int flags) {
  std::string resolved;
  const int error = resolve_path(system_path(path), &resolved);
  if (error != 0) {
    errno = error;
    return -1;
  }
  const int fd = checked_open(resolved, flags);
  if (fd < 0) return -1;
  // A folder is no file: DOS does not open one as a file, and reading it would fail.
  struct stat status;
  const bool examined = !host_fault_point() && ::fstat(fd, &status) == 0;
  if (examined && !S_ISDIR(status.st_mode)) return fd;
  const int failure = examined ? EISDIR : errno;
  ::close(fd);
  errno = failure;
  return -1;
}

// Opens a file for writing, created when missing (flags carry O_CREAT). A file whose name
// matches ignoring case is the one opened; otherwise the file gets the name as given.
int open_created(const char* path, int flags) {
  const std::string given = system_path(path);
  struct stat status;
  if (checked_stat(given, &status) == 0) return checked_open(given, flags);
  if (!is_missing(errno)) return -1;
  std::string folder;
  std::string last;
  split_last(given, &folder, &last);
  std::string resolved_folder;
  int error = resolve_path(folder, &resolved_folder);
  if (error != 0) {
    errno = error;
    return -1;
  }
  FolderKey key;
  const FolderListing* listing = folder_listing(resolved_folder, &key, &error);
  if (listing == nullptr) {
    errno = error;
    return -1;
  }
  std::string target = resolved_folder;
  const std::string* variant = find_variant(*listing, last);
  if (variant != nullptr) {
    append_component(&target, *variant);
    return checked_open(target, flags);
  }
  append_component(&target, last);
  const int fd = checked_open(target, flags);
  if (fd >= 0) {
    const int saved = errno;
    note_created(resolved_folder, key, last);
    errno = saved;
  }
  return fd;
}

// ---- Console ----

constexpr std::size_t kConsoleBufferSize = 64 * 1024;
constexpr int kStandardOutputFd = 1;
constexpr int kStandardErrorFd = 2;
constexpr std::size_t kPrintfChunk = 1024;  // most messages fit; longer ones are allocated

struct Console {
  char buffer[kConsoleBufferSize];
  std::size_t pending = 0;
  bool failed = false;
  int terminal = -1;  // whether fd 1 is a terminal; -1 until asked
  std::string* capture_out = nullptr;
  std::string* capture_err = nullptr;
};

Console& console() {
  static Console instance;
  return instance;
}

// Writes all bytes to a console fd; false when a write fails. A reader that went away
// (a closed pipe) is a failed write like any other, not the end of the process, which
// would cut short a file being written.
bool write_all(int fd, const char* bytes, std::size_t length) {
  static const bool pipes_ignored = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)pipes_ignored;
  while (length > 0) {
    const ssize_t count = ::write(fd, bytes, length);
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += count;
    length -= static_cast<std::size_t>(count);
  }
  return true;
}

void flush_standard_output() {
  Console& state = console();
  if (state.pending == 0) return;
  if (!write_all(kStandardOutputFd, state.buffer, state.pending)) state.failed = true;
  state.pending = 0;
}

bool output_is_terminal() {
  Console& state = console();
  if (state.terminal < 0) state.terminal = ::isatty(kStandardOutputFd) ? 1 : 0;
  return state.terminal == 1;
}

// ---- Streams ----

constexpr std::size_t kStreamBufferSize = 64 * 1024;
constexpr unsigned char kCarriageReturn = '\r';
constexpr unsigned char kLineFeed = '\n';
constexpr unsigned char kEndOfText = 0x1A;  // Ctrl-Z: a text file ends here

}  // namespace

// A stream holds either bytes read ahead (begin..end of the buffer) or bytes waiting to be
// written (pending), never both.
struct HostStream {
  int fd = -1;
  bool readable = false;
  bool writable = false;
  bool text = false;
  bool failed = false;
  int error = 0;            // errno of the first failure
  bool text_ended = false;  // a Ctrl-Z was met in text mode
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t pending = 0;
  long long fd_offset = 0;  // the file position of fd, where the bytes read ahead end
  HostStream* previous = nullptr;  // the chain of open streams, closed at the exit
  HostStream* next = nullptr;
  unsigned char buffer[kStreamBufferSize];
};

struct HostHandle {
  int fd = -1;
};

struct HostSearch {
  std::string folder;              // resolved folder of the pattern
  std::vector<std::string> names;  // matching names in byte order
  std::size_t next = 0;            // the next name to look at
};

namespace {

// Marks the stream failed, keeping the errno of its first failure.
void mark_failed(HostStream* stream) {
  if (!stream->failed) stream->error = errno;
  stream->failed = true;
}

// Writes out the pending bytes; false (stream failed, bytes dropped) when a write fails.
bool write_out(HostStream* stream) {
  std::size_t offset = 0;
  while (offset < stream->pending) {
    const long count = checked_write(stream->fd, stream->buffer + offset, stream->pending - offset);
    if (count <= 0) {
      if (count == 0) errno = ENOSPC;
      mark_failed(stream);
      stream->pending = 0;
      return false;
    }
    offset += static_cast<std::size_t>(count);
    stream->fd_offset += count;
  }
  stream->pending = 0;
  return true;
}

// Gives back the bytes read ahead, so that the file position is the stream's position.
bool drop_read_ahead(HostStream* stream) {
  const off_t back = -static_cast<off_t>(stream->end - stream->begin);
  // The buffer is about to hold bytes to be written: nothing read ahead stays in it.
  stream->begin = stream->end = 0;
  if (back == 0) return true;
  if (checked_lseek(stream->fd, back, SEEK_CUR) < 0) {
    mark_failed(stream);
    return false;
  }
  stream->fd_offset += back;
  return true;
}

// Fills the empty buffer; false at the end of the file or on an error.
bool refill(HostStream* stream) {
  if (stream->pending > 0 && !write_out(stream)) return false;
  const long count = checked_read(stream->fd, stream->buffer, kStreamBufferSize);
  if (count < 0) mark_failed(stream);
  if (count <= 0) return false;
  stream->begin = 0;
  stream->end = static_cast<std::size_t>(count);
  stream->fd_offset += count;
  return true;
}

constexpr int kNoByte = -1;

int peek_raw(HostStream* stream) {
  if (stream->begin == stream->end && !refill(stream)) return kNoByte;
  return stream->buffer[stream->begin];
}

// The next byte of the stream as the caller sees it (text mode applied); kNoByte at the end.
int next_byte(HostStream* stream) {
  if (stream->text_ended) return kNoByte;
  const int byte = peek_raw(stream);
  if (byte == kNoByte) return kNoByte;
  ++stream->begin;
  if (!stream->text) return byte;
  if (byte == kEndOfText) {
    stream->text_ended = true;
    return kNoByte;
  }
  if (byte == kCarriageReturn && peek_raw(stream) == kLineFeed) {
    ++stream->begin;
    return kLineFeed;
  }
  return byte;
}

}  // namespace

// ---- Console ----

void host_console_write(HostConsole target, const char* bytes, std::size_t length) {
  Console& state = console();
  if (target == HOST_STDOUT) {
    if (state.capture_out != nullptr) {
      state.capture_out->append(bytes, length);
      return;
    }
    if (state.pending + length > kConsoleBufferSize) flush_standard_output();
    if (length >= kConsoleBufferSize) {
      if (!write_all(kStandardOutputFd, bytes, length)) state.failed = true;
    } else {
      std::memcpy(state.buffer + state.pending, bytes, length);
      state.pending += length;
    }
    if (output_is_terminal()) flush_standard_output();
    return;
  }
  if (state.capture_err != nullptr) {
    state.capture_err->append(bytes, length);
    return;
  }
  flush_standard_output();
  write_all(kStandardErrorFd, bytes, length);
}

void host_console_printf(HostConsole target, const char* format, ...) {
  char chunk[kPrintfChunk];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(chunk, sizeof chunk, format, arguments);
  va_end(arguments);
  if (length < 0) return;
  if (static_cast<std::size_t>(length) < sizeof chunk) {
    host_console_write(target, chunk, static_cast<std::size_t>(length));
    return;
  }
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  va_start(arguments, format);
  std::vsnprintf(&text[0], text.size(), format, arguments);
  va_end(arguments);
  host_console_write(target, text.data(), static_cast<std::size_t>(length));
}

bool host_console_flush() {
  flush_standard_output();
  return !console().failed;
}

void host_console_capture(std::string* standard_output, std::string* standard_error) {
  flush_standard_output();
  console().capture_out = standard_output;
  console().capture_err = standard_error;
}

// ---- Streams ----

namespace {

HostStream* open_streams = nullptr;  // the most recently opened first

// Writes out what the stream holds, closes and frees it; 0, or the errno of the failing
// write-out or close.
int finish_stream(HostStream* stream) {
  int error = 0;
  if (stream->pending > 0 && !write_out(stream)) error = errno;
  if (stream->failed && error == 0) error = stream->error != 0 ? stream->error : EIO;
  const int close_error = checked_close(stream->fd);
  if (error == 0) error = close_error;
  if (stream->previous != nullptr) stream->previous->next = stream->next;
  if (stream->next != nullptr) stream->next->previous = stream->previous;
  if (open_streams == stream) open_streams = stream->next;
  delete stream;
  return error;
}

}  // namespace

void HostStreamCloser::operator()(HostStream* stream) const {
  if (stream != nullptr) finish_stream(stream);
}

// Streams still open are written out and closed, as a DOS program's streams are at its
// exit.
void host_exit(int status) {
  while (open_streams != nullptr) finish_stream(open_streams);
  flush_standard_output();
  std::exit(status);
}

HostStreamPtr host_stream_open(const char* path, const char* mode) {
  const std::string how(mode);
  int fd;
  bool readable = true;
  bool writable = false;
  bool text = false;
  if (how == "rb" || how == "rt") {
    fd = open_existing(path, O_RDONLY);
    text = how == "rt";
  } else if (how == "r+b") {
    fd = open_existing(path, O_RDWR);
    writable = true;
  } else if (how == "wb") {
    fd = open_created(path, O_WRONLY | O_CREAT | O_TRUNC);
    readable = false;
    writable = true;
  } else if (how == "w+b") {
    fd = open_created(path, O_RDWR | O_CREAT | O_TRUNC);
    writable = true;
  } else {
    errno = EINVAL;
    return nullptr;
  }
  if (fd < 0) return nullptr;
  // The stream with its buffer is a heap block like any other, so it passes the seam too.
  HostStream* block = host_fault_point() ? nullptr : new (std::nothrow) HostStream;
  if (block == nullptr) {
    ::close(fd);
    errno = ENOMEM;
    return nullptr;
  }
  HostStreamPtr stream(block);
  stream->fd = fd;
  stream->readable = readable;
  stream->writable = writable;
  stream->text = text;
  stream->next = open_streams;
  if (open_streams != nullptr) open_streams->previous = stream.get();
  open_streams = stream.get();
  return stream;
}

std::size_t host_stream_read(HostStream* stream, void* buffer, std::size_t length) {
  if (!stream->readable) {
    errno = EBADF;
    mark_failed(stream);
    return 0;
  }
  unsigned char* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  if (stream->text) {
    while (done < length) {
      const int byte = next_byte(stream);
      if (byte == kNoByte) break;
      out[done++] = static_cast<unsigned char>(byte);
    }
    return done;
  }
  while (done < length) {
    if (stream->begin == stream->end && !refill(stream)) break;
    const std::size_t part = std::min(length - done, stream->end - stream->begin);
    std::memcpy(out + done, stream->buffer + stream->begin, part);
    stream->begin += part;
    done += part;
  }
  return done;
}

std::size_t host_stream_write(HostStream* stream, const void* buffer, std::size_t length) {
  if (!stream->writable) {
    errno = EBADF;
    mark_failed(stream);
    return 0;
  }
  if (stream->failed || !drop_read_ahead(stream)) return 0;
  const unsigned char* in = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    if (stream->pending == kStreamBufferSize && !write_out(stream)) break;
    const std::size_t part = std::min(length - done, kStreamBufferSize - stream->pending);
    std::memcpy(stream->buffer + stream->pending, in + done, part);
    stream->pending += part;
    done += part;
  }
  return done;
}

bool host_stream_flush(HostStream* stream) {
  if (stream->pending > 0) write_out(stream);
  return !stream->failed;
}

bool host_stream_seek(HostStream* stream, long offset) {
  if (stream->pending > 0 && !write_out(stream)) return false;
  // A position among the bytes read ahead needs no call to the system: a conversion reads a
  // header or a head and then seeks to where that read ended. Not in text mode, whose bytes
  // do not stand one for one in the buffer.
  const long long buffer_start = stream->fd_offset - static_cast<long long>(stream->end);
  if (!stream->text && stream->end > 0 && offset >= buffer_start && offset <= stream->fd_offset) {
    stream->begin = static_cast<std::size_t>(offset - buffer_start);
    return true;
  }
  stream->begin = stream->end = 0;
  stream->text_ended = false;
  if (checked_lseek(stream->fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    mark_failed(stream);
    return false;
  }
  stream->fd_offset = offset;
  return true;
}

bool host_stream_gets(HostStream* stream, char* line, int limit) {
  if (limit <= 0) return false;
  if (!stream->readable) {
    errno = EBADF;
    mark_failed(stream);
    line[0] = '\0';
    return false;
  }
  int count = 0;
  while (count < limit - 1) {
    const int byte = next_byte(stream);
    if (byte == kNoByte) break;
    line[count++] = static_cast<char>(byte);
    if (byte == kLineFeed) break;
  }
  line[count] = '\0';
  return count > 0;
}

bool host_stream_failed(const HostStream* stream) {
  return stream->failed;
}

bool host_stream_close(HostStreamPtr& stream) {
  HostStream* released = stream.release();
  if (released == nullptr) return false;
  const int error = finish_stream(released);
  if (error == 0) return true;
  errno = error;
  return false;
}

// ---- Low-level handles ----

void HostHandleCloser::operator()(HostHandle* handle) const {
  if (handle == nullptr) return;
  checked_close(handle->fd);
  delete handle;
}

namespace {

// A handle for fd; null (fd closed, errno ENOMEM) when there is no memory for it.
HostHandlePtr wrap_handle(int fd) {
  if (fd < 0) return nullptr;
  HostHandlePtr handle(new (std::nothrow) HostHandle);
  if (!handle) {
    ::close(fd);
    errno = ENOMEM;
    return nullptr;
  }
  handle->fd = fd;
  return handle;
}

}  // namespace

HostHandlePtr host_handle_open_read(const char* path) {
  const int fd = open_existing(path, O_RDONLY);
  return wrap_handle(fd);
}

HostHandlePtr host_handle_create(const char* path, HostCreate how) {
  const int exclusive = how == HOST_CREATE_EXCLUSIVE ? O_EXCL : O_TRUNC;
  const int fd = open_created(path, O_WRONLY | O_CREAT | exclusive);
  return wrap_handle(fd);
}

long host_handle_read(HostHandle* handle, void* buffer, std::size_t length) {
  return checked_read(handle->fd, buffer, length);
}

long host_handle_write(HostHandle* handle, const void* buffer, std::size_t length) {
  return checked_write(handle->fd, buffer, length);
}

long long host_handle_length(HostHandle* handle) {
  struct stat status;
  if (host_fault_point()) return -1;
  if (::fstat(handle->fd, &status) != 0) return -1;
  return static_cast<long long>(status.st_size);
}

bool host_handle_at_end(HostHandle* handle) {
  const off_t position = checked_lseek(handle->fd, 0, SEEK_CUR);
  if (position < 0) return true;
  const long long length = host_handle_length(handle);
  return length < 0 || position >= length;
}

int host_handle_close(HostHandlePtr& handle) {
  HostHandle* released = handle.release();
  if (released == nullptr) return EBADF;
  const int error = checked_close(released->fd);
  delete released;
  return error;
}

// ---- Heap ----

void* host_allocate(std::size_t size) {
  if (host_fault_point()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void host_release(void* block) {
  std::free(block);
}

std::size_t host_largest_free_block(std::size_t limit) {
  constexpr std::size_t kSmallestTrial = 1024;  // below this the search gives up
  std::size_t size = limit;
  while (size > 0) {
    void* trial = host_allocate(size);
    if (trial != nullptr) {
      host_release(trial);
      return size;
    }
    size /= 2;
    if (size < kSmallestTrial) break;
  }
  return 0;
}

// ---- Paths ----

namespace {

// Splits a path into its components, empty ones dropped.
std::vector<std::string> components_of(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The absolute form of path as a string; 0 or an errno.
int absolute_form(const char* path, std::string* absolute) {
  std::string resolved;
  int error = resolve_path(system_path(path), &resolved);
  if (error != 0) return error;
  if (resolved.empty() || resolved[0] != '/') {
    char current[PATH_MAX];
    if (host_fault_point()) return errno;
    if (::getcwd(current, sizeof current) == nullptr) return errno;
    std::string joined(current);
    append_component(&joined, resolved);
    resolved = joined;
  }
  const std::vector<std::string> parts = components_of(resolved);
  // The longest prefix that exists is resolved by the system (links, "." and ".."); the
  // rest is appended and normalised by its text.
  std::size_t existing = parts.size();
  std::string base;
  while (true) {
    std::string prefix = "/";
    for (std::size_t i = 0; i < existing; ++i) append_component(&prefix, parts[i]);
    char real[PATH_MAX];
    if (host_fault_point()) return errno;
    if (::realpath(prefix.c_str(), real) != nullptr) {
      base = real;
      break;
    }
    if (!is_missing(errno) || existing == 0) return errno;
    --existing;
  }
  std::vector<std::string> result = components_of(base);
  for (std::size_t i = existing; i < parts.size(); ++i) {
    if (parts[i] == ".") continue;
    if (parts[i] == "..") {
      if (!result.empty()) result.pop_back();
      continue;
    }
    result.push_back(parts[i]);
  }
  absolute->assign("/");
  for (const std::string& part : result) append_component(absolute, part);
  return 0;
}

}  // namespace

int host_absolute_path(const char* path, char* absolute) {
  std::string result;
  const int error = absolute_form(path, &result);
  if (error != 0) return error;
  if (result.size() >= kHostPathSize) return ENAMETOOLONG;
  std::memcpy(absolute, result.c_str(), result.size() + 1);
  return 0;
}

namespace {

// Whether every component of path is a name: no ".", ".." or empty component (a doubled or
// trailing separator), whose text would be read otherwise than the disk reads it. A leading
// separator is the root.
bool plain_path(const char* path) {
  const std::string given = system_path(path);
  std::size_t start = !given.empty() && given[0] == '/' ? 1 : 0;
  while (true) {
    const std::size_t end = std::min(given.find('/', start), given.size());
    const std::string component = given.substr(start, end - start);
    if (component.empty() || component == "." || component == "..") return false;
    if (end == given.size()) return true;
    start = end + 1;
  }
}

}  // namespace

HostSameFile host_compare_files(const char* path_a, const char* path_b) {
  struct stat status_a;
  struct stat status_b;
  const PathState state_a = stat_resolved(path_a, &status_a);
  if (state_a == PATH_UNKNOWN) return HOST_FILES_UNKNOWN;
  const PathState state_b = stat_resolved(path_b, &status_b);
  if (state_b == PATH_UNKNOWN) return HOST_FILES_UNKNOWN;
  if (state_a == PATH_EXISTS && state_b == PATH_EXISTS) {
    const bool same = status_a.st_dev == status_b.st_dev && status_a.st_ino == status_b.st_ino;
    return same ? HOST_FILES_SAME : HOST_FILES_DIFFER;
  }
  // A path that exists in no case of its letters is no file that exists, unless its text
  // leads elsewhere than the disk would: only then do the absolute forms tell. This spares
  // the batch two absolute forms (a walk of every folder above) for each new output.
  if (state_a != state_b && plain_path(state_a == PATH_MISSING ? path_a : path_b)) {
    return HOST_FILES_DIFFER;
  }
  std::string absolute_a;
  std::string absolute_b;
  int error = absolute_form(path_a, &absolute_a);
  if (error == 0) error = absolute_form(path_b, &absolute_b);
  if (error != 0) {
    errno = error;
    return HOST_FILES_UNKNOWN;
  }
  return absolute_a == absolute_b ? HOST_FILES_SAME : HOST_FILES_DIFFER;
}

bool host_same_file(const char* path_a, const char* path_b) {
  return host_compare_files(path_a, path_b) != HOST_FILES_DIFFER;
}

// ---- Directory search ----

void HostSearchCloser::operator()(HostSearch* search) const {
  delete search;
}

namespace {

// Ends a search: error is 0 at the end of the matches, else the errno that cut it short.
bool end_search(HostFindData* data, int error) {
  data->state.reset();
  data->error = error;
  return false;
}

// Moves to the next match that is a regular file and fills data; false when none is left.
bool advance_search(HostFindData* data) {
  HostSearch* search = data->state.get();
  while (search != nullptr && search->next < search->names.size()) {
    const std::string& name = search->names[search->next++];
    std::string path = search->folder.empty() ? std::string(".") : search->folder;
    append_component(&path, name);
    struct stat status;
    if (checked_stat(path, &status) != 0) {
      // A name gone since the folder was read is no match; one that cannot be examined
      // might be a song, so the search ends with its error rather than pass it over.
      if (is_missing(errno)) continue;
      return end_search(data, errno);
    }
    if (!S_ISREG(status.st_mode)) continue;
    std::memcpy(data->name, name.c_str(), name.size() + 1);
    data->size = static_cast<std::int64_t>(status.st_size);
    return true;
  }
  return end_search(data, 0);
}

}  // namespace

bool host_find_first(const char* pattern, HostFindData* data) {
  data->state.reset();
  std::string folder;
  std::string last;
  split_last(system_path(pattern), &folder, &last);
  std::string resolved;
  int error = resolve_path(folder, &resolved);
  // A folder that does not exist holds no match; one that cannot be read is a failure.
  if (error != 0) return end_search(data, is_missing(error) ? 0 : error);
  FolderKey key;
  const FolderListing* listing = folder_listing(resolved, &key, &error);
  if (listing == nullptr) return end_search(data, is_missing(error) ? 0 : error);
  data->state.reset(new (std::nothrow) HostSearch);
  HostSearch* search = data->state.get();
  if (search == nullptr) return end_search(data, ENOMEM);
  search->folder = resolved;
  for (const NameList* names : {&listing->names, &listing->added}) {
    for (const std::string& name : *names) {
      if (name.empty() || name[0] == '.' || name.size() >= kHostPathSize) continue;
      if (host_wildcard_match(last.c_str(), name.c_str())) search->names.push_back(name);
    }
  }
  std::sort(search->names.begin(), search->names.end());
  search->names.erase(std::unique(search->names.begin(), search->names.end()), search->names.end());
  return advance_search(data);
}

bool host_find_next(HostFindData* data) {
  return advance_search(data);
}
