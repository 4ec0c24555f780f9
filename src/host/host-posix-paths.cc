// DOS paths on POSIX systems: "\" turned into "/", every component found without regard to
// ASCII case, and the cache of folder listings that this needs (see host_posix.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/host_posix.h"
#include "host/host_system.h"
#include "util/ascii.h"

namespace {

// Time window within which a folder changed just before it was read: a change in the same
// clock tick would leave its modification time as it was, so such a listing is read again
// on its next use (file times advance in ticks of the coarse clock, a few ms).
constexpr long long kRacyWindowNs = 20 * 1000 * 1000;
constexpr long long kNsPerSecond = 1000 * 1000 * 1000;

// Size of the list of created names at which it is merged into the main list.
constexpr std::size_t kAddedMergeSize = 1024;

long long nanoseconds(const struct timespec& time) {
  return static_cast<long long>(time.tv_sec) * kNsPerSecond + time.tv_nsec;
}

// Compares two names as DOS does, ignoring ASCII case: <0, 0 or >0. Names hold no zero
// byte, so the shorter of two that agree comes first.
int compare_folded(const std::string& a, const std::string& b) {
  return ascii_compare_folded(a.c_str(), b.c_str());
}

struct FolderKeyHash {
  std::size_t operator()(const PosixFolderKey& key) const {
    return std::hash<unsigned long long>()(static_cast<unsigned long long>(key.inode) * 31u +
                                           static_cast<unsigned long long>(key.device));
  }
};

std::unordered_map<PosixFolderKey, PosixFolderListing, FolderKeyHash>& folder_cache() {
  static std::unordered_map<PosixFolderKey, PosixFolderListing, FolderKeyHash> cache;
  return cache;
}

bool listing_order(const std::string& a, const std::string& b) {
  const int folded = compare_folded(a, b);
  return folded != 0 ? folded < 0 : a < b;
}

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A folder held for the batch: the texts that name it and its handle.
struct HeldFolder {
  std::string given;
  std::string resolved;
  int handle;
};

std::vector<HeldFolder>& held_folders() {
  static std::vector<HeldFolder> held;
  return held;
}

// Opens a folder for reading through its handle; -1 on failure with errno set.
int open_folder(int at, const std::string& path) {
  if (host_fault_point()) return -1;
  int fd;
  do {
    fd = ::openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The text of a folder as the paths split by posix_split_last name it: no separator at its
// end, except the root.
std::string folder_text(const std::string& folder) {
  std::string text = folder;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Reads the names of a folder, through its handle when held (else -1); 0 or the errno of
// the failing call.
int read_folder(const std::string& folder, int held, PosixNameList* names) {
  // A handle of its own: reading moves the position of the one it is opened on.
  const int fd = open_folder(held >= 0 ? held : AT_FDCWD, held >= 0 ? std::string(".") : folder);
  if (fd < 0) return errno;
  DIR* directory = ::fdopendir(fd);
  if (directory == nullptr) {
    const int error = errno;
    ::close(fd);
    return error;
  }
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

// The first name of a sorted list that equals name ignoring case, or name itself when it
// is there; null when there is none.
const std::string* find_in(const PosixNameList& names, const std::string& name) {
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

}  // namespace

// ---- Path text ----

std::string posix_path(const char* path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

void posix_append_component(std::string* path, const std::string& component) {
  if (!path->empty() && path->back() != '/') path->push_back('/');
  *path += component;
}

void posix_split_last(const std::string& path, std::string* folder, std::string* last) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder->clear();
    *last = path;
    return;
  }
  *folder = slash == 0 ? std::string("/") : path.substr(0, slash);
  *last = path.substr(slash + 1);
}

bool posix_is_missing(int error) {
  return error == ENOENT || error == ENOTDIR;
}

int posix_stat(const std::string& path, struct stat* status) {
  if (host_fault_point()) return -1;
  return ::stat(path.c_str(), status);
}

int posix_stat_at(int at, const std::string& name, struct stat* status) {
  if (host_fault_point()) return -1;
  if (name.empty()) return ::fstat(at, status);
  return ::fstatat(at, name.c_str(), status, 0);
}

// ---- Folders held for a batch ----

int posix_held_folder(const std::string& folder) {
  if (held_folders().empty()) return -1;
  const std::string text = folder_text(folder);
  for (const HeldFolder& held : held_folders()) {
    if (held.given == text || held.resolved == text) return held.handle;
  }
  return -1;
}

void host_begin_batch(const char* folder) {
  host_end_batch();
  // The current folder first: a batch whose folder cannot be held still holds it.
  for (const std::string& given : {std::string(), folder_text(posix_path(folder))}) {
    if (posix_held_folder(given) >= 0) continue;
    std::string resolved;
    if (posix_resolve_path(given, &resolved) != 0) continue;
    const int handle = open_folder(AT_FDCWD, resolved.empty() ? std::string(".") : resolved);
    if (handle >= 0) held_folders().push_back(HeldFolder{given, resolved, handle});
  }
}

void host_end_batch() {
  // Only read: a failing close loses nothing.
  for (const HeldFolder& held : held_folders()) ::close(held.handle);
  held_folders().clear();
}

// ---- Folder listings ----

PosixFolderListing* posix_folder_listing(const std::string& folder, PosixFolderKey* key,
                                         int* error) {
  const std::string path = folder.empty() ? std::string(".") : folder;
  // A held folder is checked through its handle: one call, and no walk of its path.
  const int held = posix_held_folder(folder);
  struct stat status;
  if ((held >= 0 ? posix_stat_at(held, "", &status) : posix_stat(path, &status)) != 0) {
    *error = errno;
    return nullptr;
  }
  if (!S_ISDIR(status.st_mode)) {
    *error = ENOTDIR;
    return nullptr;
  }
  *key = PosixFolderKey{status.st_dev, status.st_ino};
  auto& cache = folder_cache();
  auto found = cache.find(*key);
  if (found != cache.end() && !found->second.racy &&
      same_time(found->second.mtime, status.st_mtim) &&
      same_time(found->second.ctime, status.st_ctim)) {
    return &found->second;
  }
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  PosixFolderListing listing;
  listing.mtime = status.st_mtim;
  listing.ctime = status.st_ctim;
  // A time far ahead of the clock (a skewed file server) says nothing about the read.
  const long long age = nanoseconds(now) - nanoseconds(status.st_mtim);
  listing.racy = age < kRacyWindowNs && age > -kRacyWindowNs;
  const int read_error = read_folder(path, held, &listing.names);
  if (read_error != 0) {
    if (found != cache.end()) cache.erase(found);
    *error = read_error;
    return nullptr;
  }
  PosixFolderListing& stored = cache[*key];
  stored = std::move(listing);
  return &stored;
}

const std::string* posix_find_variant(const PosixFolderListing& listing, const std::string& name) {
  const std::string* listed = find_in(listing.names, name);
  const std::string* added = find_in(listing.added, name);
  if (listed == nullptr || added == nullptr) return listed != nullptr ? listed : added;
  if (*listed == name) return listed;
  if (*added == name) return added;
  return *listed < *added ? listed : added;
}

void posix_note_created(const std::string& folder, const PosixFolderKey& key,
                        const std::string& name) {
  auto& cache = folder_cache();
  auto found = cache.find(key);
  if (found == cache.end()) return;
  PosixFolderListing& listing = found->second;
  struct stat status;
  const int held = posix_held_folder(folder);
  const int examined = held >= 0 ? posix_stat_at(held, "", &status)
                                 : posix_stat(folder.empty() ? std::string(".") : folder, &status);
  if (examined != 0 || !(PosixFolderKey{status.st_dev, status.st_ino} == key)) {
    cache.erase(found);
    return;
  }
  auto place = std::lower_bound(listing.added.begin(), listing.added.end(), name, listing_order);
  if (!name.empty() && (place == listing.added.end() || *place != name)) {
    listing.added.insert(place, name);
  }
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

// ---- Resolution ----

int posix_resolve_path(const std::string& path, std::string* resolved) {
  struct stat status;
  if (path.empty()) {
    resolved->clear();
    return 0;
  }
  if (posix_stat(path, &status) == 0) {
    *resolved = path;
    return 0;
  }
  if (!posix_is_missing(errno)) return errno;
  std::string folder;
  std::string last;
  posix_split_last(path, &folder, &last);
  std::string result;
  const int error = posix_resolve_path(folder, &result);
  if (error != 0) return error;
  if (last.empty() || last == "." || last == "..") {
    posix_append_component(&result, last);
    *resolved = result;
    return 0;
  }
  PosixFolderKey key;
  int listing_error = 0;
  const PosixFolderListing* listing = posix_folder_listing(result, &key, &listing_error);
  if (listing == nullptr && !posix_is_missing(listing_error)) return listing_error;
  const std::string* variant = listing != nullptr ? posix_find_variant(*listing, last) : nullptr;
  posix_append_component(&result, variant != nullptr ? *variant : last);
  *resolved = result;
  return 0;
}
