// Absolute paths and whether two paths name the same file, on POSIX systems.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_posix.h"
#include "host/host_system.h"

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
  int error = posix_resolve_path(posix_path(path), &resolved);
  if (error != 0) return error;
  if (resolved.empty() || resolved[0] != '/') {
    char current[PATH_MAX];
    if (host_fault_point()) return errno;
    if (::getcwd(current, sizeof current) == nullptr) return errno;
    std::string joined(current);
    posix_append_component(&joined, resolved);
    resolved = joined;
  }
  const std::vector<std::string> parts = components_of(resolved);
  // The longest prefix that exists is resolved by the system (links, "." and ".."); the
  // rest is appended and normalised by its text.
  std::size_t existing = parts.size();
  std::string base;
  while (true) {
    std::string prefix = "/";
    for (std::size_t i = 0; i < existing; ++i) posix_append_component(&prefix, parts[i]);
    char real[PATH_MAX];
    if (host_fault_point()) return errno;
    if (::realpath(prefix.c_str(), real) != nullptr) {
      base = real;
      break;
    }
    if (!posix_is_missing(errno) || existing == 0) return errno;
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
  for (const std::string& part : result) posix_append_component(absolute, part);
  return 0;
}

enum PathState { PATH_EXISTS, PATH_MISSING, PATH_UNKNOWN };

// Resolves path and tells whether it exists (with its status), does not exist, or cannot be
// examined (errno set).
PathState stat_resolved(const char* path, struct stat* status) {
  const std::string given = posix_path(path);
  int at = AT_FDCWD;
  std::string resolved;
  bool found = false;
  const int error = posix_resolve_place(given, &at, &resolved, status, &found);
  if (error != 0) {
    errno = error;
    return posix_is_missing(error) ? PATH_MISSING : PATH_UNKNOWN;
  }
  if (found) return PATH_EXISTS;
  std::string folder;
  std::string last;
  posix_split_last(given, &folder, &last);
  if (resolved == (at == AT_FDCWD ? given : last)) return PATH_MISSING;
  if (posix_stat_at(at, resolved, status) == 0) return PATH_EXISTS;
  return posix_is_missing(errno) ? PATH_MISSING : PATH_UNKNOWN;
}

// Whether every component of path is a name: no ".", ".." or empty component (a doubled or
// trailing separator), whose text would be read otherwise than the disk reads it. A leading
// separator is the root.
bool plain_path(const char* path) {
  const std::string given = posix_path(path);
  std::size_t start = !given.empty() && given[0] == '/' ? 1 : 0;
  while (true) {
    const std::size_t end = std::min(given.find('/', start), given.size());
    const std::string component = given.substr(start, end - start);
    if (component.empty() || component == "." || component == "..") return false;
    if (end == given.size()) return true;
    start = end + 1;
  }
}

HostSameFile compare_files(const char* path_a, const char* path_b);

}  // namespace

int host_absolute_path(const char* path, char* absolute) {
  std::string result;
  int error;
  try {
    error = absolute_form(path, &result);
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  if (error != 0) return error;
  if (result.size() >= kHostPathSize) return ENAMETOOLONG;
  std::memcpy(absolute, result.c_str(), result.size() + 1);
  return 0;
}

HostSameFile host_compare_files(const char* path_a, const char* path_b) {
  try {
    return compare_files(path_a, path_b);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return HOST_FILES_UNKNOWN;
  }
}

namespace {

HostSameFile compare_files(const char* path_a, const char* path_b) {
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

}  // namespace

bool host_same_file(const char* path_a, const char* path_b) {
  return host_compare_files(path_a, path_b) != HOST_FILES_DIFFER;
}
