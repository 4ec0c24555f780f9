// The directory search on Windows. The folder is listed whole and the program matches the
// long names itself: the system's own patterns would also match the 8.3 short names
// ("*.RCP" finds "song.rcpx" through "SONG~1.RCP"). Hidden and system files, folders and
// names beginning with "." are never found. A name without wildcards that names no long
// name is looked up as it stands, so that a short name typed by the user finds its file.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_system.h"
#include "host/host_windows.h"
#include "util/path.h"

namespace {

constexpr DWORD kNeverFound = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;

// The match that an entry of a listing makes, when it is a file that can be found.
bool take_entry(const WIN32_FIND_DATAW& entry, HostMatch* match) {
  if ((entry.dwFileAttributes & kNeverFound) != 0) return false;
  match->name = windows_narrow(entry.cFileName, std::wcslen(entry.cFileName));
  if (match->name.empty() || match->name[0] == '.' || match->name.size() >= kHostPathSize) {
    return false;
  }
  match->size = (static_cast<std::int64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
  return true;
}

struct FindCloser {
  void operator()(void* handle) const { ::FindClose(handle); }
};

// Lists what the system finds for a search path; 0, or the errno that cut the listing
// short (missing folders give ENOENT). Each entry goes to visit.
template <typename Visit>
int list(const char* search_path, Visit visit) {
  std::wstring system_path;
  if (!windows_system_path(search_path, &system_path)) return errno;
  if (host_fault_point()) return errno;
  WIN32_FIND_DATAW entry;
  HANDLE handle = ::FindFirstFileExW(system_path.c_str(), FindExInfoBasic, &entry,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return windows_is_missing(error) ? ENOENT : windows_errno(error);
  }
  std::unique_ptr<void, FindCloser> closer(handle);
  while (true) {
    visit(entry);
    if (host_fault_point()) return errno;
    if (::FindNextFileW(handle, &entry) == 0) {
      const DWORD error = ::GetLastError();
      return error == ERROR_NO_MORE_FILES ? 0 : windows_errno(error);
    }
  }
}

bool advance_search(HostFindData* data) {
  HostSearch* search = data->state.get();
  if (search == nullptr || search->next >= search->matches.size()) return host_end_search(data, 0);
  const HostMatch& match = search->matches[search->next++];
  std::memcpy(data->name, match.name.c_str(), match.name.size() + 1);
  data->size = match.size;
  return true;
}

bool has_wildcard(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

}  // namespace

bool host_find_first(const char* pattern, HostFindData* data) {
  data->state.reset();
  data->folder_missing = false;
  std::size_t split = std::strlen(pattern);
  while (split > 0 && !is_path_separator(pattern[split - 1])) --split;
  const std::string folder(pattern, split);
  const std::string last(pattern + split);
  data->state.reset(new (std::nothrow) HostSearch);
  HostSearch* search = data->state.get();
  if (search == nullptr) return host_end_search(data, ENOMEM);
  const std::string everything = folder + "*";
  int error = list(everything.c_str(), [&](const WIN32_FIND_DATAW& entry) {
    HostMatch match;
    if (take_entry(entry, &match) && host_wildcard_match(last.c_str(), match.name.c_str())) {
      search->matches.push_back(std::move(match));
    }
  });
  // A folder that does not exist holds no match; one that cannot be read is a failure.
  data->folder_missing = error == ENOENT;
  if (error != 0) return host_end_search(data, data->folder_missing ? 0 : error);
  if (search->matches.empty() && !last.empty() && !has_wildcard(last) &&
      !windows_reserved_name(last.c_str())) {
    // Only a short name can name a file that no long name matched.
    error = list(pattern, [&](const WIN32_FIND_DATAW& entry) {
      HostMatch match;
      if (search->matches.empty() && take_entry(entry, &match)) {
        search->matches.push_back(std::move(match));
      }
    });
    if (error != 0 && error != ENOENT) return host_end_search(data, error);
  }
  std::sort(search->matches.begin(), search->matches.end(),
            [](const HostMatch& a, const HostMatch& b) { return a.name < b.name; });
  return advance_search(data);
}

bool host_find_next(HostFindData* data) {
  return advance_search(data);
}

HostPathKind host_path_kind(const char* path) {
  // A device is no file, whatever the system says of its name.
  if (windows_reserved_name(path)) return HOST_PATH_NOTHING;
  std::wstring system_path;
  if (!windows_system_path(path, &system_path)) return HOST_PATH_NOTHING;
  if (host_fault_point()) return HOST_PATH_NOTHING;
  const DWORD attributes = ::GetFileAttributesW(system_path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return HOST_PATH_NOTHING;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? HOST_PATH_FOLDER : HOST_PATH_FILE;
}
