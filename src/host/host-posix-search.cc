// The directory search on POSIX systems: the pattern's folder found whatever its case, its
// cached listing matched against the pattern, and each match examined as it is reached.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_posix.h"
#include "host/host_system.h"

namespace {

bool start_search(const char* pattern, HostFindData* data);
bool list_matches(const std::string& resolved, const PosixFolderListing& listing,
                  const std::string& last, HostFindData* data);

// Moves to the next match that is a regular file and fills data; false when none is left.
bool advance_search(HostFindData* data) {
  HostSearch* search = data->state.get();
  while (search != nullptr && search->next < search->matches.size()) {
    const std::string& name = search->matches[search->next++].name;
    // In a held folder, the name relative to its handle.
    const int held = posix_held_folder(search->folder);
    std::string path = search->folder.empty() ? std::string(".") : search->folder;
    posix_append_component(&path, name);
    struct stat status;
    if ((held >= 0 ? posix_stat_at(held, name, &status) : posix_stat(path, &status)) != 0) {
      // A name gone since the folder was read is no match; one that cannot be examined
      // might be a song, so the search ends with its error rather than pass it over.
      if (posix_is_missing(errno)) continue;
      return host_end_search(data, errno);
    }
    if (!S_ISREG(status.st_mode)) continue;
    std::memcpy(data->name, name.c_str(), name.size() + 1);
    data->size = static_cast<std::int64_t>(status.st_size);
    return true;
  }
  return host_end_search(data, 0);
}

}  // namespace

bool host_find_first(const char* pattern, HostFindData* data) {
  // A search that runs out of memory (a folder of very many names) is cut short like one
  // that cannot read its folder: what was found before still counts.
  try {
    return start_search(pattern, data);
  } catch (const std::bad_alloc&) {
    return host_end_search(data, ENOMEM);
  }
}

HostPathKind host_path_kind(const char* path) {
  struct stat status;
  if (posix_stat(path, &status) != 0) return HOST_PATH_NOTHING;
  return S_ISDIR(status.st_mode) ? HOST_PATH_FOLDER : HOST_PATH_FILE;
}

bool host_find_next(HostFindData* data) {
  try {
    return advance_search(data);
  } catch (const std::bad_alloc&) {
    return host_end_search(data, ENOMEM);
  }
}

namespace {

bool start_search(const char* pattern, HostFindData* data) {
  data->state.reset();
  std::string folder;
  std::string last;
  posix_split_last(posix_path(pattern), &folder, &last);
  std::string resolved;
  // A held folder was resolved when it was taken.
  int error = posix_held_folder(folder) >= 0 ? 0 : posix_resolve_path(folder, &resolved);
  if (posix_held_folder(folder) >= 0) resolved = folder;
  // A folder that does not exist holds no match; one that cannot be read is a failure.
  data->folder_missing = false;
  if (error == 0) {
    PosixFolderKey key;
    const PosixFolderListing* listing = posix_folder_listing(resolved, &key, &error);
    if (listing != nullptr) return list_matches(resolved, *listing, last, data);
  }
  data->folder_missing = posix_is_missing(error);
  return host_end_search(data, data->folder_missing ? 0 : error);
}

// Starts a search over the listing of its folder.
bool list_matches(const std::string& resolved, const PosixFolderListing& listing,
                  const std::string& last, HostFindData* data) {
  data->state.reset(new (std::nothrow) HostSearch);
  HostSearch* search = data->state.get();
  if (search == nullptr) return host_end_search(data, ENOMEM);
  search->folder = resolved;
  for (const PosixNameList* names : {&listing.names, &listing.added}) {
    for (const std::string& name : *names) {
      if (name.empty() || name[0] == '.' || name.size() >= kHostPathSize) continue;
      if (host_wildcard_match(last.c_str(), name.c_str())) search->matches.push_back({name, 0});
    }
  }
  std::vector<HostMatch>& matches = search->matches;
  std::sort(matches.begin(), matches.end(),
            [](const HostMatch& a, const HostMatch& b) { return a.name < b.name; });
  matches.erase(
      std::unique(matches.begin(), matches.end(),
                  [](const HostMatch& a, const HostMatch& b) { return a.name == b.name; }),
      matches.end());
  return advance_search(data);
}

}  // namespace
