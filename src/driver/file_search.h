// File search and path splitting: the list of files that match the pattern, the search
// pattern made from the command line, and the directory part of a path.
#ifndef KAVO_DRIVER_FILE_SEARCH_H_
#define KAVO_DRIVER_FILE_SEARCH_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "driver/diagnostics.h"

// Search attribute of ordinary files (read-only and archive files among them).
constexpr int kSearchOrdinaryFiles = 0;

// One directory-search result.
struct FoundFile {
  char name[kNameSize];  // the name as it stands on disk, without directory
  std::int32_t size;     // size in bytes (files beyond 2 GiB read as the largest value)
};

struct FoundFileReleaser {
  void operator()(FoundFile* found) const { host_release(found); }
};
using FoundFilePtr = std::unique_ptr<FoundFile, FoundFileReleaser>;
// The list that find_files fills; its owner releases each record when done with it.
using FoundFileList = std::vector<FoundFilePtr>;

// Appends one FoundFile per file matching pattern to list; returns how many it stored
// (0 when nothing matches or the search cannot be made). It stops, keeping what it has,
// when no memory is left for a record.
int find_files(const char* pattern, int attribute, FoundFileList* list);

// Fills component with the part of path after its last separator ("\", "/" or ":"), or the
// whole path when it has none. component holds kNameSize bytes; a longer one is cut.
void last_component(const char* path, char* component);
// Fills directory (kNameSize bytes) with path less its last component.
void directory_part(const char* path, char* directory);
// Both of the above at once.
void split_path(const char* path, char* directory, char* component);

// Makes the search pattern (kNameSize bytes) from the file-name argument: upper-cased ASCII
// letters, with ".RCP" added when the upper-cased name does not hold it. False when the
// pattern does not fit; pattern then holds as much as fits.
bool make_search_pattern(const char* file_name, char* pattern);

#endif  // KAVO_DRIVER_FILE_SEARCH_H_
