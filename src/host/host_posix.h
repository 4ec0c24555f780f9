// What the host-posix-*.cc files share: the mapping of DOS paths onto the disk and the cache
// of folder listings behind it (host-posix-paths.cc). For those files only.
//
// The program names files as DOS does: any case, "\" as a separator. Every path handed in
// has its "\" turned into "/" and each of its components resolved without regard to ASCII
// case: the name as given when it exists, else the first name of its folder in byte order
// that equals it ignoring case. Folder listings needed for this are cached per folder and
// checked against the folder's identity and times before each use.
#ifndef KAVO_HOST_HOST_POSIX_H_
#define KAVO_HOST_HOST_POSIX_H_

#include <sys/stat.h>
#include <time.h>

#include <deque>
#include <string>

// ---- Path text ----

// The path with every "\" turned into "/".
std::string posix_path(const char* path);
// Appends a component to a path under construction ("" is the current folder).
void posix_append_component(std::string* path, const std::string& component);
// Splits a path at its last "/": the folder ("" for the current one, "/" for the root) and
// the last component.
void posix_split_last(const std::string& path, std::string* folder, std::string* last);
// Whether an errno says that a path does not exist.
bool posix_is_missing(int error);

// ---- Through the fault seam ----

// stat(2) behind the fault seam: 0, or -1 with errno set.
int posix_stat(const std::string& path, struct stat* status);

// fstatat(2) behind the fault seam: name in the folder of the handle at (AT_FDCWD for the
// current folder, or a whole path), or with an empty name the handle's own file (fstat);
// 0, or -1 with errno set.
int posix_stat_at(int at, const std::string& name, struct stat* status);

// ---- Folders held for a batch ----

// The handle of the folder that folder (with "/" separators, as given or as resolved, "" for
// the current one) names when it is held for the batch (host_begin_batch); -1 when not.
int posix_held_folder(const std::string& folder);

// ---- Folder listings ----

// Names in blocks rather than in one array: a list that grows never needs a second copy of
// itself beside it, which for a folder of tens of thousands of names would double the
// memory of the batch that fills it.
using PosixNameList = std::deque<std::string>;

// The names of one folder, sorted by their case-folded form and then by bytes, so that the
// case variants of a name stand together, the byte-wise first of them in front. Names that
// this process creates go to a small second list first, so that a batch that makes many
// files does not shift the long list on every creation; the two are merged now and then.
struct PosixFolderListing {
  struct timespec mtime;  // the folder's times when the listing was last known to be right;
  struct timespec ctime;  // the second tells a new folder that reuses an inode and a time
  bool racy;              // read too soon after a change to be trusted by its time alone
  PosixNameList names;
  PosixNameList added;
};

// The identity of a folder, the key of its cached listing.
struct PosixFolderKey {
  dev_t device;
  ino_t inode;
  bool operator==(const PosixFolderKey& other) const {
    return device == other.device && inode == other.inode;
  }
};

// The listing of a folder ("" is the current one), read again when the folder changed;
// null with *error set when it cannot be had. *key receives the folder's identity.
PosixFolderListing* posix_folder_listing(const std::string& folder, PosixFolderKey* key,
                                         int* error);
// The name of the listing that equals name ignoring case: name itself when present, else
// the byte-wise first variant; null when there is none.
const std::string* posix_find_variant(const PosixFolderListing& listing, const std::string& name);
// Records a name that this process has just created in a folder, so that the listing
// stays valid without a new read: the folder's new time is taken as the listing's. An empty
// name records a change that added no name (a file renamed onto an existing one).
void posix_note_created(const std::string& folder, const PosixFolderKey& key,
                        const std::string& name);

// ---- Signals ----

// Sets the handler that removes the new files of staged outputs when a signal ends the run
// from outside (SIGINT, SIGTERM, SIGHUP), unless the signal is ignored.
void posix_catch_ending_signals();

// ---- Resolution ----

// Resolves every component of path (with "/" separators) without regard to case; 0 or an
// errno. Parts that do not exist are kept as given. Each level costs one stat when it
// exists as given; only a folder in which a name is missing is listed.
int posix_resolve_path(const std::string& path, std::string* resolved);

#endif  // KAVO_HOST_HOST_POSIX_H_
